// A library the loaded-image tests open and close at run time; its one function has a name the tests
// look for.
extern "C" [[gnu::visibility("default")]] int trx_loadable_library_answer(int question)
{
    return question * 6 + 42;
}

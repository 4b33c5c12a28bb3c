#pragma once
// SharedLibrary: a system library loaded at run time (dlopen) instead of at the program's start, for
// the libraries that only one facility needs (the window, sound, URL loading): a start that never uses
// the facility never maps them, nor the libraries they pull in.
//
// A facility keeps a table of the functions it calls (CurlLibrary, SDLLibrary, SndfileLibrary), made
// once per process on first use (sharedLibraryTable below). A library that is loaded
// stays loaded for the life of the process: its functions may still run on other threads, and some
// register exit handlers. Any thread.

#include <memory>
#include <string>

class SharedLibrary {
public:
    // Loads the library by its file name (the versioned name, e.g. "libcurl.so.4"), searched as the
    // dynamic loader searches. Null when it cannot be loaded; *error (may be null) then says
    // "cannot load <name>: <the loader's reason>".
    static std::unique_ptr<SharedLibrary> open(const std::string& fileName, std::string* error);

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Points `slot` at the library's function `name`; false (slot null) when the library has none,
    // with *error saying "<name> is missing from <file name>".
    template <class Function>
    [[nodiscard]] bool resolve(const char* name, Function& slot, std::string* error) const
    {
        void* address = symbol(name, error);
        slot = reinterpret_cast<Function>(address);
        return address != nullptr;
    }

    const std::string& fileName() const { return fileName_; }

private:
    SharedLibrary(void* handle, std::string fileName) : handle_(handle), fileName_(std::move(fileName)) {}
    void* symbol(const char* name, std::string* error) const;

    void* handle_ = nullptr;   // never closed
    std::string fileName_;
};

// A table of a library's functions (CurlLibrary, SDLLibrary, SndfileLibrary) lists them in a macro
// `LIST(F)` and declares them with TRX_SHARED_LIBRARY_MEMBERS(LIST): one function-pointer member per
// function, named as the library names it, so that a call reads `table.curl_easy_init()`. Its
// `bool resolve(const SharedLibrary&, std::string* error)` fills them with
// TRX_SHARED_LIBRARY_RESOLVE(LIST, library, error); it also names the library's file in `kFileName`.
#define TRX_SHARED_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define TRX_SHARED_LIBRARY_MEMBERS(LIST) LIST(TRX_SHARED_LIBRARY_MEMBER)
#define TRX_SHARED_LIBRARY_RESOLVE_ONE(name) ok = ok && library_.resolve(#name, this->name, error_);
#define TRX_SHARED_LIBRARY_RESOLVE(LIST, library, error)                                                     \
    [&](const SharedLibrary& library_, std::string* error_) {                                                \
        bool ok = true;                                                                                      \
        LIST(TRX_SHARED_LIBRARY_RESOLVE_ONE)                                                                 \
        return ok;                                                                                           \
    }(library, error)

// A table loaded from `fileName`: null with *error (may be null) when the file cannot be loaded or
// lacks one of the table's functions.
template <class Table>
std::unique_ptr<Table> loadSharedLibraryTable(const std::string& fileName, std::string* error)
{
    const auto library = SharedLibrary::open(fileName, error);
    if (!library) return nullptr;
    auto table = std::make_unique<Table>();
    if (!table->resolve(*library, error)) return nullptr;
    return table;
}

// The process's table, loaded from Table::kFileName on the first call (which then runs `prepare` on
// it, when given: a library's own global set-up). Null when it cannot be loaded; *error (may be null)
// then says why, the same each time. Any thread.
template <class Table>
const Table* sharedLibraryTable(std::string* error, void (*prepare)(const Table&) = nullptr)
{
    // Never destroyed: a transfer or a sound still running on another thread while the process exits keeps
    // its table.
    static const auto& loaded = *new auto([prepare] {
        std::pair<std::unique_ptr<Table>, std::string> result;
        result.first = loadSharedLibraryTable<Table>(Table::kFileName, &result.second);
        if (result.first && prepare) prepare(*result.first);
        return result;
    }());
    if (!loaded.first && error) *error = loaded.second;
    return loaded.first.get();
}

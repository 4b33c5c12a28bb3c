// The main of a fuzz target in the test build (GCC, AddressSanitizer and UndefinedBehaviorSanitizer):
// instead of fuzzing, it runs the target over the inputs it is given, as libFuzzer runs a corpus. Each
// argument is a file or a folder (every file below it, in name order); the empty input runs first, as
// it does under libFuzzer.
//
//   fuzz_<Name> CORPUS_FOLDER_OR_FILE...
//
// Each input lies in a heap block of exactly its size, so that AddressSanitizer sees a read past its end.
// A finding stops the process as it would stop the fuzzer (a sanitizer report, a failed FUZZ_CHECK).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const fs::path& argument)
{
    std::vector<fs::path> inputs;
    if (fs::is_directory(argument)) {
        for (const auto& entry : fs::recursive_directory_iterator(argument))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    } else if (fs::is_regular_file(argument)) {
        inputs.push_back(argument);
    } else {
        std::fprintf(stderr, "replay: no such file or folder: %s\n", argument.c_str());
        std::exit(2);
    }
    return inputs;
}

void run(const std::string& contents)
{
    // One extra byte keeps the block's address valid for an empty input; the target is told its size.
    std::unique_ptr<uint8_t[]> block(new uint8_t[contents.size() ? contents.size() : 1]);
    std::memcpy(block.get(), contents.data(), contents.size());
    LLVMFuzzerTestOneInput(block.get(), contents.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::vector<fs::path> more = inputsOf(argv[i]);
        inputs.insert(inputs.end(), more.begin(), more.end());
    }
    run({});
    for (const fs::path& input : inputs) {
        std::ifstream stream(input, std::ios::binary);
        std::string contents{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (!stream.good() && !stream.eof()) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 2;
        }
        run(contents);
    }
    std::printf("replay: %zu inputs and the empty one, no finding\n", inputs.size());
    return 0;
}

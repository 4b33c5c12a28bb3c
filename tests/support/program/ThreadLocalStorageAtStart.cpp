// Part of every test program (cmake/Targets.cmake): at its end, fails when a library that carries
// thread-local storage was loaded after the program started. Such a library keeps that storage in
// blocks that each thread allocates on first use, which the leak checker of the test build now and
// then misreads and crashes on after every test passed (cmake/Dependencies.cmake says how); the test
// programs map the libraries the stand-in loads when first used at their start instead
// (trx::loaded_at_start). A library that comes in later is named here on every run, rather than
// crashing one run in a hundred.

#include <elf.h>
#include <link.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

// The libraries mapped now that carry thread-local storage: their names and where they lie.
std::set<std::pair<std::string, ElfW(Addr)>> librariesWithThreadLocalStorage()
{
    std::set<std::pair<std::string, ElfW(Addr)>> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_TLS && info->dlpi_phdr[i].p_memsz > 0) {
                    static_cast<std::set<std::pair<std::string, ElfW(Addr)>>*>(data)->emplace(
                        info->dlpi_name ? info->dlpi_name : "", info->dlpi_addr);
                    break;
                }
            }
            return 0;
        },
        &found);
    return found;
}

class ThreadLocalStorageAtStart : public ::testing::Environment {
public:
    // Made as the program loads, before main and before any thread: what the loader mapped at the start.
    ThreadLocalStorageAtStart() : atStart_(librariesWithThreadLocalStorage()) {}

    void TearDown() override
    {
        for (const auto& library : librariesWithThreadLocalStorage()) {
            if (atStart_.count(library)) continue;
            ADD_FAILURE() << library.first << " carries thread-local storage and was loaded after the test program started: "
                          << "map it, or the library that brings it in, at the start (trx::loaded_at_start in "
                          << "cmake/Dependencies.cmake)";
        }
    }

private:
    const std::set<std::pair<std::string, ElfW(Addr)>> atStart_;
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ThreadLocalStorageAtStart);

}  // namespace

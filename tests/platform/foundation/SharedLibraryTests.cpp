#include "platform/foundation/SharedLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/CurlLibrary.h"

// A function no library has (declared only, never called).
extern "C" size_t trx_no_such_function(const char*);

namespace {

// Tables of C library functions, one of them with a function that is not there.
#define TEST_PRESENT_FUNCTIONS(F) F(strlen)
struct PresentTable {
    static constexpr const char* kFileName = "libc.so.6";
    TRX_SHARED_LIBRARY_MEMBERS(TEST_PRESENT_FUNCTIONS)
    bool resolve(const SharedLibrary& library, std::string* error)
    {
        return TRX_SHARED_LIBRARY_RESOLVE(TEST_PRESENT_FUNCTIONS, library, error);
    }
};

#define TEST_MISSING_FUNCTIONS(F) F(strlen) F(trx_no_such_function)
struct MissingTable {
    TRX_SHARED_LIBRARY_MEMBERS(TEST_MISSING_FUNCTIONS)
    bool resolve(const SharedLibrary& library, std::string* error)
    {
        return TRX_SHARED_LIBRARY_RESOLVE(TEST_MISSING_FUNCTIONS, library, error);
    }
};

// A table that counts how often it is loaded, and makes its first load slow enough for the other
// threads to arrive while it is in progress.
std::atomic<int> countedLoads{0};
struct CountedTable {
    static constexpr const char* kFileName = "libc.so.6";
    TRX_SHARED_LIBRARY_MEMBERS(TEST_PRESENT_FUNCTIONS)
    bool resolve(const SharedLibrary& library, std::string* error)
    {
        ++countedLoads;
        std::this_thread::yield();
        return TRX_SHARED_LIBRARY_RESOLVE(TEST_PRESENT_FUNCTIONS, library, error);
    }
};

TEST(SharedLibraryTest, ALoadedTableCallsTheLibrarysFunctions)
{
    std::string error;
    const auto table = loadSharedLibraryTable<PresentTable>("libc.so.6", &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->strlen("four"), 4u);
}

TEST(SharedLibraryTest, ALibraryThatCannotBeLoadedIsNamedInTheError)
{
    std::string error;
    EXPECT_FALSE(SharedLibrary::open("libtrx-not-installed.so.7", &error));
    EXPECT_EQ(error.rfind("cannot load libtrx-not-installed.so.7: ", 0), 0u) << error;
    EXPECT_FALSE(loadSharedLibraryTable<PresentTable>("libtrx-not-installed.so.7", nullptr));
}

TEST(SharedLibraryTest, AMissingFunctionFailsTheWholeTable)
{
    std::string error;
    EXPECT_FALSE(loadSharedLibraryTable<MissingTable>("libc.so.6", &error));
    EXPECT_EQ(error, "trx_no_such_function is missing from libc.so.6");
}

TEST(SharedLibraryTest, ThreadsThatAskForTheProcesssTableAtOnceShareOneLoad)
{
    // One of them may be a background load started early; the others wait for it.
    std::vector<const CountedTable*> seen(8, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& table : seen) {
        threads.emplace_back([&go, &table] {
            while (!go) std::this_thread::yield();
            table = sharedLibraryTable<CountedTable>(nullptr);
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(countedLoads, 1);
    ASSERT_TRUE(seen[0]);
    for (const CountedTable* table : seen) EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(seen[0]->strlen("six"), 3u);
}

TEST(SharedLibraryTest, URLLoadingFindsEveryFunctionItCallsInTheInstalledLibcurl)
{
    std::string error;
    const CurlLibrary* curl = CurlLibrary::shared(&error);
    ASSERT_TRUE(curl) << error;
    EXPECT_EQ(CurlLibrary::shared(), curl);
    EXPECT_TRUE(error.empty());
}

TEST(SharedLibraryTest, TheDigestsCipherAndRandomBytesFindEveryFunctionTheyCallInTheInstalledLibcrypto)
{
    std::string error;
    EXPECT_TRUE(CryptoLibrary::shared(&error)) << error;
}

}  // namespace

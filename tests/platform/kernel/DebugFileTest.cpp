/*
 * Checks how openDebugFile finds a separate debug file from the build id it is given. It looks
 * first under lib/debug/.build-id beside the image's lib/app folder, then under the system debug
 * folder, and takes a file only if the build id inside it matches. The fixture writes a stub
 * program holding just the ELF magic, points the system folder into the data folder in SetUp and
 * clears it in TearDown. Each test writes ElfFileBuilder files where a lookup should land. A found
 * file is proven by naming an address through findFunctionInFile on its facts; a refused one by
 * nothing being left mapped or open. The last test covers mapFile on its own.
 */
#include "platform/kernel/DebugFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/kernel/ElfFileBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Kernel::DebugFile;
using Kernel::ElfResult;

// Creates the parent folders first, so a deep .build-id path can be written in one call. An empty
// vector yields an empty file, which the mapFile test needs.
void write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Has the shape of the callback findFunctionInFile takes: the address is ignored and the name is
// copied into the std::string that context points to.
void keepName(uint64_t, const char* name, void* context)
{
    *static_cast<std::string*>(context) = name;
}

class DebugFileTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // Only the program's path matters to the lookups; four magic bytes are enough for a file
        // to exist there.
        write(program(), {0x7f, 'E', 'L', 'F'});
        // The system's folder under the data folder too, so that no file of the machine's answers.
        systemFolder_ = (dataFolder() / "system-debug").string();
        // Passes c_str() of a member rather than a temporary, so the pointer stays valid until
        // TearDown clears the setting.
        Kernel::setSystemDebugFolder(systemFolder_.c_str());
    }
    void TearDown() override
    {
        // Cleared before the base TearDown, so the setting never outlives this fixture's folder.
        Kernel::setSystemDebugFolder(nullptr);
        TrxTest::TearDown();
    }

    // A lean install under the data folder: the program in lib/app/, its debug file (the builder's build
    // id, b0 b1 ... c3) in lib/debug/.build-id/.
    fs::path program() const { return dataFolder() / "lib" / "app" / "program"; }
    // The path splits the 20-byte id: its first byte names the folder, the other 19 bytes in hex
    // name the file, and .debug is appended.
    static fs::path buildIdPath() { return fs::path(".build-id") / "b0" / "b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3.debug"; }
    fs::path debugPath() const { return dataFolder() / "lib" / "debug" / buildIdPath(); }
    fs::path systemDebugPath() const { return fs::path(systemFolder_) / buildIdPath(); }
    // Copied from a default builder, so it equals the id in every file the tests write unless a
    // case sets another one.
    const std::vector<uint8_t> buildId = ElfFileBuilder{}.buildId;

private:
    std::string systemFolder_;
};

TEST_F(DebugFileTest, TheDebugFileOfTheImagesPrefixIsFoundByItsBuildId)
{
    // One function at 0x401000 of 0x40 bytes. The lookup at 0x401010 lies inside it, so getting
    // its name proves this file was the one opened.
    write(debugPath(), ElfFileBuilder{{{"local_function", 0x401000, 0x40}}}.bytes());
    DebugFile debug;
    ASSERT_EQ(Kernel::openDebugFile(program().c_str(), buildId.data(), buildId.size(), &debug), ElfResult::ok);
    std::string name;
    EXPECT_EQ(Kernel::findFunctionInFile(Kernel::Task::self(), debug.facts, 0x401010, keepName, &name), ElfResult::ok);
    EXPECT_EQ(name, "local_function");
    Kernel::closeDebugFile(&debug);
    EXPECT_EQ(debug.file.bytes, nullptr);
}

TEST_F(DebugFileTest, NoFileOrAnotherBuildsFileIsNotTaken)
{
    struct Case {
        const char* name;
        std::string imagePath;
        std::vector<uint8_t> lookedFor;
        std::vector<uint8_t> fileId;   // the build id the file at debugPath() carries; empty: no file
        ElfResult result;
    };
    // Differs from buildId only in the low bit of its last byte (0xC3 becomes 0xC2). A file
    // carrying it still sits at the path named by buildId, so it is found and then refused as
    // invalid rather than not found.
    std::vector<uint8_t> other = buildId;
    other.back() ^= 1;
    // An empty id finds nothing even though a matching file exists. A relative image path skips
    // the prefix and leaves only the system folder, which is empty here.
    const Case cases[] = {
        {"no debug file", program().string(), buildId, {}, ElfResult::notFound},
        {"another build's file at the path", program().string(), buildId, other, ElfResult::invalid},
        {"an empty build id", program().string(), {}, buildId, ElfResult::notFound},
        {"a relative image path: the system's folder only", "lib/app/program", buildId, buildId, ElfResult::notFound},
    };
    for (const Case& c : cases) {
        // Cleared on each pass, so a file from the previous case never answers.
        fs::remove_all(dataFolder() / "lib" / "debug");
        if (!c.fileId.empty()) {
            ElfFileBuilder builder;
            builder.buildId = c.fileId;
            write(debugPath(), builder.bytes());
        }
        DebugFile debug;
        // Every failing case must also release what it took: no mapping, and the descriptor back
        // at -1.
        EXPECT_EQ(Kernel::openDebugFile(c.imagePath.c_str(), c.lookedFor.data(), c.lookedFor.size(), &debug), c.result) << "case " << c.name;
        EXPECT_EQ(debug.file.bytes, nullptr) << "case " << c.name << ": left mapped";
        EXPECT_EQ(debug.file.fd, -1) << "case " << c.name << ": left open";
    }
}

TEST_F(DebugFileTest, TheSystemsFolderAnswersWhenTheImagesPrefixDoesNot)
{
    // Each folder's file names the function at 0x401000 after the folder, so the name tells which was taken.
    struct Case {
        const char* name;
        std::string imagePath;
        std::vector<uint8_t> prefixFileId;   // empty: no file in the image's prefix
        std::vector<uint8_t> systemFileId;   // empty: no file in the system's folder
        ElfResult result;
        const char* taken;                   // the function named, for ok
    };
    std::vector<uint8_t> other = buildId;
    other.back() ^= 1;
    const Case cases[] = {
        {"an absolute path, no file in the prefix", program().string(), {}, buildId, ElfResult::ok, "in_system"},
        {"an absolute path, another build's file in the prefix", program().string(), other, buildId, ElfResult::ok, "in_system"},
        {"a relative path", "lib/app/program", buildId, buildId, ElfResult::ok, "in_system"},
        {"the prefix's file before the system's", program().string(), buildId, buildId, ElfResult::ok, "in_prefix"},
        {"another build's file in the system's folder", program().string(), {}, other, ElfResult::invalid, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dataFolder() / "lib" / "debug");
        // Two parents up from the system file is its .build-id folder, so each case starts with
        // both folders empty.
        fs::remove_all(systemDebugPath().parent_path().parent_path());
        const auto place = [](const fs::path& path, const std::vector<uint8_t>& id, const char* function) {
            // An empty id means no file is written at that path.
            if (id.empty()) return;
            ElfFileBuilder builder{{{function, 0x401000, 0x40}}};
            builder.buildId = id;
            write(path, builder.bytes());
        };
        place(debugPath(), c.prefixFileId, "in_prefix");
        place(systemDebugPath(), c.systemFileId, "in_system");
        DebugFile debug;
        const ElfResult result = Kernel::openDebugFile(c.imagePath.c_str(), buildId.data(), buildId.size(), &debug);
        EXPECT_EQ(result, c.result) << "case " << c.name;
        // A failed open is only checked for leaving nothing mapped; there is nothing to close.
        if (result != ElfResult::ok) {
            EXPECT_EQ(debug.file.bytes, nullptr) << "case " << c.name << ": left mapped";
            continue;
        }
        std::string name;
        EXPECT_EQ(Kernel::findFunctionInFile(Kernel::Task::self(), debug.facts, 0x401010, keepName, &name), ElfResult::ok) << "case " << c.name;
        EXPECT_EQ(name, c.taken) << "case " << c.name;
        Kernel::closeDebugFile(&debug);
    }
}

TEST_F(DebugFileTest, OnlyARegularFileWithBytesIsMapped)
{
    write(dataFolder() / "empty", {});
    write(dataFolder() / "one", {1});
    fs::create_directories(dataFolder() / "folder");
    struct Case {
        const char* name;
        fs::path path;
        bool mapped;
    };
    // Only the one-byte file maps. An empty file, a folder and a missing path all return false.
    const Case cases[] = {
        {"a file of one byte", dataFolder() / "one", true},
        {"an empty file", dataFolder() / "empty", false},
        {"a folder", dataFolder() / "folder", false},
        {"nothing", dataFolder() / "missing", false},
    };
    for (const Case& c : cases) {
        Kernel::MappedFile file;
        EXPECT_EQ(Kernel::mapFile(c.path.c_str(), &file), c.mapped) << "case " << c.name;
        EXPECT_EQ(file.bytes != nullptr, c.mapped) << "case " << c.name;
        // A failed map leaves size 0, and unmapFile is still called on it.
        EXPECT_EQ(file.size, c.mapped ? 1u : 0u) << "case " << c.name;
        Kernel::unmapFile(&file);
    }
}

}  // namespace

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

void write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void keepName(uint64_t, const char* name, void* context)
{
    *static_cast<std::string*>(context) = name;
}

class DebugFileTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        write(program(), {0x7f, 'E', 'L', 'F'});
    }

    // A lean install under the data folder: the program in lib/app/, its debug file (the builder's build
    // id, b0 b1 ... c3) in lib/debug/.build-id/.
    fs::path program() const { return dataFolder() / "lib" / "app" / "program"; }
    fs::path debugPath() const { return dataFolder() / "lib" / "debug" / ".build-id" / "b0" / "b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3.debug"; }
    const std::vector<uint8_t> buildId = ElfFileBuilder{}.buildId;
};

TEST_F(DebugFileTest, TheDebugFileOfTheImagesPrefixIsFoundByItsBuildId)
{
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
    std::vector<uint8_t> other = buildId;
    other.back() ^= 1;
    const Case cases[] = {
        {"no debug file", program().string(), buildId, {}, ElfResult::notFound},
        {"another build's file at the path", program().string(), buildId, other, ElfResult::invalid},
        {"an empty build id", program().string(), {}, buildId, ElfResult::notFound},
        {"a relative image path: the system's folder only", "lib/app/program", buildId, buildId, ElfResult::notFound},
    };
    for (const Case& c : cases) {
        fs::remove_all(dataFolder() / "lib" / "debug");
        if (!c.fileId.empty()) {
            ElfFileBuilder builder;
            builder.buildId = c.fileId;
            write(debugPath(), builder.bytes());
        }
        DebugFile debug;
        EXPECT_EQ(Kernel::openDebugFile(c.imagePath.c_str(), c.lookedFor.data(), c.lookedFor.size(), &debug), c.result) << "case " << c.name;
        EXPECT_EQ(debug.file.bytes, nullptr) << "case " << c.name << ": left mapped";
        EXPECT_EQ(debug.file.fd, -1) << "case " << c.name << ": left open";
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
        EXPECT_EQ(file.size, c.mapped ? 1u : 0u) << "case " << c.name;
        Kernel::unmapFile(&file);
    }
}

}  // namespace

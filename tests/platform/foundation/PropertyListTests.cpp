#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

fs::path testData()
{
    const char* folder = std::getenv("TREVANOLIX_TEST_DATA");
    return folder ? folder : "tests/data";
}

Value sampleValue()
{
    Value v;
    v["flag"] = true;
    v["off"] = false;
    v["negative"] = -5;
    v["big"] = 9000000000LL;
    v["real"] = 2.75;
    v["text"] = "Liegest\u00fctze \U0001F4AA";
    v["empty"] = "";
    v["data"] = Value::Data{0, 1, 254, 255};
    v["date"] = NSDate{462398400};
    v["list"] = Value::Array{1, "two", Value::Array{}, Value::Dictionary{}};
    v["nested"]["days"] = Value::Array{0, 3, 18, 0, 0};
    return v;
}

class PropertyListTest : public TrxTest {};

TEST_F(PropertyListTest, XMLAndBinaryRoundTripEveryType)
{
    const Value value = sampleValue();
    const auto xml = PropertyList::toXML(value);
    ASSERT_TRUE(xml);
    EXPECT_NE(std::string::npos, xml->find("<integer>-5</integer>"));
    EXPECT_EQ(std::string::npos, xml->find("<!DOCTYPE"));
    EXPECT_EQ(0u, xml->find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"));
    EXPECT_EQ(value, PropertyList::fromData(*xml));

    const auto binary = PropertyList::toBinary(value);
    ASSERT_TRUE(binary);
    EXPECT_EQ("bplist", std::string(binary->begin(), binary->begin() + 6));
    EXPECT_EQ(value, PropertyList::fromData(std::span<const uint8_t>(*binary)));
}

TEST_F(PropertyListTest, DatesKeepFractionsInBinaryAndWholeSecondsInXML)
{
    // XML keeps the earlier whole second on both sides of 2001.
    for (const auto& [t, second] : {std::pair{462398400.25, 462398400.0}, {-1234.5, -1235.0}, {-1.75, -2.0}, {-7.0, -7.0}}) {
        const Value date(NSDate{t});
        EXPECT_EQ(date, PropertyList::fromData(std::span<const uint8_t>(*PropertyList::toBinary(date)))) << t;
        EXPECT_EQ(Value(NSDate{second}), PropertyList::fromData(*PropertyList::toXML(date))) << t;
    }
}

TEST_F(PropertyListTest, ArchiveReferencesTravelAsCFUIDDictionaries)
{
    const Value reference = Value::Dictionary{{"CF$UID", 7}};
    const Value root = Value::Dictionary{{"$top", Value::Dictionary{{"root", reference}}}};
    const auto binary = PropertyList::toBinary(root);
    ASSERT_TRUE(binary);
    EXPECT_EQ(root, PropertyList::fromData(std::span<const uint8_t>(*binary)));
    EXPECT_EQ(root, PropertyList::fromData(*PropertyList::toXML(root)));
}

TEST_F(PropertyListTest, ValuesWithoutAPropertyListFormFailToWrite)
{
    NSError error;
    EXPECT_FALSE(PropertyList::toXML(Value::Array{1, Value()}, &error));
    EXPECT_EQ(NSPropertyListWriteInvalidError, error.code);
    EXPECT_FALSE(PropertyList::toBinary(Value(NSDate::distantFuture()), &error));
    EXPECT_FALSE(PropertyList::write(Value(), dataFolder() / "null.plist", PropertyList::Format::XML, &error));
    EXPECT_FALSE(fs::exists(dataFolder() / "null.plist"));
}

TEST_F(PropertyListTest, UnreadableInputIsAnError)
{
    NSError error;
    EXPECT_FALSE(PropertyList::fromData(std::string_view("not a property list"), &error));
    EXPECT_EQ(NSCocoaErrorDomain, error.domain);
    EXPECT_EQ(NSPropertyListReadCorruptError, error.code);
    EXPECT_FALSE(PropertyList::fromData(std::string_view("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), &error));
    EXPECT_FALSE(PropertyList::fromData(std::string_view("bplist00\x01\x02"), &error));
    // A key whose offset points into the header, where it reads as a UTF-16 text holding NULs: refused
    // before the library, which would stop the process on such a key.
    std::string key = std::string("bplist00\xD1\x01\x02\x09", 12) + std::string("\x08\x02\x0B", 3) + std::string(6, '\0') +
                      std::string("\x01\x01", 2) + std::string(7, '\0') + "\x03" + std::string(8, '\0') + std::string(7, '\0') + "\x0C";
    ASSERT_EQ(key.size(), 47u);
    EXPECT_FALSE(PropertyList::fromData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()), &error));
    EXPECT_EQ(NSPropertyListReadCorruptError, error.code);
    EXPECT_FALSE(PropertyList::fromFile(dataFolder() / "missing.plist", &error));
    EXPECT_EQ(NSFileReadNoSuchFileError, error.code);
}

TEST_F(PropertyListTest, ReadsAHandWrittenFileFromTheTestData)
{
    const auto sets = PropertyList::fromFile(testData() / "foundation/Bundle/Sets.plist");
    ASSERT_TRUE(sets);
    ASSERT_EQ(2u, sets->count());
    EXPECT_EQ("2:8x2,12+;10", sets->at(1).stringValue());
}

TEST_F(PropertyListTest, WriteReplacesTheFileAtomically)
{
    const fs::path file = dataFolder() / "settings.plist";
    ASSERT_TRUE(PropertyList::write(Value::Dictionary{{"v", 1}}, file, PropertyList::Format::XML));
    // A reader that opened the old file keeps reading the old, whole contents: the new file is renamed
    // over it, never written into it.
    std::ifstream oldReader(file, std::ios::binary);
    ASSERT_TRUE(PropertyList::write(sampleValue(), file, PropertyList::Format::Binary));
    const std::string oldContents((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
    EXPECT_EQ((Value::Dictionary{{"v", 1}}), PropertyList::fromData(std::string_view(oldContents)));
    EXPECT_EQ(sampleValue(), PropertyList::fromFile(file));
    const auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(dataFolder());
    ASSERT_TRUE(names);
    EXPECT_EQ(std::vector<std::string>{"settings.plist"}, *names) << "no temporary file is left behind";

    NSError error;
    EXPECT_FALSE(PropertyList::write(sampleValue(), dataFolder() / "no-such-folder" / "x.plist", PropertyList::Format::Binary, &error));
    EXPECT_EQ(NSCocoaErrorDomain, error.domain);
}

TEST_F(PropertyListTest, FileManagerBasics)
{
    auto files = NSFileManager::defaultManager();
    const fs::path folder = dataFolder() / "a" / "b";
    NSError error;
    EXPECT_FALSE(files->createDirectoryAtPath(folder, false, &error));
    EXPECT_TRUE(files->createDirectoryAtPath(folder, true));
    bool isDirectory = false;
    EXPECT_TRUE(files->fileExistsAtPath(folder, &isDirectory));
    EXPECT_TRUE(isDirectory);
    ASSERT_TRUE(files->createFileAtPath(folder / "one", Value::Data{1}));
    ASSERT_TRUE(files->createFileAtPath(folder / "two", Value::Data{2, 2}));
    EXPECT_FALSE(files->moveItemAtPath(folder / "one", folder / "two", &error));
    EXPECT_EQ(NSFileWriteFileExistsError, error.code);
    EXPECT_EQ((Value::Data{2, 2}), files->contentsAtPath(folder / "two"));
    EXPECT_TRUE(files->moveItemAtPath(folder / "one", folder / "three"));
    EXPECT_EQ((std::vector<std::string>{"three", "two"}), files->contentsOfDirectoryAtPath(folder));
    EXPECT_TRUE(files->removeItemAtPath(dataFolder() / "a"));
    EXPECT_FALSE(files->removeItemAtPath(dataFolder() / "a", &error));
    EXPECT_EQ(NSFileNoSuchFileError, error.code);
    EXPECT_FALSE(files->contentsAtPath(dataFolder() / "a", &error));
    EXPECT_EQ(NSFileReadNoSuchFileError, error.code);
}

}  // namespace

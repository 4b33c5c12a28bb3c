/*
 * Checks that PropertyList writes Value trees as XML and binary lists and reads them back
 * unchanged, refuses values and dates it cannot store, reports unreadable input as Cocoa-domain
 * errors, and replaces files by rename. It also checks a handful of NSFileManager calls. Most
 * tests build a Value, write it with toXML or toBinary, read it back with fromData and compare the
 * two, so each format is judged by its round trip rather than by its exact bytes. File tests work
 * under the fixture's dataFolder, while the hand-written file comes from the folder testData
 * names.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Uses the folder named by TREVANOLIX_TEST_DATA when it is set; otherwise it uses the relative
// tests/data, which then depends on the working directory.
fs::path testData()
{
    const char* folder = std::getenv("TREVANOLIX_TEST_DATA");
    return folder ? folder : "tests/data";
}

// One dictionary holds every stored type: both booleans, a negative integer, an integer past 32
// bits, a real, non-ASCII text, an empty string, data with the edge bytes 0 and 255, a date, and
// an array with empty containers inside. Callers compare against a fresh call, so it must build
// the same value every time.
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
    // operator[] on the absent key "nested" creates the inner dictionary that "days" is then set
    // in.
    v["nested"]["days"] = Value::Array{0, 3, 18, 0, 0};
    return v;
}

// Adds nothing to TrxTest; the file tests use its dataFolder.
class PropertyListTest : public TrxTest {};

TEST_F(PropertyListTest, XMLAndBinaryRoundTripEveryType)
{
    const Value value = sampleValue();
    const auto xml = PropertyList::toXML(value);
    ASSERT_TRUE(xml);
    EXPECT_NE(std::string::npos, xml->find("<integer>-5</integer>"));
    // The XML must begin at offset 0 with the declaration and plist element, and must carry no
    // DOCTYPE line.
    EXPECT_EQ(std::string::npos, xml->find("<!DOCTYPE"));
    EXPECT_EQ(0u, xml->find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"));
    // The string overload of fromData reads the XML, and the span overload below reads the binary;
    // both are compared by deep Value equality.
    EXPECT_EQ(value, PropertyList::fromData(*xml));

    const auto binary = PropertyList::toBinary(value);
    ASSERT_TRUE(binary);
    EXPECT_EQ("bplist", std::string(binary->begin(), binary->begin() + 6));
    EXPECT_EQ(value, PropertyList::fromData(std::span<const uint8_t>(*binary)));
}

TEST_F(PropertyListTest, DatesKeepFractionsInBinaryAndWholeSecondsInXML)
{
    // XML keeps the earlier whole second on both sides of 2001; both forms keep every year from 1 to
    // 9999, past the 32-bit seconds around 2001 (1901-12-13 20:45:52 to 2038-01-19 03:14:07 after it).
    const std::pair<double, double> cases[] = {
        {462398400.25, 462398400.0}, {-1234.5, -1235.0}, {-1.75, -2.0}, {-7.0, -7.0}, {-0.25, -1.0},
        {2147483647.0, 2147483647.0}, {2147483648.5, 2147483648.0},            // 2069-01-19 03:14:07 and :08
        {-2147483648.0, -2147483648.0}, {-2147483649.5, -2147483650.0},        // 1932-12-13 20:45:52 and before
        {3124137600.0, 3124137600.0},                                          // 2100-01-01
        {-978307200.0, -978307200.0},                                          // 1970-01-01
        {-63113904000.0, -63113904000.0}, {252423993599.75, 252423993599.0},  // 0001-01-01, 9999-12-31 23:59:59
    };
    // Binary must give t back exactly, and XML must give the second case. For example, -1.75 reads
    // back as -2.0 and not -1.0 as truncation would give, and 2147483648.5 reads back as
    // 2147483648.0.
    for (const auto& [t, second] : cases) {
        const Value date(NSDate{t});
        // std::fixed prints large seconds without an exponent in the failure message. toBinary is
        // dereferenced unchecked, which holds only because every case lies inside the range.
        EXPECT_EQ(date, PropertyList::fromData(std::span<const uint8_t>(*PropertyList::toBinary(date)))) << std::fixed << t;
        EXPECT_EQ(Value(NSDate{second}), PropertyList::fromData(*PropertyList::toXML(date))) << std::fixed << t;
    }
    // Just past the years both forms hold: refused, with the date named.
    for (const double t : {-63113904000.5, 252423993600.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        NSError error;
        EXPECT_FALSE(PropertyList::toBinary(Value(NSDate{t}), &error)) << t;
        EXPECT_NE(error.localizedDescription().find("out of the property list's range"), std::string::npos) << t;
        EXPECT_FALSE(PropertyList::toXML(Value(NSDate{t}))) << t;
    }
}

// A binary list of one date whose seconds no writer writes (not a number, infinite, or outside the years
// both forms keep, so that the file could never be saved again) is damage; just inside the years, and a
// finite number in the date's place, are read.
TEST_F(PropertyListTest, ADateNoWriterWritesIsDamage)
{
    // Builds a one-object binary list: the eight-byte header, the marker, then the double's bits.
    // memcpy copies them unchanged, and they are appended most significant byte first, followed by
    // a fixed tail of bytes.
    const auto listOfOne = [](uint8_t marker, double seconds) {
        uint64_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        std::string bytes = std::string("bplist00", 8) + char(marker);
        for (int shift = 56; shift >= 0; shift -= 8) bytes += char((bits >> shift) & 0xFF);
        bytes += "\x08" + std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x01" + std::string(15, '\0') + "\x11";
        return bytes;
    };
    // Each case pairs the seconds with whether the read must succeed; the two edges that succeed
    // are the same edges the writer accepts.
    const std::pair<double, bool> cases[] = {
        {std::nan(""), false}, {std::numeric_limits<double>::infinity(), false},
        {252423993600.0, false}, {-63113904000.5, false}, {-1e300, false},   // past 9999, before the year 1
        {252423993599.75, true}, {-63113904000.0, true},
    };
    for (const auto& [seconds, read] : cases) {
        const std::string bytes = listOfOne(0x33, seconds);
        ASSERT_EQ(bytes.size(), 50u);
        NSError error;
        const auto value = PropertyList::fromData(std::string_view(bytes), &error);
        EXPECT_EQ(value.has_value(), read) << std::fixed << seconds;
        if (!read) {
            // Each refusal is reported as a corrupt read rather than as any other code.
            EXPECT_EQ(NSPropertyListReadCorruptError, error.code) << std::fixed << seconds;
        }
        // For finite seconds, the same bytes under marker 0x23, which the message calls a number,
        // must read, so the range rule applies only to dates.
        if (std::isfinite(seconds)) {
            EXPECT_TRUE(PropertyList::fromData(std::string_view(listOfOne(0x23, seconds)))) << "as a number: " << seconds;
        }
    }
}

// A dictionary keyed CF$UID is the archive's reference form; whatever the binary writer makes of
// it, both formats must read it back as the same dictionary.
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
    // A null Value inside an array has no list form, so writing fails with the write-invalid code.
    EXPECT_FALSE(PropertyList::toXML(Value::Array{1, Value()}, &error));
    EXPECT_EQ(NSPropertyListWriteInvalidError, error.code);
    // 1e12 seconds lies past the last second of 9999 (about 2.52e11), so binary writing also
    // fails.
    EXPECT_FALSE(PropertyList::toBinary(Value(NSDate{1e12}), &error));
    // With a null root, write fails before anything reaches the disk, and no file is left.
    EXPECT_FALSE(PropertyList::write(Value(), dataFolder() / "null.plist", PropertyList::Format::XML, &error));
    EXPECT_FALSE(fs::exists(dataFolder() / "null.plist"));
}

TEST_F(PropertyListTest, UnreadableInputIsAnError)
{
    NSError error;
    EXPECT_FALSE(PropertyList::fromData(std::string_view("not a property list"), &error));
    EXPECT_EQ(NSCocoaErrorDomain, error.domain);
    EXPECT_EQ(NSPropertyListReadCorruptError, error.code);
    // XML cut off after a key, with no value and no closing tags.
    EXPECT_FALSE(PropertyList::fromData(std::string_view("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), &error));
    // The binary magic followed by two bytes, too short to hold a whole list.
    EXPECT_FALSE(PropertyList::fromData(std::string_view("bplist00\x01\x02"), &error));
    // A key whose offset points into the header, where it reads as a UTF-16 text holding NULs: refused
    // before the library, which would stop the process on such a key.
    std::string key = std::string("bplist00\xD1\x01\x02\x09", 12) + std::string("\x08\x02\x0B", 3) + std::string(6, '\0') +
                      std::string("\x01\x01", 2) + std::string(7, '\0') + "\x03" + std::string(8, '\0') + std::string(7, '\0') + "\x0C";
    // Guards the hand-built length, so an edit that changes the bytes shows up here rather than as
    // some other parse error.
    ASSERT_EQ(key.size(), 47u);
    EXPECT_FALSE(PropertyList::fromData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()), &error));
    EXPECT_EQ(NSPropertyListReadCorruptError, error.code);
    // A missing file gives the file-read no-such-file code, not the corrupt code.
    EXPECT_FALSE(PropertyList::fromFile(dataFolder() / "missing.plist", &error));
    EXPECT_EQ(NSFileReadNoSuchFileError, error.code);
}

TEST_F(PropertyListTest, ReadsAHandWrittenFileFromTheTestData)
{
    const auto sets = PropertyList::fromFile(testData() / "foundation/Bundle/Sets.plist");
    ASSERT_TRUE(sets);
    // The file's root holds two items, and the second is a string.
    ASSERT_EQ(2u, sets->count());
    EXPECT_EQ("2:8x2,12+;10", sets->at(1).stringValue());
}

TEST_F(PropertyListTest, WriteReplacesTheFileAtomically)
{
    const fs::path file = dataFolder() / "settings.plist";
    // The first write creates the file in XML.
    ASSERT_TRUE(PropertyList::write(Value::Dictionary{{"v", 1}}, file, PropertyList::Format::XML));
    // A reader that opened the old file keeps reading the old, whole contents: the new file is renamed
    // over it, never written into it.
    std::ifstream oldReader(file, std::ios::binary);
    // The binary write happens while oldReader is open but before it has read anything.
    ASSERT_TRUE(PropertyList::write(sampleValue(), file, PropertyList::Format::Binary));
    // Reading only after the replace still yields the XML contents, because the open stream refers
    // to the file that was renamed over.
    const std::string oldContents((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
    EXPECT_EQ((Value::Dictionary{{"v", 1}}), PropertyList::fromData(std::string_view(oldContents)));
    EXPECT_EQ(sampleValue(), PropertyList::fromFile(file));
    // Listing the folder shows that the temporary file used for the rename is gone and only
    // settings.plist remains.
    const auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(dataFolder());
    ASSERT_TRUE(names);
    EXPECT_EQ(std::vector<std::string>{"settings.plist"}, *names) << "no temporary file is left behind";

    NSError error;
    // Writing into a folder that does not exist fails with a Cocoa-domain error; the exact code is
    // not checked.
    EXPECT_FALSE(PropertyList::write(sampleValue(), dataFolder() / "no-such-folder" / "x.plist", PropertyList::Format::Binary, &error));
    EXPECT_EQ(NSCocoaErrorDomain, error.domain);
}

TEST_F(PropertyListTest, FileManagerBasics)
{
    auto files = NSFileManager::defaultManager();
    const fs::path folder = dataFolder() / "a" / "b";
    NSError error;
    // Without intermediates, creating a/b fails because a does not exist; with them, both folders
    // are made.
    EXPECT_FALSE(files->createDirectoryAtPath(folder, false, &error));
    EXPECT_TRUE(files->createDirectoryAtPath(folder, true));
    bool isDirectory = false;
    EXPECT_TRUE(files->fileExistsAtPath(folder, &isDirectory));
    EXPECT_TRUE(isDirectory);
    ASSERT_TRUE(files->createFileAtPath(folder / "one", Value::Data{1}));
    ASSERT_TRUE(files->createFileAtPath(folder / "two", Value::Data{2, 2}));
    // Moving onto an existing file is refused with the file-exists code and leaves the target's
    // bytes as they were, as the next check shows.
    EXPECT_FALSE(files->moveItemAtPath(folder / "one", folder / "two", &error));
    EXPECT_EQ(NSFileWriteFileExistsError, error.code);
    EXPECT_EQ((Value::Data{2, 2}), files->contentsAtPath(folder / "two"));
    EXPECT_TRUE(files->moveItemAtPath(folder / "one", folder / "three"));
    // The listing is expected in name order.
    EXPECT_EQ((std::vector<std::string>{"three", "two"}), files->contentsOfDirectoryAtPath(folder));
    // Removing a non-empty tree succeeds. A second removal reports the no-such-file code, while
    // reading the removed path reports the read variant of that code.
    EXPECT_TRUE(files->removeItemAtPath(dataFolder() / "a"));
    EXPECT_FALSE(files->removeItemAtPath(dataFolder() / "a", &error));
    EXPECT_EQ(NSFileNoSuchFileError, error.code);
    EXPECT_FALSE(files->contentsAtPath(dataFolder() / "a", &error));
    EXPECT_EQ(NSFileReadNoSuchFileError, error.code);
}

}  // namespace

/*
 * Tests the crash-report writer and the reader that loads its output back: the writer emits one
 * JSON object per section, each on its own line, and the reader turns a file into Value objects
 * one line at a time. The written helper runs a write callback against a BBXFile over a truncated
 * file and returns the resulting text. The read helper stores text in a file and pulls sections
 * until the reader returns nothing. Cases cover comma placement, escaping, the string size limit,
 * malformed input, and how a record merges its lines.
 */
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "crashreporting/BBXFileRead.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

// A short text of a read value: {key:value,...} in key order, [a,b], texts bare.
std::string compactDescription(const Value& value)
{
    // A comma goes before every member except the first, detected by out holding more than its
    // opening bracket; keys print in the dictionary's own iteration order.
    if (const Value::Dictionary* d = value.asDictionary()) {
        std::string out = "{";
        for (const auto& [key, member] : *d) out += (out.size() > 1 ? "," : "") + key + ":" + compactDescription(member);
        return out + "}";
    }
    if (const Value::Array* a = value.asArray()) {
        std::string out = "[";
        for (const Value& member : *a) out += (out.size() > 1 ? "," : "") + compactDescription(member);
        return out + "]";
    }
    // Booleans need their own case; every other leaf, numbers included, prints through
    // stringValue.
    if (value.isBool()) return value.boolValue() ? "true" : "false";
    return value.stringValue();
}

class BBXFileTest : public TrxTest {
protected:
    // What `write` puts in a file.
    std::string written(const std::function<void(BBXFile*)>& write)
    {
        const auto path = dataFolder() / "written";
        // O_TRUNC empties any file left by an earlier case, so each case sees only its own output.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        BBXFile file;
        BBXFileInitWithDescriptor(&file, fd);
        write(&file);
        // The descriptor is closed before the text is read back, once the callback has finished
        // writing.
        close(fd);
        return fileText(path);
    }

    // The objects of `text`, read line by line as the record reader reads them.
    std::vector<Value> read(const std::string& text)
    {
        const auto path = dataFolder() / "read";
        // Binary mode writes the carriage returns of the test text unchanged.
        std::ofstream(path, std::ios::binary) << text;
        const int fd = open(path.c_str(), O_RDONLY);
        BBXFile file;
        BBXFileInitWithDescriptor(&file, fd);
        std::vector<Value> objects;
        while (std::optional<Value> object = BBXFileReadSection(&file)) objects.push_back(*object);
        close(fd);
        return objects;
    }
};

TEST_F(BBXFileTest, TheWriterPutsCommasBetweenSiblingsAtEveryDepth)
{
    struct Case {
        const char* name;
        std::function<void(BBXFile*)> write;
        std::string expected;
    };
    // Siblings appear at three depths here: the two thread arrays, the frame within each, and the
    // keys after the closed array; each needs exactly one comma.
    const Case cases[] = {
        {"two threads of one frame each",
         [](BBXFile* f) {
             BBXFileWriteSectionStart(f, "threads");
             BBXFileWriteHashStart(f);
             BBXFileWriteHashKey(f, "threads");
             BBXFileWriteArrayStart(f);
             for (uint64_t address : {1, 2}) {
                 BBXFileWriteArrayStart(f);
                 BBXFileWriteHashStart(f);
                 BBXFileWriteHashEntryUint64(f, "address", address);
                 BBXFileWriteHashEnd(f);
                 BBXFileWriteArrayEnd(f);
             }
             BBXFileWriteArrayEnd(f);
             BBXFileWriteHashEntryUint64(f, "crashed_thread", 0);
             BBXFileWriteHashEntryUint64(f, "thread_count", 2);
             BBXFileWriteHashEnd(f);
             BBXFileWriteSectionEnd(f);
         },
         "{\"threads\":{\"threads\":[[{\"address\":1}],[{\"address\":2}]],\"crashed_thread\":0,\"thread_count\":2}}\n"},
        {"values of every kind",
         [](BBXFile* f) {
             BBXFileWriteSectionStart(f, "s");
             BBXFileWriteHashStart(f);
             BBXFileWriteHashEntryUint64(f, "zero", 0);
             BBXFileWriteHashEntryUint64(f, "max", UINT64_MAX);
             // Cast to unsigned, -1 becomes 2^64-1, so it prints exactly like max.
             BBXFileWriteHashEntryUint64(f, "minus", static_cast<uint64_t>(int64_t{-1}));
             // A null string is written as the text (null) instead of being dropped.
             BBXFileWriteHashEntryString(f, "null", nullptr);
             BBXFileWriteHashEntryBoolean(f, "yes", true);
             BBXFileWriteHashEntryBoolean(f, "no", false);
             BBXFileWriteHashKey(f, "names");
             BBXFileWriteArrayStart(f);
             BBXFileWriteArrayEntryString(f, "a");
             BBXFileWriteArrayEntryString(f, "");
             BBXFileWriteArrayEnd(f);
             BBXFileWriteHashEnd(f);
             BBXFileWriteSectionEnd(f);
         },
         "{\"s\":{\"zero\":0,\"max\":18446744073709551615,\"minus\":18446744073709551615,\"null\":\"(null)\",\"yes\":true,"
         "\"no\":false,\"names\":[\"a\",\"\"]}}\n"},
        {"escapes in keys and values",
         [](BBXFile* f) {
             BBXFileWriteSectionStart(f, "e");
             BBXFileWriteHashStart(f);
             BBXFileWriteHashEntryString(f, "a\"b", "q\"uo\\te\n\x01\x7f\xc3\xa9");
             BBXFileWriteHashEnd(f);
             BBXFileWriteSectionEnd(f);
         },
         "{\"e\":{\"a\\\"b\":\"q\\\"uo\\\\te\\u000a\\u0001\\u007f\xc3\xa9\"}}\n"},
        {"empty containers",
         [](BBXFile* f) {
             // Two sections give two lines, and empty containers print as {} and [].
             BBXFileWriteSectionStart(f, "x");
             BBXFileWriteHashStart(f);
             BBXFileWriteHashEnd(f);
             BBXFileWriteSectionEnd(f);
             BBXFileWriteSectionStart(f, "y");
             BBXFileWriteArrayStart(f);
             BBXFileWriteArrayEnd(f);
             BBXFileWriteSectionEnd(f);
         },
         "{\"x\":{}}\n{\"y\":[]}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.write), c.expected) << "case " << c.name;
}

TEST_F(BBXFileTest, WhatTheWriterWritesReadsBackWhole)
{
    // Every kind of byte the writer treats specially, plus two- and four-byte UTF-8 sequences,
    // serves as both the key and the value.
    const std::string awkward = std::string("quote \" backslash \\ tab \t line\r\n nul-free \x01\x1f caf\xc3\xa9 ") + "\xf0\x9f\x98\x80";
    const std::string text = written([&](BBXFile* f) {
        BBXFileWriteSectionStart(f, "one");
        BBXFileWriteHashStart(f);
        BBXFileWriteHashEntryString(f, awkward.c_str(), awkward.c_str());
        BBXFileWriteHashEntryUint64(f, "max", UINT64_MAX);
        BBXFileWriteHashKey(f, "threads");
        BBXFileWriteArrayStart(f);
        // Frame counts 1, 0 and 2 put an empty array between non-empty ones, where a wrong comma
        // would show.
        for (int frames : {1, 0, 2}) {
            BBXFileWriteArrayStart(f);
            for (int i = 0; i < frames; ++i) {
                BBXFileWriteHashStart(f);
                BBXFileWriteHashEntryUint64(f, "address", static_cast<uint64_t>(i + 1));
                BBXFileWriteHashEnd(f);
            }
            BBXFileWriteArrayEnd(f);
        }
        BBXFileWriteArrayEnd(f);
        BBXFileWriteHashEntryBoolean(f, "after", true);
        BBXFileWriteHashEnd(f);
        BBXFileWriteSectionEnd(f);
    });
    const std::vector<Value> objects = read(text);
    ASSERT_EQ(objects.size(), 1u) << text;
    const Value* one = objects[0].get("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->get(awkward)->stringValue(), awkward);
    // The reader holds numbers as signed 64-bit integers, so the written 2^64-1 reads back as -1.
    EXPECT_EQ(one->get("max")->asInteger(), int64_t{-1});
    ASSERT_EQ(one->get("threads")->count(), 3u);
    EXPECT_EQ(one->get("threads")->at(0).count(), 1u);
    EXPECT_EQ(one->get("threads")->at(1).count(), 0u);
    EXPECT_EQ(one->get("threads")->at(2).count(), 2u);
    // after follows all the nested arrays, so it reads back only if every close and comma before
    // it was right.
    EXPECT_EQ(*one->get("after"), Value(true));
}

TEST_F(BBXFileTest, StringsTooLongForTheReaderAreCutToFitBetweenCharacters)
{
    struct Case {
        const char* name;
        std::string value;
        size_t keptBytes;   // of the value, after unescaping
    };
    // Kept lengths follow from a budget of kBBXFileMaximumStringBytes escaped bytes, which is
    // 10,239: a quote costs two, so 5,119 fit, and a control byte costs six, so 1,706 fit; a
    // multi-byte character is never split.
    const Case cases[] = {
        {"plain", std::string(20000, 'a'), kBBXFileMaximumStringBytes},
        {"quotes take two bytes", std::string(6000, '"'), kBBXFileMaximumStringBytes / 2},
        {"control bytes take six", std::string(3000, '\x02'), kBBXFileMaximumStringBytes / 6},
        // 10,239 = 3 * 3413: three-byte characters fit whole.
        {"three-byte characters", [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "\xe2\x82\xac";
             return s;
         }(), 10239},
        // Two-byte characters: 5,119 fit, the next would need the 10,240th byte.
        {"two-byte characters", [] {
             std::string s;
             for (int i = 0; i < 6000; ++i) s += "\xc3\xa9";
             return s;
         }(), 10238},
        {"exactly the limit", std::string(kBBXFileMaximumStringBytes, 'b'), kBBXFileMaximumStringBytes},
    };
    for (const Case& c : cases) {
        const std::vector<Value> objects = read(written([&](BBXFile* f) {
            BBXFileWriteSectionStart(f, "s");
            BBXFileWriteHashStart(f);
            BBXFileWriteHashEntryString(f, "v", c.value.c_str());
            // The after entry proves the reader got past the cut string and kept the object whole.
            BBXFileWriteHashEntryUint64(f, "after", 1);
            BBXFileWriteHashEnd(f);
            BBXFileWriteSectionEnd(f);
        }));
        ASSERT_EQ(objects.size(), 1u) << "case " << c.name;
        const Value* s = objects[0].get("s");
        ASSERT_TRUE(s && s->get("v") && s->get("after")) << "case " << c.name;
        // substr compares exact bytes, so a split multi-byte character would fail the case.
        EXPECT_EQ(s->get("v")->stringValue(), c.value.substr(0, c.keptBytes)) << "case " << c.name;
    }
}

TEST_F(BBXFileTest, TheReadersEdgeCases)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;   // the description of each object read
    };
    // 10,240 x's is one byte past the longest string the reader accepts; longest sits exactly at
    // that limit.
    const std::string tooLong = "{\"a\":1,\"b\":\"" + std::string(10240, 'x') + "\",\"c\":2}\n";
    const std::string longest = "{\"b\":\"" + std::string(10239, 'x') + "\"}\n";
    // On a bad token the reader stops and keeps the members already read, as the negative-number,
    // unknown-escape and cut-line cases show. A null value or missing colon in the first member
    // therefore yields {}, and a line with no opening brace yields no object. Invalid UTF-8 and a
    // lone surrogate become the text (invalid UTF8) while parsing goes on, and only the first
    // object on a line is read.
    const Case cases[] = {
        {"carriage returns", "{\"a\":1}\r\n{\"b\":2}\r\n", {"{a:1}", "{b:2}"}},
        {"no byte between two objects", "{\"a\":1}{\"b\":2}\n", {"{a:1}"}},
        {"blanks around tokens", " { \"a\" : [ 1 , 2 ] , \"b\" : true } \n", {"{a:[1,2],b:true}"}},
        {"a string too long ends its object", tooLong, {"{a:1}"}},
        {"the longest string", longest, {"{b:" + std::string(10239, 'x') + "}"}},
        {"invalid UTF-8", "{\"a\":\"\xff\xfe\"}\n", {"{a:(invalid UTF8)}"}},
        {"a negative number ends the object", "{\"a\":1,\"b\":-2,\"c\":3}\n", {"{a:1}"}},
        {"null ends the object", "{\"a\":null,\"b\":1}\n", {"{}"}},
        {"largest number", "{\"a\":18446744073709551615}\n", {"{a:-1}"}},
        {"escapes", "{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e9\\ud83d\\ude00\"}\n", {"{a:\"\\/\b\f\n\r\tA\xc3\xa9\xf0\x9f\x98\x80}"}},
        {"a lone surrogate", "{\"a\":\"\\ud800\"}\n", {"{a:(invalid UTF8)}"}},
        {"an unknown escape ends the object", "{\"a\":1,\"b\":\"\\q\"}\n", {"{a:1}"}},
        {"a cut line", "{\"a\":1,\"b\":\"abc", {"{a:1}"}},
        {"no object", "garbage\n", {}},
        {"empty input", "", {}},
        {"a missing colon", "{\"a\" 1}\n", {"{}"}},
    };
    for (const Case& c : cases) {
        const std::vector<Value> objects = read(c.text);
        std::vector<std::string> descriptions;
        // compactDescription prints strings bare, so the escapes case expects the unescaped
        // characters straight after the colon, with the surrogate pair decoded to one character.
        for (const Value& object : objects) descriptions.push_back(compactDescription(object));
        EXPECT_EQ(descriptions, c.expected) << "case " << c.name;
    }
}

TEST_F(BBXFileTest, ARecordIsItsLinesMergedWithTheirCount)
{
    const auto path = dataFolder() / "record";
    std::string text;
    // 25 one-key lines and then a repeat of line0; only 22 lines are merged, so line21 is the last
    // key read and the later line0 never overrides the first.
    for (int i = 0; i < 25; ++i) text += "{\"line" + std::to_string(i) + "\":" + std::to_string(i) + "}\n";
    text += "{\"line0\":99}\n";
    std::ofstream(path) << text;
    Value::Dictionary record = BBXFileReadRecord(path.c_str());
    // file_lines counts the lines merged, not the lines in the file.
    EXPECT_EQ(record["file_lines"], Value(22));
    EXPECT_EQ(record.count("line21"), 1u);
    EXPECT_EQ(record.count("line22"), 0u);

    // A later line overrides an earlier key, so a ends as 2 while b is added.
    std::ofstream(path) << "{\"a\":1}\n{\"a\":2,\"b\":3}\n";
    record = BBXFileReadRecord(path.c_str());
    EXPECT_EQ(record["a"], Value(2));
    EXPECT_EQ(record["file_lines"], Value(2));

    // A missing file gives just a zero line count rather than an error.
    EXPECT_EQ(BBXFileReadRecord((dataFolder() / "missing").c_str()), (Value::Dictionary{{"file_lines", Value(0)}}));
}

}  // namespace

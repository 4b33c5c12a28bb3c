/*
 * Exercises the keyless, sequential archiver. TestSequence writes a data blob, then an int32, a
 * uint64 and a double through type-coded calls. Its decoding constructor reads them back in the
 * same order and records whether values remain. The registrar ties the class name stored in the
 * archive to that constructor. Tests round-trip an object, check that keyed and unknown-type
 * encoding throw, and feed malformed property lists that must fail with NSCoderReadCorruptError.
 */
#include "platform/foundation/NSArchiver.h"
#include "platform/foundation/NSUnarchiver.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"
#include "tests/support/ValuePrinter.h"

namespace {

// Values written in sequence, as classes that code without keys write them.
class TestSequence : public NSCoding {
public:
    TestSequence() = default;
    // Reads must mirror encodeWithCoder in order and type. After the last read nothing should
    // remain, so more ends false. Missing data falls back to an empty blob.
    explicit TestSequence(NSCoder& coder)
    {
        bytes = coder.decodeDataObject().value_or(Value::Data{});
        coder.decodeValueOfObjCType("i", &count, sizeof count);
        coder.decodeValueOfObjCType("Q", &big, sizeof big);
        coder.decodeValueOfObjCType("d", &real, sizeof real);
        more = coder.hasMoreSequentialValues();
    }
    std::string classForCoder() const override { return "TestSequence"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeDataObject(bytes);
        coder.encodeValueOfObjCType("i", &count);
        coder.encodeValueOfObjCType("Q", &big);
        coder.encodeValueOfObjCType("d", &real);
    }

    // Non-zero defaults make a successful decode visible. more starts true, so the test proves the
    // constructor cleared it.
    Value::Data bytes{1, 2, 3};
    int32_t count = -4;
    uint64_t big = UINT64_MAX;
    double real = 0.25;
    bool more = true;
};

// Registered under the same name that classForCoder returns.
const NSCodingRegistrar<TestSequence> registrarOfTestSequence("TestSequence");

TEST(NSArchiver, ValuesComeBackInTheirOrder)
{
    auto original = std::make_shared<TestSequence>();
    std::optional<Value::Data> data = NSArchiver::archivedDataWithRootObject(original);
    ASSERT_TRUE(data);
    NSError error;
    auto decoded = std::dynamic_pointer_cast<TestSequence>(NSUnarchiver::unarchiveObjectWithData(*data, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription();
    EXPECT_EQ(decoded->bytes, original->bytes);
    EXPECT_EQ(decoded->count, -4);
    EXPECT_EQ(decoded->big, UINT64_MAX);
    EXPECT_EQ(decoded->real, 0.25);
    EXPECT_FALSE(decoded->more);

    // Archiving null yields only the header string, and unarchiving that yields no object.
    EXPECT_EQ(NSArchiver::archivedPropertyListWithRootObject(nullptr), Value(Value::Array{Value("NSArchiver")}));
    EXPECT_FALSE(NSUnarchiver::unarchiveObjectWithPropertyList(NSArchiver::archivedPropertyListWithRootObject(nullptr), &error));
}

TEST(NSArchiver, OnlySequentialValuesAreCoded)
{
    NSArchiver archiver;
    EXPECT_FALSE(archiver.allowsKeyedCoding());
    // Keyed encoding and an unknown type code both throw instead of writing anything.
    EXPECT_THROW(archiver.encodeDouble(1, "key"), NSException);
    EXPECT_THROW(archiver.encodeValueOfObjCType("x", "?"), NSException);
}

TEST(NSUnarchiver, ArchivesThatDoNotHoldTogetherFail)
{
    // The good archive is an array: the header, the class name, then the encoded values, data at
    // index 2 and the int32 at index 3. Each case damages one part, for example 2^33, which does
    // not fit 32 bits.
    const Value good = NSArchiver::archivedPropertyListWithRootObject(std::make_shared<TestSequence>());
    const struct {
        const char* name;
        Value archive;
    } cases[] = {
        {"not an archive", Value("NSArchiver")},
        {"another archiver", Value(Value::Array{Value("NSKeyedArchiver"), Value("TestSequence")})},
        {"an unknown class", Value(Value::Array{Value("NSArchiver"), Value("NoSuchClass")})},
        {"values missing", Value(Value::Array{Value("NSArchiver"), Value("TestSequence"), Value(Value::Data{})})},
        {"a number for data", [&] { Value v = good; (*v.asArray())[2] = Value(1); return v; }()},
        {"data for a number", [&] { Value v = good; (*v.asArray())[3] = Value(Value::Data{}); return v; }()},
        {"a number too large", [&] { Value v = good; (*v.asArray())[3] = Value(int64_t(1) << 33); return v; }()},
    };
    for (const auto& c : cases) {
        NSError error;
        EXPECT_FALSE(NSUnarchiver::unarchiveObjectWithPropertyList(c.archive, &error)) << "case " << c.name;
        // Every kind of damage reports the same corrupt-read code.
        EXPECT_EQ(error.code, NSCoderReadCorruptError) << "case " << c.name;
    }
}

}  // namespace

/*
 * Exercises NSKeyedArchiver and NSKeyedUnarchiver with four registered test classes. It covers
 * keyed entries of every kind, sequential values, object graphs with shared objects and
 * conditional back references, class-name substitution, NSNumber kinds, and the failures for
 * corrupt or mismatched archives. An archive is a property-list Value whose $objects array holds
 * the encoded objects and whose $top names the root. Each $class is matched to a class through the
 * NSCodingRegistrar entries made here, and that class is built either by its NSCoder& constructor
 * or by a default constructor followed by initWithCoder. Top-level calls report failure as a null
 * result plus an NSError, while some keyed reads throw NSException.
 */
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNumber.h"
#include "tests/support/ValuePrinter.h"

namespace {

// A value decoded in one step, through its NSCoder& constructor.
class TestPoint : public NSCoding {
public:
    TestPoint(double x, double y) : x(x), y(y) {}
    // A missing key would read as 0.0, as MissingKeysReadAsDefaults shows for doubles.
    explicit TestPoint(NSCoder& coder) : x(coder.decodeDoubleForKey("TestPoint.x")), y(coder.decodeDoubleForKey("TestPoint.y")) {}
    std::string classForCoder() const override { return "TestPoint"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeDouble(x, "TestPoint.x");
        coder.encodeDouble(y, "TestPoint.y");
    }
    double x = 0, y = 0;
};

// An object of a graph decoded in two steps, so that back references reach it while it decodes.
class TestNode : public NSCoding {
public:
    // Needed for two-step decoding: the object exists before initWithCoder fills it.
    TestNode() = default;
    explicit TestNode(std::string name) : name(std::move(name)) {}
    std::string classForCoder() const override { return "TestNode"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeString(name, "TestNode.name");
        coder.encodeArrayOfObjects(children, "TestNode.children");
        // Writes the parent only as a reference. It resolves if the parent is archived
        // unconditionally elsewhere in the graph and reads as nil otherwise.
        coder.encodeConditionalObject(parent.lock(), "TestNode.parent");
        coder.encodeObject(friendPoint, "TestNode.friendPoint");
    }
    void initWithCoder(NSCoder& coder)
    {
        name = coder.decodeStringForKey("TestNode.name").value_or("");
        // A missing children array reads as empty.
        children = coder.decodeArrayOfObjectsOfClass<TestNode>("TestNode.children").value_or(std::vector<std::shared_ptr<TestNode>>{});
        // Stored weakly, so the decoded parent lives only as long as its owner, here the
        // unarchived root.
        parent = coder.decodeObjectOfClass<TestNode>("TestNode.parent");
        friendPoint = coder.decodeObjectOfClass<TestPoint>("TestNode.friendPoint");
    }

    std::string name;
    std::vector<std::shared_ptr<TestNode>> children;
    // Weak so that parent and children do not own each other in a cycle.
    std::weak_ptr<TestNode> parent;
    std::shared_ptr<TestPoint> friendPoint;
};

// Every kind of keyed entry, and sequential values.
class TestRecord : public NSCoding {
public:
    TestRecord() = default;
    std::string classForCoder() const override { return "TestRecord"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeBool(flag, "flag");
        coder.encodeInt(small, "small");
        coder.encodeInt32(int32, "int32");
        coder.encodeInt64(int64, "int64");
        coder.encodeInteger(integer, "integer");
        coder.encodeFloat(single, "single");
        coder.encodeDouble(real, "real");
        coder.encodeString(text, "text");
        coder.encodeData(bytes, "bytes");
        coder.encodePropertyList(plist, "plist");
        coder.encodeDouble(dollar, "$class");
        // Sequential values carry no key, so they must be read back in the same order and count:
        // three doubles, then "Q" and "c".
        for (double v : sequence) coder.encodeValueOfObjCType("d", &v);
        coder.encodeValueOfObjCType("Q", &unsignedValue);
        coder.encodeValueOfObjCType("c", &charValue);
    }
    void initWithCoder(NSCoder& coder)
    {
        flag = coder.decodeBoolForKey("flag");
        small = coder.decodeIntForKey("small");
        int32 = coder.decodeInt32ForKey("int32");
        int64 = coder.decodeInt64ForKey("int64");
        integer = coder.decodeIntegerForKey("integer");
        single = coder.decodeFloatForKey("single");
        real = coder.decodeDoubleForKey("real");
        text = coder.decodeStringForKey("text").value_or("(none)");
        bytes = coder.decodeDataForKey("bytes").value_or(Value::Data{});
        plist = coder.decodePropertyListForKey("plist");
        dollar = coder.decodeDoubleForKey("$class");
        // sequenceCount is static so that a test can make the reader expect more values than were
        // written.
        sequence.resize(sequenceCount);
        // The size argument gives the capacity of the destination in bytes.
        for (double& v : sequence) coder.decodeValueOfObjCType("d", &v, sizeof v);
        coder.decodeValueOfObjCType("Q", &unsignedValue, sizeof unsignedValue);
        coder.decodeValueOfObjCType("c", &charValue, sizeof charValue);
    }

    bool flag = true;
    int32_t small = -7;
    int32_t int32 = INT32_MIN;
    int64_t int64 = INT64_MAX;
    int64_t integer = -123456789012;
    float single = 0.1f;
    double real = -2.5e-300;
    std::string text = "grüße";
    Value::Data bytes{0, 1, 2, 255};
    Value plist = Value(Value::Dictionary{{"a", Value(Value::Array{Value(1), Value("two")})}});
    double dollar = 42;
    std::vector<double> sequence{1.5, -2, 3.25};
    uint64_t unsignedValue = UINT64_MAX;
    int8_t charValue = -5;
    static inline size_t sequenceCount = 3;
};

// A class that checks its counts against its entries, as chart classes do with decoded array sizes.
class TestCounted : public NSCoding {
public:
    TestCounted() = default;
    std::string classForCoder() const override { return "TestCounted"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        coder.encodeInt64(claimedCount, "TestCounted.count");
        // Entries are keyed TestCounted[0], TestCounted[1] and so on, up to actualCount, whatever
        // count was written.
        for (int64_t i = 0; i < actualCount; ++i) coder.encodeDouble(double(i), "TestCounted[" + std::to_string(i) + "]");
    }
    void initWithCoder(NSCoder& coder)
    {
        int64_t count = coder.decodeInt64ForKey("TestCounted.count");
        // Checks only that the last claimed entry exists. A claim of 1000000000 looks for
        // TestCounted[999999999], which is absent.
        if (count < 0 || !coder.containsValueForKey("TestCounted[" + std::to_string(count - 1) + "]")) {
            // The top-level caller receives this error with its domain and code unchanged.
            coder.failWithError(NSError::errorWithDomain("TestDomain", 7));
        }
        values.resize(size_t(count));
    }
    int64_t claimedCount = 2;
    int64_t actualCount = 2;
    std::vector<double> values;
};

// Registration at static initialization lets the unarchiver find these classes by their $class
// names.
const NSCodingRegistrar<TestPoint> pointRegistrar("TestPoint");
const NSCodingRegistrar<TestNode> nodeRegistrar("TestNode");
const NSCodingRegistrar<TestRecord> recordRegistrar("TestRecord");
const NSCodingRegistrar<TestCounted> countedRegistrar("TestCounted");

// Archives root into an in-memory property list and unarchives it as T. The result is null if
// decoding fails or the root is not a T, with details in error when one is given.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<NSCoding>& root, NSError* error = nullptr)
{
    Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(root);
    return NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<T>(archive, error);
}

TEST(NSKeyedArchiver, EveryKindOfEntryRoundTrips)
{
    auto record = std::make_shared<TestRecord>();
    NSError error;
    auto decoded = roundTrip<TestRecord>(record, &error);
    ASSERT_TRUE(decoded) << error.description();
    EXPECT_EQ(decoded->flag, true);
    EXPECT_EQ(decoded->small, -7);
    EXPECT_EQ(decoded->int32, INT32_MIN);
    EXPECT_EQ(decoded->int64, INT64_MAX);
    EXPECT_EQ(decoded->integer, -123456789012);
    // Compared exactly: the float must read back bit for bit.
    EXPECT_EQ(decoded->single, 0.1f);
    EXPECT_EQ(decoded->real, -2.5e-300);
    EXPECT_EQ(decoded->text, "grüße");
    EXPECT_EQ(decoded->bytes, (Value::Data{0, 1, 2, 255}));
    EXPECT_EQ(decoded->plist, record->plist);
    EXPECT_EQ(decoded->dollar, 42);   // a "$" key of the class's own does not meet the archive's
    EXPECT_EQ(decoded->sequence, (std::vector<double>{1.5, -2, 3.25}));
    EXPECT_EQ(decoded->unsignedValue, UINT64_MAX);
    EXPECT_EQ(decoded->charValue, -5);
}

TEST(NSKeyedArchiver, BinaryArchivesRoundTripThroughData)
{
    auto node = std::make_shared<TestNode>("root");
    node->friendPoint = std::make_shared<TestPoint>(1.5, -2);
    NSError error;
    // Binary data instead of a Value; error is filled only on failure.
    std::optional<Value::Data> data = NSKeyedArchiver::archivedDataWithRootObject(node, &error);
    ASSERT_TRUE(data) << error.description();
    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClass<TestNode>(*data, &error);
    ASSERT_TRUE(decoded) << error.description();
    EXPECT_EQ(decoded->name, "root");
    ASSERT_TRUE(decoded->friendPoint);
    EXPECT_EQ(decoded->friendPoint->x, 1.5);
    EXPECT_EQ(decoded->friendPoint->y, -2);
}

TEST(NSKeyedArchiver, MissingKeysReadAsDefaults)
{
    // An archiver used without a root object still yields an archive whose keyed values can be
    // read back.
    NSKeyedArchiver archiver;
    archiver.encodeInt64(5, "present");
    auto unarchiver = NSKeyedUnarchiver::forReadingWithPropertyList(archiver.encodedPropertyList());
    ASSERT_TRUE(unarchiver);
    EXPECT_TRUE(unarchiver->containsValueForKey("present"));
    EXPECT_FALSE(unarchiver->containsValueForKey("absent"));
    EXPECT_EQ(unarchiver->decodeInt64ForKey("present"), 5);
    EXPECT_EQ(unarchiver->decodeDoubleForKey("present"), 5.0);   // numbers read across kinds
    EXPECT_EQ(unarchiver->decodeInt32ForKey("absent"), 0);
    EXPECT_EQ(unarchiver->decodeBoolForKey("absent"), false);
    EXPECT_EQ(unarchiver->decodeDoubleForKey("absent"), 0.0);
    EXPECT_EQ(unarchiver->decodeObjectForKey("absent"), nullptr);
    EXPECT_FALSE(unarchiver->decodeStringForKey("absent"));
    EXPECT_FALSE(unarchiver->decodeDataForKey("absent"));
    EXPECT_FALSE(unarchiver->decodeArrayOfObjectsForKey("absent"));
    EXPECT_TRUE(unarchiver->decodePropertyListForKey("absent").isNull());
    EXPECT_EQ(unarchiver->decodeObjectForKey("present"), nullptr);   // a number is not an object
}

TEST(NSKeyedArchiver, SharedObjectsAndBackReferencesKeepTheirIdentity)
{
    auto root = std::make_shared<TestNode>("root");
    auto shared = std::make_shared<TestPoint>(3, 4);
    // Both children share one TestPoint and refer weakly to the root, so the graph holds one point
    // reached twice.
    for (const char* name : {"a", "b"}) {
        auto child = std::make_shared<TestNode>(name);
        child->parent = root;
        child->friendPoint = shared;
        root->children.push_back(child);
    }
    // The returned root owns the decoded graph, and the children's weak parents point into it.
    auto decoded = roundTrip<TestNode>(root);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->children.size(), 2u);
    EXPECT_EQ(decoded->children[0]->name, "a");
    EXPECT_EQ(decoded->children[1]->name, "b");
    // The conditional parent was archived (it is the root), and decodes to the very root object.
    EXPECT_EQ(decoded->children[0]->parent.lock(), decoded);
    EXPECT_EQ(decoded->children[1]->parent.lock(), decoded);
    // One object met twice decodes once.
    EXPECT_EQ(decoded->children[0]->friendPoint, decoded->children[1]->friendPoint);
    EXPECT_EQ(decoded->children[0]->friendPoint->y, 4);
}

TEST(NSKeyedArchiver, ConditionalObjectsNotArchivedElsewhereReadAsNil)
{
    auto owner = std::make_shared<TestNode>("owner");
    auto child = std::make_shared<TestNode>("child");
    child->parent = owner;   // the owner itself is not in this archive
    auto decoded = roundTrip<TestNode>(child);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "child");
    // Nothing was decoded for the reference, so the weak pointer is empty.
    EXPECT_EQ(decoded->parent.lock(), nullptr);
}

TEST(NSKeyedArchiver, ClassesAreSubstitutedByName)
{
    NSKeyedArchiver archiver;
    // The archive records LegacyPoint as the class name, while TestPoint still does the encoding.
    archiver.setClassName("LegacyPoint", "TestPoint");
    archiver.encodeObject(std::make_shared<TestPoint>(1, 2), NSKeyedArchiveRootObjectKey);
    const Value& archive = archiver.encodedPropertyList();
    // Entry 0 of $objects is the $null placeholder, so the root object sits at index 1.
    EXPECT_EQ(archive.get("$objects")->at(1).get("$class")->stringValue(), "LegacyPoint");

    NSError error;
    // No class is registered as LegacyPoint, so plain unarchiving fails and names it.
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithPropertyList(archive, &error), nullptr);
    EXPECT_EQ(error.code, NSCoderReadCorruptError);
    EXPECT_EQ(error.localizedDescription(), "cannot decode object of class (LegacyPoint)");

    auto unarchiver = NSKeyedUnarchiver::forReadingWithPropertyList(archive);
    // Maps the archived name back. Note that the arguments come in the opposite order to
    // setClassName.
    unarchiver->setClass("TestPoint", "LegacyPoint");
    auto point = unarchiver->decodeTopLevelObjectOfClass<TestPoint>(NSKeyedArchiveRootObjectKey, &error);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->y, 2);
}

// Each number must come back with the same objCType, value and dynamic type, so NSDecimalNumber
// values, including not-a-number, stay NSDecimalNumber.
TEST(NSKeyedArchiver, NumbersKeepTheirKindAndValue)
{
    std::vector<std::shared_ptr<NSNumber>> numbers = {
        NSNumber::numberWithBool(true), NSNumber::numberWithChar(-3), NSNumber::numberWithUnsignedLongLong(UINT64_MAX),
        NSNumber::numberWithFloat(0.1f), NSNumber::numberWithDouble(-1e300), NSNumber::numberWithInt(7),
        NSDecimalNumber::decimalNumberWithString("-12.345678901234567890123456789012345678"),
        NSDecimalNumber::notANumber(),
    };
    NSKeyedArchiver archiver;
    archiver.encodeArrayOfObjects(numbers, "numbers");
    auto unarchiver = NSKeyedUnarchiver::forReadingWithPropertyList(archiver.encodedPropertyList());
    auto decoded = unarchiver->decodeArrayOfObjectsOfClass<NSNumber>("numbers");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_STREQ((*decoded)[i]->objCType(), numbers[i]->objCType()) << i;
        EXPECT_EQ((*decoded)[i]->compare(*numbers[i]), NSOrderedSame) << numbers[i]->stringValue();
        const NSNumber& decodedNumber = *(*decoded)[i];
        const NSNumber& original = *numbers[i];
        // typeid on references to polymorphic objects gives their dynamic type.
        EXPECT_EQ(typeid(decodedNumber), typeid(original)) << i;
    }
    // UINT64_MAX lies beyond int64, so it is checked by value as well as by comparison.
    EXPECT_EQ((*decoded)[2]->unsignedLongLongValue(), UINT64_MAX);
    EXPECT_EQ((*decoded)[3]->floatValue(), 0.1f);
}

struct CorruptCase {
    const char* name;
    Value archive;
};

class NSKeyedUnarchiverCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(NSKeyedUnarchiverCorrupt, FailsCleanlyWithAnError)
{
    NSError error;
    // The call must return rather than throw, and it must signal corruption through the error
    // alone.
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithPropertyList(GetParam().archive, &error), nullptr);
    EXPECT_EQ(error.domain, NSCocoaErrorDomain);
    EXPECT_EQ(error.code, NSCoderReadCorruptError);
}

// Builds an archive by hand. $top.root is a UID reference into $objects (index 1 by default), and
// every case puts the $null placeholder at index 0.
Value archiveWithObjects(Value::Array objects, Value root = Value(Value::Dictionary{{"CF$UID", Value(1)}}))
{
    return Value(Value::Dictionary{
        {"$archiver", Value("NSKeyedArchiver")},
        {"$version", Value(100000)},
        {"$top", Value(Value::Dictionary{{"root", root}})},
        {"$objects", Value(std::move(objects))},
    });
}

// A TestPoint entry with an x field and no y.
Value point(Value x) { return Value(Value::Dictionary{{"$class", Value("TestPoint")}, {"TestPoint.x", x}}); }

// UID 9 points past a one-element $objects and UID -1 points before it. The last case puts a
// string where TestPoint reads a double, which must fail rather than read as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NSKeyedUnarchiverCorrupt,
    ::testing::Values(
        CorruptCase{"NotADictionary", Value(Value::Array{})},
        CorruptCase{"NotAKeyedArchive", Value(Value::Dictionary{{"$archiver", Value("Other")}})},
        CorruptCase{"ReferenceOutOfRange", archiveWithObjects({Value("$null")}, Value(Value::Dictionary{{"CF$UID", Value(9)}}))},
        CorruptCase{"NegativeReference", archiveWithObjects({Value("$null")}, Value(Value::Dictionary{{"CF$UID", Value(-1)}}))},
        CorruptCase{"ObjectWithoutClass", archiveWithObjects({Value("$null"), Value(Value::Dictionary{})})},
        CorruptCase{"ObjectNotADictionary", archiveWithObjects({Value("$null"), Value(3)})},
        CorruptCase{"UnknownClass", archiveWithObjects({Value("$null"), Value(Value::Dictionary{{"$class", Value("Nope")}})})},
        CorruptCase{"TextWhereANumberBelongs", archiveWithObjects({Value("$null"), point(Value("wide"))})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NSKeyedUnarchiver, ValuesThatDoNotFitTheirTypeFailTheDecoding)
{
    NSKeyedArchiver archiver;
    archiver.encodeInt64(int64_t(INT32_MAX) + 1, "big");
    archiver.encodeObject(std::make_shared<TestPoint>(0, 0), "point");
    auto unarchiver = NSKeyedUnarchiver::forReadingWithPropertyList(archiver.encodedPropertyList());
    // Too wide for int32, so the read throws instead of truncating; the entry still reads at its
    // full width.
    EXPECT_THROW(unarchiver->decodeInt32ForKey("big"), NSException);
    EXPECT_EQ(unarchiver->decodeInt64ForKey("big"), int64_t(INT32_MAX) + 1);
    NSError error;
    EXPECT_EQ(unarchiver->decodeTopLevelObjectOfClass<TestNode>("point", &error), nullptr);
    // The error names both the key and the stored class, and the same unarchiver can still decode
    // the entry as TestPoint.
    EXPECT_EQ(error.localizedDescription(), "value for key 'point' was of unexpected class 'TestPoint'");
    EXPECT_TRUE(unarchiver->decodeTopLevelObjectOfClass<TestPoint>("point", &error));
}

TEST(NSKeyedUnarchiver, ReadingPastTheSequentialValuesFailsTheDecoding)
{
    auto record = std::make_shared<TestRecord>();
    Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(record);
    TestRecord::sequenceCount = 7;   // the reader expects more values than were written
    NSError error;
    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<TestRecord>(archive, &error);
    // Restored right away because every TestRecord decode in the program shares this static.
    TestRecord::sequenceCount = 3;
    EXPECT_EQ(decoded, nullptr);
    // Five sequential values were written, but seven doubles and two more values are requested, so
    // the reader runs out.
    EXPECT_EQ(error.code, NSCoderReadCorruptError);
}

TEST(NSKeyedUnarchiver, AClassRejectingItsDataHandsItsErrorToTheCaller)
{
    auto counted = std::make_shared<TestCounted>();
    counted->claimedCount = 1000000000;   // no entries back such a count
    NSError error;
    EXPECT_EQ(roundTrip<TestCounted>(counted, &error), nullptr);
    EXPECT_EQ(error.domain, "TestDomain");
    EXPECT_EQ(error.code, 7);

    counted->claimedCount = 2;
    // The same object decodes once the claim is backed by entries, so the earlier failure came
    // from the check in initWithCoder.
    EXPECT_TRUE(roundTrip<TestCounted>(counted, &error));
}

// Each coder throws NSException for the opposite direction, and an archiver also throws after
// finishEncoding.
TEST(NSCoder, EachCoderRefusesTheOtherHalf)
{
    NSKeyedArchiver archiver;
    EXPECT_THROW(archiver.decodeBoolForKey("x"), NSException);
    auto unarchiver = NSKeyedUnarchiver::forReadingWithPropertyList(archiver.encodedPropertyList());
    try {
        unarchiver->encodeBool(true, "x");
        FAIL() << "encoding into an unarchiver";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSInvalidArgumentException);
    }
    NSKeyedArchiver finished;
    finished.finishEncoding();
    EXPECT_THROW(finished.encodeBool(true, "late"), NSException);
}

}  // namespace

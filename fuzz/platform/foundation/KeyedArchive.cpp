// The keyed unarchiver on its own: any bytes as a keyed archive, decoded as the whole object graph and
// entry by entry with every typed decoding a class may use.
//
// Properties: a root object comes back or nothing with an error (code set); a typed decoding of a
// damaged entry ends in NSInvalidUnarchiveOperationException and in nothing else; what was decoded can
// be archived again and decodes to an equal object.

#include <array>
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNumber.h"

namespace {

// Runs one typed decoding; the unarchiver's refusal is the only exception it may raise.
template <class F>
void decoding(F&& body)
{
    try {
        body();
    } catch (const NSException& e) {
        FUZZ_CHECK(e.name() == NSInvalidUnarchiveOperationException, "a damaged entry raises " + e.name() + ": " + e.reason());
    }
}

void decodeEntries(NSKeyedUnarchiver& unarchiver)
{
    // The keys of the seed archives and the ones the fuzzer's dictionary offers.
    static const std::array<const char*, 8> keys{"root", "a", "b", "numbers", "$0", "NS.value", "data", "plist"};
    for (const char* key : keys) {
        decoding([&] { (void)unarchiver.containsValueForKey(key); });
        decoding([&] { (void)unarchiver.decodeBoolForKey(key); });
        decoding([&] { (void)unarchiver.decodeIntForKey(key); });
        decoding([&] { (void)unarchiver.decodeInt64ForKey(key); });
        decoding([&] { (void)unarchiver.decodeFloatForKey(key); });
        decoding([&] { (void)unarchiver.decodeDoubleForKey(key); });
        decoding([&] { (void)unarchiver.decodeStringForKey(key); });
        decoding([&] { (void)unarchiver.decodeDataForKey(key); });
        decoding([&] { (void)unarchiver.decodePropertyListForKey(key); });
        decoding([&] { (void)unarchiver.decodeArrayOfObjectsForKey(key); });
        NSError error;
        (void)unarchiver.decodeTopLevelObjectForKey(key, &error);
    }
}

void checkRoundTrip(const std::shared_ptr<NSCoding>& root)
{
    NSError error;
    const auto data = NSKeyedArchiver::archivedDataWithRootObject(root, &error);
    FUZZ_CHECK(data.has_value(), "a decoded object can be archived again: " + error.localizedDescription());
    const auto again = NSKeyedUnarchiver::unarchiveObjectWithData(*data, &error);
    FUZZ_CHECK(again != nullptr, "an archived object decodes again: " + error.localizedDescription());
    FUZZ_CHECK(again->classForCoder() == root->classForCoder(), "the class survives a round trip");
    const auto* number = dynamic_cast<const NSNumber*>(root.get());
    const auto* numberAgain = dynamic_cast<const NSNumber*>(again.get());
    if (number && numberAgain && !std::isnan(number->doubleValue()))
        FUZZ_CHECK(number->compare(*numberAgain) == NSOrderedSame, "a number survives a round trip: " + number->stringValue());
}

std::string bytesOf(const std::optional<Value::Data>& data)
{
    if (!data) FuzzSupport::fail("the archiver wrote nothing");
    return std::string(data->begin(), data->end());
}

// Archives as the archiver writes them: a number and a decimal number as root, and one archive with an
// entry of every kind (typed values, a text, data, an array of objects, a property list, a shared object).
std::vector<std::pair<std::string, std::string>> seeds()
{
    auto shared = NSNumber::numberWithDouble(0.1);
    NSKeyedArchiver archiver;
    archiver.encodeObject(NSDecimalNumber::decimalNumberWithString("-12.345e3"), "root");
    archiver.encodeInt(-7, "a");
    archiver.encodeBool(true, "b");
    archiver.encodeDouble(1e300, "$0");
    archiver.encodeString("Week 1 \u00b7 Day 2", "NS.value");
    archiver.encodeData(std::vector<uint8_t>{0, 1, 2, 255}, "data");
    archiver.encodeArrayOfObjects(std::vector<std::shared_ptr<NSNumber>>{NSNumber::numberWithInt(15), shared,
                                                                        NSNumber::numberWithUnsignedLongLong(UINT64_MAX), shared},
                                  "numbers");
    archiver.encodePropertyList(Value(Value::Dictionary{{"days", Value(Value::Array{Value(1), Value(2)})}}), "plist");
    return {
        {"number-int", bytesOf(NSKeyedArchiver::archivedDataWithRootObject(NSNumber::numberWithInt(42)))},
        {"number-bool", bytesOf(NSKeyedArchiver::archivedDataWithRootObject(NSNumber::numberWithBool(true)))},
        {"decimal", bytesOf(NSKeyedArchiver::archivedDataWithRootObject(NSDecimalNumber::decimalNumberWithString("0.001")))},
        {"entries", bytesOf(archiver.encodedData())},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSError error;
    const auto root = NSKeyedUnarchiver::unarchiveObjectWithData(FuzzSupport::bytes(data, size), &error);
    if (!root) {
        // Without an error only an archive whose root is absent or nil.
        FUZZ_CHECK(error.code != 0 || NSKeyedUnarchiver::forReadingFromData(FuzzSupport::bytes(data, size)) != nullptr,
                   "bytes that are no archive come with an error");
    } else {
        checkRoundTrip(root);
    }
    if (auto unarchiver = NSKeyedUnarchiver::forReadingFromData(FuzzSupport::bytes(data, size))) decodeEntries(*unarchiver);
    return 0;
}

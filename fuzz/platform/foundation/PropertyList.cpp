// Property lists, XML and binary, as every reader of them takes them: the defaults files, the app-group
// container, the bundle's Info.plist and keyed archives all come through PropertyList::fromData.
//
// Properties: reading never crashes and a refusal says why; what was read can be written again (a value
// the writer refuses is refused with a reason, not written half), and what is written reads back as
// the same value (a date in XML to its whole second: the XML form writes no fraction).

#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/PropertyList.h"

namespace {

// The value as the XML form keeps it: every date cut to its whole second.
Value datesToWholeSeconds(const Value& value)
{
    if (const NSDate* date = value.asDate()) return Value(NSDate{std::floor(date->timeIntervalSinceReferenceDate())});
    if (const auto* array = value.asArray()) {
        Value::Array cut;
        for (const Value& item : *array) cut.push_back(datesToWholeSeconds(item));
        return Value(std::move(cut));
    }
    if (const auto* dictionary = value.asDictionary()) {
        Value::Dictionary cut;
        for (const auto& [key, item] : *dictionary) cut.emplace(key, datesToWholeSeconds(item));
        return Value(std::move(cut));
    }
    return value;
}

void roundTrip(const Value& value, PropertyList::Format format)
{
    NSError writeError;
    std::optional<Value> again;
    if (format == PropertyList::Format::Binary) {
        const auto binary = PropertyList::toBinary(value, &writeError);
        if (!binary) {
            FUZZ_CHECK(!writeError.localizedDescription().empty(), "a refused binary write says why");
            return;
        }
        again = PropertyList::fromData(std::span<const uint8_t>(*binary));
    } else {
        const auto xml = PropertyList::toXML(value, &writeError);
        if (!xml) {
            FUZZ_CHECK(!writeError.localizedDescription().empty(), "a refused XML write says why");
            return;
        }
        again = PropertyList::fromData(std::string_view(*xml));
    }
    FUZZ_CHECK(again.has_value(), "what the writer wrote reads back");
    const Value expected = format == PropertyList::Format::XML ? datesToWholeSeconds(value) : value;
    FUZZ_CHECK(FuzzSupport::sameValue(*again, expected), "read " + value.description() + ", wrote and read back " + again->description());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSError error;
    const std::optional<Value> value = PropertyList::fromData(FuzzSupport::bytes(data, size), &error);
    if (!value) {
        FUZZ_CHECK(error.code != 0, "a refused property list comes with an error");
        return 0;
    }
    roundTrip(*value, PropertyList::Format::Binary);
    roundTrip(*value, PropertyList::Format::XML);
    return 0;
}

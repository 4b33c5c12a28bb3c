#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TextEncoding.h"

namespace {

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(char* p) const { std::free(p); }
};

constexpr const char* kUIDKey = "CF$UID";

NSError readError(std::string reason)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListReadCorruptError, {{NSLocalizedDescriptionKey, std::move(reason)}});
}

NSError writeError(std::string reason)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListWriteInvalidError, {{NSLocalizedDescriptionKey, std::move(reason)}});
}

uint64_t bigEndian(std::string_view bytes, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// Whether a binary property list holds a text (key or value) with a NUL character. libplist cannot hand
// such a key over (it stops the process on it), and no text of ours may hold one, so the bytes are
// looked at before libplist reads them: every object of the offset table that is a text, wherever in the
// data its offset points (libplist follows an offset into the header or the table too), read as far as
// the bytes allow. Anything malformed here is left for libplist to refuse.
bool binaryTextHoldsNul(std::string_view bytes)
{
    constexpr size_t kHeader = 8;
    constexpr size_t kTrailer = 32;
    if (bytes.size() < kHeader + kTrailer || bytes.substr(0, 6) != "bplist") return false;
    const size_t trailer = bytes.size() - kTrailer;
    const size_t offsetSize = uint8_t(bytes[trailer + 6]);
    const uint64_t objects = bigEndian(bytes, trailer + 8, 8);
    const uint64_t table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table > trailer || objects > (trailer - table) / offsetSize) return false;
    for (uint64_t i = 0; i < objects; ++i) {
        const uint64_t at = bigEndian(bytes, size_t(table + i * offsetSize), offsetSize);
        if (at >= bytes.size()) continue;
        const uint8_t marker = uint8_t(bytes[at]);
        const uint8_t kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) continue;   // ASCII and UTF-16 texts
        uint64_t length = marker & 0x0F;
        size_t start = size_t(at) + 1;
        if (length == 0x0F) {   // the length follows as an integer object
            if (start >= bytes.size() || (uint8_t(bytes[start]) >> 4) != 0x1) continue;
            const size_t width = size_t(1) << (uint8_t(bytes[start]) & 0x0F);
            if (width > 8 || start + 1 + width > bytes.size()) continue;
            length = bigEndian(bytes, start + 1, width);
            start += 1 + width;
        }
        const size_t unit = kind == 0x5 ? 1 : 2;
        const size_t available = start < bytes.size() ? (bytes.size() - start) / unit : 0;
        const size_t count = size_t(std::min<uint64_t>(length, available));
        for (size_t c = 0; c < count; ++c) {
            const bool nul = unit == 1 ? bytes[start + c] == '\0' : bytes[start + 2 * c] == '\0' && bytes[start + 2 * c + 1] == '\0';
            if (nul) return true;
        }
    }
    return false;
}

// Dates, in seconds since 2001, that both forms keep and read back: the years 1 to 9999 (beyond, the XML
// form's year no longer reads back).
constexpr double kEarliestDate = -63113904000.0;   // 0001-01-01 00:00:00 UTC
constexpr double kLatestDate = 252423993599.0;     // 9999-12-31 23:59:59 UTC

bool inDateRange(double seconds) { return seconds >= kEarliestDate && seconds < kLatestDate + 1; }

constexpr uint8_t kDateMarker = 0x33;   // a binary property list's date: a big-endian double follows

struct BinaryFree {
    void operator()(char* p) const { plist_to_bin_free(p); }
};

// libplist keeps a date as a double in its nodes and in both forms, but its date calls
// (plist_new_date, plist_get_date_val) pass 32-bit seconds, which end in 1933 and 2069 and drop the
// fraction's sign. A date therefore goes into a node and out of it through a binary property list of
// that one object, which holds the double whole.
PlistPtr dateNode(double seconds)
{
    // The header, the date (at offset 8), an offset table of one 1-byte entry (at 17) and the trailer.
    std::array<char, 8 + 9 + 1 + 32> bytes{};
    std::memcpy(bytes.data(), "bplist00", 8);
    bytes[8] = char(kDateMarker);
    const uint64_t bits = std::bit_cast<uint64_t>(seconds);
    for (size_t i = 0; i < 8; ++i) bytes[9 + i] = char(bits >> (56 - 8 * i));
    bytes[17] = 8;
    char* trailer = bytes.data() + 18;
    trailer[6] = 1;    // offset size
    trailer[7] = 1;    // object reference size
    trailer[15] = 1;   // one object; the top object is the first
    trailer[31] = 17;  // where the offset table starts
    plist_t node = nullptr;
    plist_from_bin(bytes.data(), uint32_t(bytes.size()), &node);
    return PlistPtr(node);
}

// The seconds of a date node; empty when libplist does not write it as a date.
std::optional<double> dateSeconds(plist_t node)
{
    char* written = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &written, &length);
    const std::unique_ptr<char, BinaryFree> owner(written);
    constexpr size_t kTrailer = 32;
    if (!written || length < 8 + kTrailer) return std::nullopt;
    const std::string_view bytes(written, length);
    const size_t trailer = bytes.size() - kTrailer;
    const size_t offsetSize = uint8_t(bytes[trailer + 6]);
    const uint64_t top = bigEndian(bytes, trailer + 16, 8);
    const uint64_t table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table > trailer || top >= (trailer - table) / offsetSize) return std::nullopt;
    const uint64_t at = bigEndian(bytes, size_t(table + top * offsetSize), offsetSize);
    if (at + 9 > trailer || uint8_t(bytes[at]) != kDateMarker) return std::nullopt;
    return std::bit_cast<double>(bigEndian(bytes, size_t(at) + 1, 8));
}

// The value of a libplist node. A text or key that is not UTF-8 (the format's texts always are) sets
// `damage`: such a file was not written by a property-list writer, and a text read from it could not be
// written back as it was read.
Value fromNode(plist_t node, std::string& damage)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        // libplist keeps integers as 64-bit patterns; the property list's integers are signed.
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<long long>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        std::string text(s ? s : "", s ? size_t(length) : 0);
        if (!TextEncoding::isValidUTF8(text)) damage = "a text is not UTF-8";
        if (text.find('\0') != std::string::npos) damage = "a text holds a NUL character";
        return Value(std::move(text));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes);
        return Value(Value::Data(begin, begin + (bytes ? length : 0)));
    }
    case PLIST_DATE: {
        const auto seconds = dateSeconds(node);
        // No writer of property lists writes a date that is not a number or infinite; one outside the
        // years both forms keep could be read but never written again, so every later save of the file
        // would fail: it is damage as well.
        if (!seconds || !std::isfinite(*seconds)) damage = "a date is not a point in time";
        else if (!inDateRange(*seconds)) damage = "a date lies outside the years 1 to 9999";
        return Value(NSDate{seconds.value_or(0)});
    }
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return Value(Value::Dictionary{{kUIDKey, Value(static_cast<long long>(uid))}});
    }
    case PLIST_ARRAY: {
        Value::Array array;
        const uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (uint32_t i = 0; i < n; ++i) array.push_back(fromNode(plist_array_get_item(node, i), damage));
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Value::Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (it) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!key) break;
            std::unique_ptr<char, MallocFree> keyOwner(key);
            if (!TextEncoding::isValidUTF8(key)) damage = "a key is not UTF-8";
            dict[key] = fromNode(item, damage);
        }
        std::free(it);
        return Value(std::move(dict));
    }
    default:
        return Value();
    }
}

// Builds the libplist tree; empty pointer and *reason set for what a property list cannot hold.
// `wholeSeconds`: dates go in as their whole second (the earlier one), as the XML form writes them.
PlistPtr toNode(const Value& value, std::string& reason, bool wholeSeconds)
{
    switch (value.type()) {
    case Value::Type::Null:
        reason = "a null value has no property-list form";
        return nullptr;
    case Value::Type::Boolean: return PlistPtr(plist_new_bool(value.boolValue() ? 1 : 0));
    case Value::Type::Integer: return PlistPtr(plist_new_uint(static_cast<uint64_t>(*value.asInteger())));
    case Value::Type::Real: return PlistPtr(plist_new_real(value.doubleValue()));
    case Value::Type::String: {
        const std::string& s = *value.asString();
        if (s.find('\0') != std::string::npos) {
            reason = "a text holds a NUL character";
            return nullptr;
        }
        return PlistPtr(plist_new_string(s.c_str()));
    }
    case Value::Type::Data: {
        const auto& data = *value.asData();
        return PlistPtr(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case Value::Type::Date: {
        const double t = value.asDate()->timeIntervalSinceReferenceDate();
        if (!inDateRange(t)) {
            reason = NSString::format("the date %@ is out of the property list's range", value.description());
            return nullptr;
        }
        PlistPtr node = dateNode(wholeSeconds ? std::floor(t) : t);
        if (!node) reason = "the date could not be written";
        return node;
    }
    case Value::Type::Array: {
        PlistPtr array(plist_new_array());
        for (const Value& item : *value.asArray()) {
            PlistPtr child = toNode(item, reason, wholeSeconds);
            if (!child) return nullptr;
            plist_array_append_item(array.get(), child.release());
        }
        return array;
    }
    case Value::Type::Dictionary: {
        const auto& dict = *value.asDictionary();
        if (dict.size() == 1 && dict.begin()->first == kUIDKey && dict.begin()->second.isInteger())
            return PlistPtr(plist_new_uid(static_cast<uint64_t>(*dict.begin()->second.asInteger())));
        PlistPtr node(plist_new_dict());
        for (const auto& [key, item] : dict) {
            if (key.find('\0') != std::string::npos) {
                reason = "a key holds a NUL character";
                return nullptr;
            }
            PlistPtr child = toNode(item, reason, wholeSeconds);
            if (!child) return nullptr;
            plist_dict_set_item(node.get(), key.c_str(), child.release());
        }
        return node;
    }
    }
    reason = "unknown value type";
    return nullptr;
}

}  // namespace

namespace PropertyList {

std::optional<Value> fromData(std::span<const uint8_t> data, NSError* error)
{
    return fromData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
}

std::optional<Value> fromData(std::string_view data, NSError* error)
{
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max()) {
        setError(error, readError(data.empty() ? "no data" : "data too large for a property list"));
        return std::nullopt;
    }
    if (binaryTextHoldsNul(data)) {
        setError(error, readError("the data is not a property list: a text holds a NUL character"));
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(data.data(), uint32_t(data.size()), &root);
    if (!root) {
        setError(error, readError("the data is not a property list"));
        return std::nullopt;
    }
    PlistPtr owner(root);
    std::string damage;
    Value value = fromNode(root, damage);
    if (!damage.empty()) {
        setError(error, readError("the data is not a property list: " + damage));
        return std::nullopt;
    }
    return value;
}

std::optional<Value> fromFile(const std::filesystem::path& path, NSError* error)
{
    const auto bytes = readFile(path, error);
    if (!bytes) return std::nullopt;
    NSError parseError;
    auto value = fromData(std::span<const uint8_t>(*bytes), &parseError);
    if (!value) {
        parseError.userInfo[NSFilePathErrorKey] = path.string();
        setError(error, parseError);
    }
    return value;
}

std::optional<std::string> toXML(const Value& value, NSError* error)
{
    std::string reason;
    // The XML form writes no fraction of a second, and rounds a date before 2001 the other way than one
    // after it; cutting every date to its earlier second first reads back the same on both sides.
    PlistPtr root = toNode(value, reason, true);
    if (!root) {
        setError(error, writeError(reason));
        return std::nullopt;
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) {
        setError(error, writeError("the property list could not be written"));
        return std::nullopt;
    }
    std::string out(xml, length);
    plist_to_xml_free(xml);
    // Our XML property lists carry no document-type line: nothing here reads or checks it.
    if (const size_t start = out.find("<!DOCTYPE"); start != std::string::npos) {
        const size_t end = out.find('>', start);
        if (end != std::string::npos) out.erase(start, end + 1 - start + (end + 1 < out.size() && out[end + 1] == '\n'));
    }
    return out;
}

std::optional<Value::Data> toBinary(const Value& value, NSError* error)
{
    std::string reason;
    PlistPtr root = toNode(value, reason, false);
    if (!root) {
        setError(error, writeError(reason));
        return std::nullopt;
    }
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    if (!bin) {
        setError(error, writeError("the property list could not be written"));
        return std::nullopt;
    }
    const auto* begin = reinterpret_cast<const uint8_t*>(bin);
    Value::Data out(begin, begin + length);
    plist_to_bin_free(bin);
    return out;
}

bool write(const Value& value, const std::filesystem::path& path, Format format, NSError* error, unsigned mode)
{
    if (format == Format::XML) {
        const auto xml = toXML(value, error);
        return xml && writeFileAtomically(path, xml->data(), xml->size(), error, mode);
    }
    const auto bin = toBinary(value, error);
    return bin && writeFileAtomically(path, bin->data(), bin->size(), error, mode);
}

}  // namespace PropertyList

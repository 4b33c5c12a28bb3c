/*
 * Reads a crash record back into one dictionary keyed by section and answers questions about it.
 * Typed readers pull strings out of named sections. Image lookups map an address to the first
 * image whose range holds it. Symbolication rebuilds the threads and exception frames as stack
 * frame objects, named through debug files or else dladdr. Custom attributes and log text are kept
 * only when they are valid UTF-8. Conversion to a session file goes through BBXSessionBuilder, and
 * only for a record whose line count matches its schema.
 */
#include "crashreporting/BBXCrashFile.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXDebugSymbols.h"
#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "crashreporting/BBXFileRead.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXSessionBuilder.h"
#include "crashreporting/BBXCrashHandler/BBXUTF8.h"
#include "platform/foundation/NSString.h"

namespace {

// Returned by reference when a section is missing or not an array, so callers always have an array
// to iterate; static storage lets it outlive every caller.
const Value::Array kNoArray;

// An absent member reads as 0; a negative stored number converts to a large unsigned value.
uint64_t unsignedValue(const Value* value) { return value ? static_cast<uint64_t>(value->longLongValue()) : 0; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> BBXPercentUnescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two bytes after the '%'. For "a%4" (size 3), i is 1 and i + 2 is 3, so
        // the text is rejected instead of read past its end.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the byte 'A'; the extra skip of two moves the loop past the
        // escape.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Escapes can yield any byte, so the decoded whole is checked: "%FF" decodes but is rejected
    // here.
    if (!BBXIsValidUTF8(out.data(), out.size())) return std::nullopt;
    return out;
}

Value::Dictionary BBXCrashFile::parse(const std::filesystem::path& path) { return BBXFileReadRecord(path.c_str()); }

BBXCrashFile::BBXCrashFile(const std::filesystem::path& path) : crashData_(parse(path))
{
    logFilePath_ = path;
    // The log path is set whatever parsing found; a/b.bbxrecord gives a/b.bbxlog.
    logFilePath_.replace_extension("bbxlog");
}

bool BBXCrashFile::isValid() const
{
    const auto lines = crashData_.find("file_lines");
    const Value* expected = member("schema", "expected_lines");
    // A missing count on either side, or one that is not an integer, makes the record invalid just
    // as a line count that differs does.
    if (lines == crashData_.end() || expected == nullptr || !lines->second.isInteger() || !expected->isInteger()) return false;
    return lines->second.asInteger() == expected->asInteger();
}

const Value* BBXCrashFile::member(const char* section, const char* key) const
{
    const auto it = crashData_.find(section);
    return it == crashData_.end() ? nullptr : it->second.get(key);
}

std::optional<std::string> BBXCrashFile::text(const char* section, const char* key) const
{
    const Value* value = member(section, key);
    const std::string* string = value ? value->asString() : nullptr;
    return string ? std::optional<std::string>(*string) : std::nullopt;
}

std::optional<std::string> BBXCrashFile::deviceId() const { return text("identity", "device_id"); }
std::optional<std::string> BBXCrashFile::advertisingId() const { return text("identity", "advertising_id"); }
std::optional<std::string> BBXCrashFile::vendorId() const { return text("identity", "vendor_id"); }
std::optional<std::string> BBXCrashFile::fontToken() const { return text("identity", "font_token"); }
std::optional<std::string> BBXCrashFile::bundleVersion() const { return text("executable", "version"); }
std::optional<std::string> BBXCrashFile::bundleShortVersionString() const { return text("executable", "display_version"); }
std::optional<std::string> BBXCrashFile::OSVersion() const { return text("host", "os_version"); }
std::optional<std::string> BBXCrashFile::OSBuildVersion() const { return text("host", "os_build"); }
std::optional<std::string> BBXCrashFile::objcSelectorName() const { return text("runtime", "objc_selector"); }

std::optional<NSDate> BBXCrashFile::crashedOnDate() const
{
    const Value* ended = member("identity", "ended_at");
    if (ended == nullptr) return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(ended->longLongValue()));
}

std::optional<std::string> BBXCrashFile::identifier() const
{
    const std::optional<std::string> identifier = text("identity", "identifier");
    return identifier ? std::optional<std::string>(BBXCompactIdentifier(*identifier)) : std::nullopt;
}

std::optional<std::string> BBXCrashFile::mainExecutableUUID() const
{
    const std::optional<std::string> uuid = text("executable", "uuid");
    return uuid ? std::optional<std::string>(NSString::lowercaseString(*uuid)) : std::nullopt;
}

const Value::Array& BBXCrashFile::sortedBinaryImageData() const
{
    const auto it = crashData_.find("binary_images");
    const Value::Array* images = it == crashData_.end() ? nullptr : it->second.asArray();
    return images ? *images : kNoArray;
}

const std::vector<std::string>& BBXCrashFile::binaryImageUUIDs()
{
    // Built once on the first call. An image without a uuid keeps its slot as an empty string, so
    // indices stay aligned with sortedBinaryImageData.
    if (!uuids_) {
        uuids_.emplace();
        for (const Value& image : sortedBinaryImageData()) {
            const Value* uuid = image.get("uuid");
            uuids_->push_back(uuid ? NSString::lowercaseString(uuid->stringValue()) : std::string());
        }
    }
    return *uuids_;
}

const Value::Array& BBXCrashFile::exceptionBacktrace() const
{
    const Value* backtrace = member("exception", "backtrace");
    return backtrace && backtrace->asArray() ? *backtrace->asArray() : kNoArray;
}

std::map<std::string, std::string> BBXCrashFile::customKeys() const
{
    std::map<std::string, std::string> keys;
    const auto it = crashData_.find("custom_attributes");
    const Value::Dictionary* attributes = it == crashData_.end() ? nullptr : it->second.asDictionary();
    if (attributes == nullptr) return keys;
    for (const auto& [key, value] : *attributes) {
        // A value that does not unescape drops its key instead of keeping the raw text; "a%2"
        // leaves no entry.
        if (std::optional<std::string> unescaped = BBXPercentUnescape(value.stringValue())) keys[key] = *unescaped;
    }
    return keys;
}

int32_t BBXCrashFile::architecture() const
{
    const std::string name = text("executable", "architecture").value_or("");
    if (name == "armv6") return ARMV6;
    if (name == "armv7") return ARMV7;
    if (name == "armv7s") return ARMV7S;
    if (name == "x86_64") return X86_64;
    if (name == "i386") return X86_32;
    if (name == "arm64") return ARM64;
    return UNKNOWN;
}

const Value* BBXCrashFile::imageAt(uint64_t address) const
{
    for (const Value& image : sortedBinaryImageData()) {
        const uint64_t start = unsignedValue(image.get("address"));
        const uint64_t size = unsignedValue(image.get("size"));
        // The end is inclusive: an image at 0x1000 of size 0x100 also matches 0x1100. Subtracting
        // only after the start check keeps address - start from wrapping.
        if (address < start || address - start > size) continue;
        return &image;
    }
    return nullptr;
}

bool BBXCrashFile::lookupUUID(std::string* uuid, uint64_t* baseAddress, uint64_t address) const
{
    // Nothing is written when either output is null or no image matches.
    if (uuid == nullptr || baseAddress == nullptr) {
        BBXDebugLog("[Blackbox] [Symbolication] Invalid arguments to lookupUUID:andBaseAddress:forAddress:");
        return false;
    }
    const Value* image = imageAt(address);
    if (image == nullptr) return false;
    *baseAddress = unsignedValue(image->get("address"));
    *uuid = NSString::lowercaseString(image->get("uuid") ? image->get("uuid")->stringValue() : std::string());
    return true;
}

void BBXCrashFile::symbolicateFrame(BBXStackFrame& frame, const std::map<std::string, uint64_t>& map, bool returnAddress,
                                    BBXDebugSymbols& debug) const
{
    std::string uuid;
    uint64_t base = 0;
    // A successful lookup means imageAt finds the same image below, so its result is used without
    // a null check.
    if (!lookupUUID(&uuid, &base, frame.address())) {
        BBXDebugLog("[Blackbox] [Symbolication] Unable to look up binary image info during symbolication");
        return;
    }
    // A return address 0x1005 is looked up as 0x1004, while offsets are still measured from
    // 0x1005. A first frame at address 0 is left as it is.
    const uint64_t lookedUp = returnAddress && frame.address() > 0 ? frame.address() - 1 : frame.address();
    // The image's debug file names every function, the local ones too; dladdr only those the image
    // exports, and only while it is loaded here.
    const Value* path = imageAt(frame.address())->get("path");
    if (auto symbol = debug.symbolAt(path ? path->stringValue() : std::string(), uuid, base, lookedUp, frame.address())) {
        frame.setSymbol(symbol->name);
        frame.setOffset(symbol->offset);
        return;
    }
    const auto loaded = map.find(uuid);
    if (loaded == map.end()) return;
    // Moves the frame from the record's image base to its load address here: with base 0x1000, a
    // frame at 0x1234 and a load address of 0x5000, translated is 0x5234.
    const uint64_t translated = loaded->second + (frame.address() - base);
    Dl_info where{};
    const uint64_t translatedLookup = loaded->second + (lookedUp - base);
    // A failed lookup, or one with no symbol name, leaves the frame unnamed by this path.
    if (dladdr(reinterpret_cast<void*>(translatedLookup), &where) == 0 || where.dli_sname == nullptr) return;
    frame.setSymbol(std::string(where.dli_sname));
    // With the symbol at 0x5200 and translated at 0x5234, the offset is 0x34.
    frame.setOffset(translated - reinterpret_cast<uint64_t>(where.dli_saddr));
}

std::shared_ptr<BBXStackFrame> BBXCrashFile::frameFromDictionary(const Value& dictionary)
{
    // A missing file or symbol leaves the frame's default; a missing address or line becomes 0.
    auto frame = BBXStackFrame::stackFrameWithAddress(unsignedValue(dictionary.get("address")));
    if (const Value* file = dictionary.get("file")) frame->setFileName(file->stringValue());
    if (const Value* symbol = dictionary.get("symbol")) frame->setSymbol(symbol->stringValue());
    frame->setLineNumber(unsignedValue(dictionary.get("line")));
    return frame;
}

void BBXCrashFile::symbolicateWithUUIDMap(const std::map<std::string, uint64_t>& map)
{
    BBXDebugSymbols debug;
    // Both must be present and equal, so with no processing UUID set, the executables never match.
    executablesMatch_ = processingExecutableUUID_.has_value() && processingExecutableUUID_ == mainExecutableUUID();
    // Clearing first makes a repeated call rebuild the lists instead of appending to them.
    threads_.clear();
    exceptionFrames_.clear();
    const Value* threads = member("threads", "threads");
    const Value* crashed = member("threads", "crashed_thread");
    const Value* names = crashData_.count("thread_names") ? &crashData_.at("thread_names") : nullptr;
    const Value* queues = crashData_.count("dispatch_queue_names") ? &crashData_.at("dispatch_queue_names") : nullptr;
    // Thread i is matched to crashed_thread, thread_names and dispatch_queue_names by position; a
    // names array shorter than the thread list leaves the remaining threads unnamed.
    for (size_t i = 0; threads && i < threads->count() && threads->asArray(); ++i) {
        auto thread = std::make_shared<BBXThread>();
        const bool isCrashed = crashed && crashed->asInteger() == static_cast<int64_t>(i);
        for (const Value& dictionary : threads->asArray()->at(i).asArray() ? *threads->asArray()->at(i).asArray() : kNoArray) {
            auto frame = frameFromDictionary(dictionary);
            // frames() is empty only for a thread's first frame, so every later frame is named as
            // a return address.
            symbolicateFrame(*frame, map, !thread->frames().empty(), debug);
            if (isCrashed) frame->setImportance(BBXThread::kCrashedImportance);
            thread->addFrame(std::move(frame));
        }
        if (isCrashed) thread->setImportance(BBXThread::kCrashedImportance);
        if (names && names->asArray() && i < names->count()) thread->setPthreadName(names->at(i).stringValue());
        if (queues && queues->asArray() && i < queues->count()) thread->setDispatchQueueName(queues->at(i).stringValue());
        threads_.push_back(std::move(thread));
    }
    for (const Value& dictionary : exceptionBacktrace()) {
        auto frame = frameFromDictionary(dictionary);
        // Every frame of the exception's backtrace is named as a return address.
        symbolicateFrame(*frame, map, true, debug);
        exceptionFrames_.push_back(std::move(frame));
    }
}

std::optional<std::string> BBXCrashFile::ringText(const std::string& bytes, uint64_t lastOffset)
{
    // An offset past the end is clamped to the size. "cdab" with offset 2 gives "ab" then "cd":
    // "abcd".
    const size_t offset = lastOffset > bytes.size() ? bytes.size() : static_cast<size_t>(lastOffset);
    std::string text = bytes.substr(offset) + bytes.substr(0, offset);
    // One invalid sequence anywhere, including at the seam where the two halves join, rejects the
    // whole text.
    if (!BBXIsValidUTF8(text.data(), text.size())) return std::nullopt;
    return text;
}

bool BBXCrashFile::writeBBXFileToPath(const std::filesystem::path& path) const
{
    // An invalid record returns false before any builder is made, so nothing is written.
    if (!isValid()) return false;
    BBXSessionBuilder builder(*this);
    return builder.write(path);
}

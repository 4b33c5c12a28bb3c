#pragma once
// BBXCrashFile: one crash record (BBXCrashRecord.h) read back at the next launch: whether all of it
// arrived, what it says, its frames symbolicated against the images loaded in this process, and the
// session file (the Blackbox.Session message of BBXSession.proto) it converts into.
//
// The pipeline's order: construct, isValid() (an invalid record is not converted), the kit sets
// processingExecutableUUID and calls symbolicateWithUUIDMap (on the context queue), then
// writeBBXFileToPath with the record's extension replaced by "bbx".
//
// Made with std::make_shared; used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crashreporting/BBXStackFrame.h"
#include "crashreporting/BBXThread.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class BBXDebugSymbols;

class BBXCrashFile {
public:
    // The session file's Architecture values.
    enum Architecture : int32_t { X86_32 = 0, X86_64 = 1, ARMV6 = 5, ARMV7 = 6, UNKNOWN = 7, ARMV7S = 8, ARM64 = 9 };

    // Up to 22 lines of the record merged into one dictionary with "file_lines" (BBXFileReadRecord).
    static Value::Dictionary parse(const std::filesystem::path& path);

    explicit BBXCrashFile(const std::filesystem::path& path);

    // "file_lines" equals the schema's "expected_lines" (both numbers).
    bool isValid() const;

    // Readers of the record; empty when the member is absent.
    std::optional<std::string> deviceId() const;
    std::optional<std::string> advertisingId() const;
    std::optional<std::string> vendorId() const;
    std::optional<std::string> fontToken() const;
    std::optional<std::string> bundleVersion() const;
    std::optional<std::string> bundleShortVersionString() const;
    std::optional<std::string> OSVersion() const;
    std::optional<std::string> OSBuildVersion() const;
    std::optional<std::string> objcSelectorName() const;
    std::optional<NSDate> crashedOnDate() const;
    // The compact form of the session identifier.
    std::optional<std::string> identifier() const;
    // Lower-cased.
    std::optional<std::string> mainExecutableUUID() const;
    const Value::Array& sortedBinaryImageData() const;
    // The lower-cased UUID of each image, in record order (made once).
    const std::vector<std::string>& binaryImageUUIDs();
    const Value::Array& exceptionBacktrace() const;
    // Each custom attribute with its value percent-unescaped; one whose value does not unescape is left out.
    std::map<std::string, std::string> customKeys() const;
    const std::vector<std::shared_ptr<BBXThread>>& threads() const { return threads_; }
    // The exception's frames after symbolication; empty before, or without any.
    const std::vector<std::shared_ptr<BBXStackFrame>>& exceptionFrames() const { return exceptionFrames_; }
    const std::filesystem::path& logFilePath() const { return logFilePath_; }
    const std::optional<std::string>& processingExecutableUUID() const { return processingExecutableUUID_; }
    void setProcessingExecutableUUID(std::optional<std::string> uuid) { processingExecutableUUID_ = std::move(uuid); }
    bool executablesMatch() const { return executablesMatch_; }
    const Value::Dictionary& crashData() const { return crashData_; }

    // The executable's architecture as the session file numbers it (7 for an unknown one).
    int32_t architecture() const;

    // The first image of the record whose range (both ends included) holds `address`: its address and
    // lower-cased UUID. False when none does.
    bool lookupUUID(std::string* uuid, uint64_t* baseAddress, uint64_t address) const;
    // Names the frame: symbol, and offset from the symbol's start. By its image's debug file when there
    // is one (BBXDebugSymbols.h: a lean install's program, its local functions too), else through
    // dladdr when its image is loaded here (`map`: UUID -> load address in this process).
    // A return address (every frame of a thread but its first, every frame of the exception's backtrace)
    // is named by the byte before it: a call that does not return may end its function.
    void symbolicateFrame(BBXStackFrame& frame, const std::map<std::string, uint64_t>& map, bool returnAddress, BBXDebugSymbols& debug) const;
    // Builds the threads and the exception's frames, symbolicated (the debug files read meanwhile are
    // let go at its end).
    void symbolicateWithUUIDMap(const std::map<std::string, uint64_t>& map);
    static std::shared_ptr<BBXStackFrame> frameFromDictionary(const Value& dictionary);

    // Converts the record and writes the session file (mode 0644, one write). False for an invalid
    // record or when the file was not written whole.
    [[nodiscard]] bool writeBBXFileToPath(const std::filesystem::path& path) const;

    // The crash log as a ring written from `lastOffset` on: the bytes from there to the end, then those
    // before it; empty when they are no UTF-8.
    static std::optional<std::string> ringText(const std::string& bytes, uint64_t lastOffset);

private:
    // The record of the first image whose range (both ends included) holds `address`; null when none does.
    const Value* imageAt(uint64_t address) const;

public:
    // A member of a record line; null when absent.
    const Value* member(const char* section, const char* key) const;
    std::optional<std::string> text(const char* section, const char* key) const;

private:

    Value::Dictionary crashData_;
    std::optional<std::string> processingExecutableUUID_;
    bool executablesMatch_ { false };
    std::filesystem::path logFilePath_;
    std::optional<std::vector<std::string>> uuids_;
    std::vector<std::shared_ptr<BBXThread>> threads_;
    std::vector<std::shared_ptr<BBXStackFrame>> exceptionFrames_;
};

// The text with its percent escapes removed; empty when an escape is malformed or the result is no
// UTF-8.
std::optional<std::string> BBXPercentUnescape(const std::string& text);

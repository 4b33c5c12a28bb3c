#pragma once
// PulseUtil: the analytics agent's toolbox, class operations only: logging by level and exception
// display, the system version, device facts and identifiers, digests and text conversions, the opt-out
// store, debug counters, and the agent's storage helpers (its files folder, archives, backup marks).
//
// Threads: the system-version cache, the opt-out store and the counters are serialised by one lock of
// their own; everything else keeps no state and runs on any thread, except the screen and orientation
// helpers, which ask the user interface and belong on the main thread.

#include <array>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analytics/PulseFileStep.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/system/UIDevice.h"

class UIView;
class UIWindow;

class PulseUtil {
public:
    PulseUtil() = delete;

    // --- Logging ---
    // Level 0 prints nothing, 1 warnings (the default), 2 everything. A message of level L prints when the
    // level, read as an unsigned 32-bit number, is L or more: a negative level prints everything.
    static void setLogLevel(int32_t level);
    static int32_t logLevel();
    static bool shouldLog(int32_t level) { return uint32_t(logLevel()) >= uint32_t(level); }
    // Formats and logs only when the level prints (printf-style with %@, as NSLog).
    template <class... A>
    static void log(int32_t level, std::string_view format, const A&... args)
    {
        if (shouldLog(level)) NSLog(format, args...);
    }
    // The API key as logs show it: its first four characters and "…"; a key of four characters or fewer
    // is shown as "…" alone.
    static std::string maskedApiKey(std::string_view apiKey);

    // Whether caught exceptions are printed (off by default).
    static void setShowErrorInLogEnabled(bool enabled);
    static bool showErrorInLogEnabled();
    // Prints a caught exception or error at level 2 when error display is on; never raises.
    static void handleException(const NSException& exception);
    static void handleException(const NSError& error);
    static void handleException(std::string_view anythingElse);
    // For a catch (...) block: hands the exception being handled to the matching handleException.
    static void handleCurrentException();
    // Runs `body`; anything it throws goes to handleCurrentException and is not passed on.
    template <class F>
    static void guarded(F&& body)
    {
        try {
            body();
        } catch (...) {
            handleCurrentException();
        }
    }
    // Marks operations that must run on the agent's queue; checks nothing.
    static void assertThreadIsNotMain() {}

    // --- System version ---
    // The device's system version as a number: components i = 0, 1, 2 weigh 100^(2 - i), so "7.1.2" is
    // 70102 and "8.4" 80400; further components are ignored. Computed once.
    static int64_t getSystemVersionAsAnInteger();
    // The rule above for any version text.
    static int64_t systemVersionNumber(std::string_view version);

    // --- Device facts (neutral values when the machine cannot tell) ---
    static std::string devicePlatform();
    static bool isIPad();
    static bool isRetina();
    // Origin (0, 0); width the shorter, height the longer side of the main screen.
    static CGRect deviceScreenBounds();
    // deviceScreenBounds with 0.1 added to the height, sides swapped while the status bar lies in a
    // landscape orientation; with an orientation name, that name decides (case-insensitive).
    static CGRect screenBounds();
    static CGRect screenBounds(const std::optional<std::string>& orientation);
    // Level x 100, -100 when unknown; monitoring is switched on for the reading and back off after.
    static float getBatteryLevel();
    static int64_t getBatteryState();
    // Of the file system holding the documents folder; 0 (logged at level 2) when it cannot be read.
    static uint64_t getFreeDiskspace();
    static uint64_t getDiskSize();
    // Whole seconds since 1970; 0 (logged at level 2) when unknown.
    static int64_t lastBootTime();
    static std::string preferredLanguage();
    // NO in the background or inactive states (logged at level 2).
    static bool theAppIsActive();

    // --- Orientation helpers (the status bar's orientation, unless a name is given) ---
    static bool canvasInLandscapeRight();
    static bool canvasInLandscapeLeft();
    static bool canvasInPortraitUpsideDown();
    static bool canvasInLandscape();
    static bool canvasInLandscapeRight(const std::optional<std::string>& orientation);
    static bool canvasInLandscapeLeft(const std::optional<std::string>& orientation);
    static bool canvasInLandscape(const std::optional<std::string>& orientation);
    // "landscapeRight", "landscapeLeft", "portraitUpsideDown" or "portrait".
    static std::string getCanvasOrientation();
    // 1 "portrait", 2 "portraitUpsideDown", 3 "landscapeRight", 4 "landscapeLeft"; empty otherwise.
    static std::optional<std::string> getOrientationStrFromInterfaceOrientation(int64_t orientation);
    // YES when the view is in the key window, not hidden, and its centre lies inside that window.
    static bool viewIsVisible(const UIView* view);
    // Whether the key window is one of the system's alert windows; alerts here stand inside the
    // application's own window, so NO.
    static bool isKeyWindowAlertView();
    // YES when the bundle's "UISupportedInterfaceOrientations" hold a portrait orientation, or hold
    // nothing at all.
    static bool isPortaitOrientationSupportedForWindow(const UIWindow* window);

    // --- Identifiers ---
    static std::optional<std::string> getIdentifierForVendor();
    // No advertising identifier exists here: always empty.
    static std::optional<std::string> getPulseId();
    // Without an advertising framework tracking counts as allowed: YES.
    static bool isAdTrackingEnabled();
    // Only while the settings allow it: the hardware address of the interface "en0" as "AA:BB:..."; empty
    // when there is no such interface.
    static std::optional<std::string> MACString();
    // Empty from system version 7.0 on; before, the SHA-1 of MACString's bytes.
    static std::optional<Digest::SHA1Bytes> getMACUID();
    // A new UUID text (upper-case, 36 characters); with the prefix "ID".
    static std::string generateCFUUID();
    static std::string generateCFUUIDBasedUID();
    // Removes the retired keychain entry "PulseDataKey" (PulseKeychainEntries.cpp, like the opt-out store).
    static void cleanupStoredIdentifierForVendor();

    // --- Digests and conversions ---
    static Digest::SHA1Bytes hashData(std::span<const uint8_t> bytes);
    static std::string hashDataToHexString(const uint8_t* bytes, size_t length);
    // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes up to its first zero byte.
    static std::string md5String(std::string_view text);
    static uint32_t uint32FromNSUInteger(uint64_t value);
    static int32_t int32FromNSInteger(int64_t value);
    // The agent's 15-byte salt for digests that never leave the device, and the text form it takes
    // inside digested strings (30 lower-case hex digits).
    static const std::array<uint8_t, 15>& getFixedSalt();
    static std::string fixedSaltText();
    // The agent's stable 32-bit hash of a text (FNV-1a over its UTF-8 bytes); names the files of an
    // API key. The same in every process and build.
    static int32_t stringHash(std::string_view text);
    // UTF-8 percent-escaping that escapes everything but letters, digits and "-._~" (so each of
    // "!*'();:@&=+$,/?%#[]" too), and back.
    static std::string encodeToPercentEscapeString(std::string_view text);
    static std::string decodeFromPercentEscapeString(std::string_view text);
    // Splits "header?k=v&k2=v2": without "?" the header is the whole text and the answer empty; else the
    // map of each component's text before its first "=" to the text after it (a component without "="
    // maps to ""; later components win). header and query may be null.
    static std::optional<std::map<std::string, std::string>> createParamKeysDictFromUrlParams(
        std::string_view params, std::string* header, std::string* query);
    // The first place where `needle` occurs in `haystack` as (position, needle length); (0, 0) when
    // either is empty, the needle is longer, or it does not occur.
    static NSRange pulseRangeOfData(std::span<const uint8_t> needle, std::span<const uint8_t> haystack);
    // The CRC-32 (ISO-HDLC, reflected polynomial 0xEDB88320) of the bytes; 0 for none. The table is
    // built once.
    static uint32_t dataChecksum(std::span<const uint8_t> bytes);
    static const std::array<uint32_t, 256>& generateChecksumTable();

    // --- Opt-out store (keychain entry "PulseUserOptOut") ---
    // Defined in PulseKeychainEntries.cpp, above PulseKeychainWrapper (which archives through this toolbox).
    static void setPulseOptOut(bool optOut);
    static bool hasUserOptedOut();

    // --- Debug counters (only while the log level is 2 or more) ---
    static void incrementCounter(const std::string& name);
    static void decrementCounter(const std::string& name);
    static void incrementCounter(const std::string& name, const char* locationName);
    static void decrementCounter(const std::string& name, const char* locationName);
    static std::map<std::string, int64_t> allCounters();
    static void printCounters();

    // --- Storage ---
    // <Application Support>/PulseFiles, created when missing and marked for backup exclusion at every call.
    static std::string filePathDirectory();
    // <Library>/PulseFiles, where agents up to version 109 kept files; created when missing.
    static std::string oldFilePathDirectoryUptilAgentVersion109();
    // Marks the item to be left out of backups; false when the mark could not be set.
    static bool addSkipBackupAttributeToItemAtURL(const std::string& path);
    // Decodes the keyed archive in the file: null (or empty) for an empty path or a missing file. A file
    // that cannot be decoded, or whose root is not of the kind asked for, is deleted and reported through
    // handleException; the answer is then null (or empty).
    static std::shared_ptr<NSCoding> safeUnarchiveObjectWithFile(const std::string& path);
    template <class T>
    static std::shared_ptr<T> safeUnarchiveObjectOfClassWithFile(const std::string& path);
    // The same for an archive whose root is a property-list value (dictionary, array, text, number, date,
    // bytes).
    static std::optional<Value> safeUnarchivePropertyListWithFile(const std::string& path);
    // When a file is written: at once, or once at the end of the step (PulseFileStep) for the files
    // whose state from before the step stays sound on its own.
    enum class FileWrite { now, perStep };
    // Writes the keyed archive of the object (or value) to the file atomically: a process killed meanwhile
    // leaves the old file or the new one. False (nothing written) on failure. The agent's own files
    // (reports, indexes, caches) are not waited for until the disk has them: a power cut may cost them,
    // never the user's data. Reading, deleting and marking go through PulseFileStep too.
    [[nodiscard]] static bool archiveRootObjectToFile(const std::shared_ptr<NSCoding>& object, const std::string& path,
                                                      FileWrite when = FileWrite::now);
    [[nodiscard]] static bool archivePropertyListToFile(const Value& value, const std::string& path,
                                                        FileWrite when = FileWrite::now);
    // The keyed archive of a property-list value as bytes, and back (empty when it is no such archive).
    static std::optional<Value::Data> archivedDataWithPropertyList(const Value& value);
    static std::optional<Value> propertyListFromArchivedData(std::span<const uint8_t> data, NSError* error = nullptr);
};

template <class T>
std::shared_ptr<T> PulseUtil::safeUnarchiveObjectOfClassWithFile(const std::string& path)
{
    std::shared_ptr<NSCoding> object = safeUnarchiveObjectWithFile(path);
    if (!object) return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(object);
    if (!typed) {
        (void)PulseFileStep::remove(path);
        handleException(NSException(NSInvalidUnarchiveOperationException, "archive of an unexpected class: " + path));
    }
    return typed;
}

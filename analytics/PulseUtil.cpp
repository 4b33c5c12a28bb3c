/*
 * Collects the agent's static helpers: exception reporting gated by a shared flag, device and
 * screen facts, orientation tests, identifiers, hashing and checksum routines, URL-parameter
 * parsing, debug counters, and archiving of objects and property lists to files. A single lazily
 * built UtilState, guarded by one mutex, holds the error-logging flag, the cached system version
 * and the counters, and a reset registered with Environment clears all three. Archive writes go
 * through writeAgentFile, which picks PulseFileStep or an atomic replace. Archives that fail to
 * decode on reading are deleted and reported through handleException.
 */
#include "analytics/PulseUtil.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseLimits.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/DeviceFacts.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace fs = std::filesystem;

namespace {

// State kept by the toolbox; one lock serialises the version cache and the counters.
struct UtilState {
    // Every read and write of the other three fields takes this lock, including the reset hook.
    std::mutex mutex;
    bool showErrors = false;
    // Zero means not yet read; getSystemVersionAsAnInteger fills it on first use and the reset
    // sets it back to zero.
    int64_t systemVersion = 0;
    // Keyed by counter name, or by name plus a location suffix; an entry appears at its first add
    // and is removed only by the reset.
    std::map<std::string, int64_t> counters;
};

UtilState& state()
{
    // Built once on the first call and never freed, so the raw pointer captured by the reset
    // lambda stays valid for the life of the process; static initialisation makes the creation
    // happen once even across threads.
    static UtilState* made = [] {
        auto* s = new UtilState;
        // The reset runs under the same lock as the getters and setters, so it cannot interleave
        // with a half-done update.
        Environment::registerReset("PulseUtil", [s] {
            std::lock_guard lock(s->mutex);
            s->showErrors = false;
            s->systemVersion = 0;
            s->counters.clear();
        });
        return s;
    }();
    return *made;
}

// The salt's stored pieces: every second byte of each row is one of its bytes.
constexpr uint8_t kSaltTable[3][10] = {
    {0x5e, 0x11, 0xa3, 0x4c, 0x07, 0xd2, 0x9b, 0x38, 0xe4, 0x6f},
    {0x2d, 0x80, 0xc6, 0x1b, 0x73, 0xf5, 0x0a, 0x96, 0xb8, 0x42},
    {0x91, 0x3e, 0x6c, 0xd7, 0x25, 0x58, 0xfa, 0x03, 0x4f, 0xbd},
};

// Lengths must match, then each byte is lowered through unsigned char, which keeps std::tolower
// defined for bytes above 127; only single-byte case pairs are folded.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string exceptionUserInfo(const Value::Dictionary& userInfo) { return Value(userInfo).description(); }

const char* kRootKey = NSKeyedArchiveRootObjectKey;

// Deletes the file before reporting, so the next read does not meet the same bad archive; the
// result of the removal is ignored.
void discardUnreadable(const std::string& path, const NSException& exception)
{
    (void)PulseFileStep::remove(path);
    PulseUtil::handleException(exception);
}

// perStep hands the bytes to PulseFileStep::write; any other mode writes them in place through
// replaceFileAtomically.
bool writeAgentFile(const std::string& path, Value::Data bytes, PulseUtil::FileWrite when)
{
    if (when == PulseUtil::FileWrite::perStep) return PulseFileStep::write(path, std::move(bytes));
    return replaceFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace

// --- Logging ---

void PulseUtil::setLogLevel(int32_t level) { PulseLimits::setLogLevel(level); }

int32_t PulseUtil::logLevel() { return PulseLimits::logLevel(); }

// With kShown at 4, "abcdef12" becomes "abcd…"; a key of four characters or fewer shows only the
// ellipsis, so none of its characters are printed.
std::string PulseUtil::maskedApiKey(std::string_view apiKey)
{
    constexpr size_t kShown = 4;
    if (apiKey.size() <= kShown) return "…";
    return std::string(apiKey.substr(0, kShown)) + "…";
}

void PulseUtil::setShowErrorInLogEnabled(bool enabled)
{
    std::lock_guard lock(state().mutex);
    state().showErrors = enabled;
}

bool PulseUtil::showErrorInLogEnabled()
{
    std::lock_guard lock(state().mutex);
    return state().showErrors;
}

// All three overloads stay silent unless showErrorInLogEnabled is set, and log at level 2.
void PulseUtil::handleException(const NSException& exception)
{
    if (!showErrorInLogEnabled()) return;
    log(2, "Pulse: Caught Exception in Pulse Analytics Code");
    log(2, "Pulse: -----------------------------------------");
    log(2, "Pulse: Name:%@ Reason:%@", exception.name(), exception.reason());
    log(2, "Pulse: %@", exceptionUserInfo(exception.userInfo()));
}

void PulseUtil::handleException(const NSError& error)
{
    if (!showErrorInLogEnabled()) return;
    log(2, "Pulse: Caught Error in Pulse Analytics Code");
    log(2, "Pulse: -----------------------------------------");
    log(2, "Pulse: Code:%ld Domain:%@", error.code, error.domain);
    log(2, "Pulse: %@", exceptionUserInfo(error.userInfo));
}

void PulseUtil::handleException(std::string_view anythingElse)
{
    if (!showErrorInLogEnabled()) return;
    log(2, "Pulse: Caught Error in Pulse Analytics Code");
    log(2, "Pulse: %@", anythingElse);
}

// Must be called inside a catch block, because the bare throw rethrows the exception in flight;
// outside one it calls std::terminate. Handlers are tried in order, so NSException and NSError
// match before the std::exception and catch-all fallbacks.
void PulseUtil::handleCurrentException()
{
    try {
        throw;
    } catch (const NSException& exception) {
        handleException(exception);
    } catch (const NSError& error) {
        handleException(error);
    } catch (const std::exception& exception) {
        handleException(std::string_view(exception.what()));
    } catch (...) {
        handleException(std::string_view("unknown exception"));
    }
}

// --- System version ---

int64_t PulseUtil::systemVersionNumber(std::string_view version)
{
    // The first three dot-separated parts get weights 10000, 100 and 1: "7.1.2" gives 70000 + 100
    // + 2 = 70102, "8" gives 80000, and any fourth part is dropped.
    const std::vector<std::string> components = NSString::componentsSeparatedByString(version, ".");
    int64_t number = 0;
    int64_t weight = 10000;
    for (size_t i = 0; i < components.size() && i < 3; ++i, weight /= 100) {
        number += int64_t(NSString::intValue(components[i])) * weight;
    }
    return number;
}

int64_t PulseUtil::getSystemVersionAsAnInteger()
{
    std::lock_guard lock(state().mutex);
    // Reads the device version once; a result of 0 from an unparseable version is read again on
    // every call, since 0 marks the cache as empty.
    if (state().systemVersion == 0) state().systemVersion = systemVersionNumber(UIDevice::currentDevice()->systemVersion());
    return state().systemVersion;
}

// --- Device facts ---

std::string PulseUtil::devicePlatform() { return DeviceFacts::hardwareMachine(); }

bool PulseUtil::isIPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

bool PulseUtil::isRetina() { return UIScreen::mainScreen()->scale() == 2.0; }

CGRect PulseUtil::deviceScreenBounds()
{
    const CGSize size = UIScreen::mainScreen()->bounds().size;
    // The shorter side becomes the width and the longer side the height, so the rectangle is
    // portrait-shaped whatever the current rotation.
    return CGRectMake(0, 0, std::min(size.width, size.height), std::max(size.width, size.height));
}

CGRect PulseUtil::screenBounds() { return screenBounds(std::nullopt); }

CGRect PulseUtil::screenBounds(const std::optional<std::string>& orientation)
{
    const CGRect device = deviceScreenBounds();
    const double width = device.size.width;
    // Height gains 0.1 before any landscape swap, so in landscape the extra 0.1 ends up in the
    // width.
    const double height = device.size.height + 0.1;
    // With no orientation string, the live status-bar orientation decides; with a string, a
    // case-insensitive name match decides.
    if (canvasInLandscape(orientation)) return CGRectMake(0, 0, height, width);
    return CGRectMake(0, 0, width, height);
}

float PulseUtil::getBatteryLevel()
{
    auto device = UIDevice::currentDevice();
    // Battery readings need monitoring switched on; the earlier setting is restored afterwards, so
    // a caller that already had it enabled keeps it enabled.
    const bool wasMonitoring = device->isBatteryMonitoringEnabled();
    device->setBatteryMonitoringEnabled(true);
    // The device value is scaled by 100, so a reading of 0.42 is returned as 42.
    const float level = device->batteryLevel() * 100.0f;
    if (!wasMonitoring) device->setBatteryMonitoringEnabled(false);
    return level;
}

int64_t PulseUtil::getBatteryState()
{
    auto device = UIDevice::currentDevice();
    const bool wasMonitoring = device->isBatteryMonitoringEnabled();
    device->setBatteryMonitoringEnabled(true);
    const int64_t batteryState = device->batteryState();
    if (!wasMonitoring) device->setBatteryMonitoringEnabled(false);
    return batteryState;
}

namespace {

// Shared by the two disk queries, which both fall back to 0 when the documents directory's
// file-system figures cannot be read; errno is logged as it stands at that point.
std::optional<DeviceFacts::FileSystemSpace> documentsSpace()
{
    auto space = DeviceFacts::fileSystemSpace(NSDocumentsDirectory());
    if (!space) {
        PulseUtil::log(2, "Error Obtaining System Memory Info: Domain = %@, Code = %ld", NSPOSIXErrorDomain, int64_t(errno));
    }
    return space;
}

}  // namespace

uint64_t PulseUtil::getFreeDiskspace()
{
    auto space = documentsSpace();
    return space ? space->freeBytes : 0;
}

uint64_t PulseUtil::getDiskSize()
{
    auto space = documentsSpace();
    return space ? space->totalBytes : 0;
}

int64_t PulseUtil::lastBootTime()
{
    auto boot = DeviceFacts::bootTime();
    if (!boot) {
        log(2, "Failed to get last boot time");
        return 0;
    }
    return *boot;
}

// Tries the sources in order: the first non-empty preferred language, then a non-empty
// CFBundleDevelopmentRegion from the bundle, then the first AppleLanguages entry in user defaults
// if it is a string, and finally "en".
std::string PulseUtil::preferredLanguage()
{
    const std::vector<std::string> languages = NSLocale::preferredLanguages();
    if (!languages.empty() && !languages.front().empty()) return languages.front();
    if (auto region = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDevelopmentRegion")) {
        if (region->asString() && !region->asString()->empty()) return *region->asString();
    }
    if (auto apple = NSUserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages")) {
        if (!apple->empty() && apple->front().asString()) return *apple->front().asString();
    }
    return "en";
}

bool PulseUtil::theAppIsActive()
{
    const UIApplicationState applicationState = UIApplication::sharedApplication()->applicationState();
    // Background and inactive both count as not active; any other state counts as active.
    if (applicationState == UIApplicationStateBackground || applicationState == UIApplicationStateInactive) {
        log(2, "PulseSession: The App is not active");
        return false;
    }
    return true;
}

// --- Orientation helpers ---

namespace {

int64_t statusBarOrientation() { return UIApplication::sharedApplication()->statusBarOrientation(); }

}  // namespace

// Uses the same numbering as getOrientationStrFromInterfaceOrientation: 3 is landscapeRight, 4
// landscapeLeft and 2 portraitUpsideDown.
bool PulseUtil::canvasInLandscapeRight() { return statusBarOrientation() == 3; }
bool PulseUtil::canvasInLandscapeLeft() { return statusBarOrientation() == 4; }
bool PulseUtil::canvasInPortraitUpsideDown() { return statusBarOrientation() == 2; }
bool PulseUtil::canvasInLandscape() { return canvasInLandscapeRight() || canvasInLandscapeLeft(); }

bool PulseUtil::canvasInLandscapeRight(const std::optional<std::string>& orientation)
{
    // A given string takes priority over the live orientation; a string that matches neither name
    // reads as not landscape.
    return orientation ? equalsIgnoringCase(*orientation, "landscapeRight") : canvasInLandscapeRight();
}

bool PulseUtil::canvasInLandscapeLeft(const std::optional<std::string>& orientation)
{
    return orientation ? equalsIgnoringCase(*orientation, "landscapeLeft") : canvasInLandscapeLeft();
}

bool PulseUtil::canvasInLandscape(const std::optional<std::string>& orientation)
{
    return canvasInLandscapeRight(orientation) || canvasInLandscapeLeft(orientation);
}

// Checks in a fixed order and reports any status-bar value other than 2, 3 or 4 as "portrait".
std::string PulseUtil::getCanvasOrientation()
{
    if (canvasInLandscapeRight()) return "landscapeRight";
    if (canvasInLandscapeLeft()) return "landscapeLeft";
    if (canvasInPortraitUpsideDown()) return "portraitUpsideDown";
    return "portrait";
}

// Values outside 1 to 4 give nullopt instead of a default name.
std::optional<std::string> PulseUtil::getOrientationStrFromInterfaceOrientation(int64_t orientation)
{
    switch (orientation) {
    case 1: return "portrait";
    case 2: return "portraitUpsideDown";
    case 3: return "landscapeRight";
    case 4: return "landscapeLeft";
    default: return std::nullopt;
    }
}

// Visible means: not null, in the current key window, not hidden itself, and with the centre of
// its bounds, converted into the key window's coordinates, inside that window's bounds. Hidden
// ancestors and covering views are not examined.
bool PulseUtil::viewIsVisible(const UIView* view)
{
    if (!view) return false;
    const UIWindow* key = UIApplication::sharedApplication()->keyWindow();
    if (!key || view->window() != key || view->isHidden()) return false;
    const CGRect bounds = view->bounds();
    const CGPoint centre = view->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), key);
    return CGRectContainsPoint(key->bounds(), centre);
}

bool PulseUtil::isKeyWindowAlertView() { return false; }

// The window argument is ignored, and the answer comes from the bundle's
// UISupportedInterfaceOrientations. A missing, non-array or empty entry counts as supported;
// otherwise one of the two portrait names must appear.
bool PulseUtil::isPortaitOrientationSupportedForWindow(const UIWindow*)
{
    auto supported = NSBundle::mainBundle()->objectForInfoDictionaryKey("UISupportedInterfaceOrientations");
    if (!supported || !supported->asArray() || supported->asArray()->empty()) return true;
    for (const Value& orientation : *supported->asArray()) {
        const std::string* name = orientation.asString();
        if (name && (*name == "UIInterfaceOrientationPortrait" || *name == "UIInterfaceOrientationPortraitUpsideDown")) return true;
    }
    return false;
}

// --- Identifiers ---

std::optional<std::string> PulseUtil::getIdentifierForVendor()
{
    // An empty vendor id becomes nullopt, so callers have a single absence case to test.
    std::string identifier = UIDevice::currentDevice()->identifierForVendor();
    if (identifier.empty()) return std::nullopt;
    return identifier;
}

std::optional<std::string> PulseUtil::getPulseId() { return std::nullopt; }

bool PulseUtil::isAdTrackingEnabled() { return true; }

// Gives nullopt unless the storage flag enables it or the interface list cannot be read. Otherwise
// it takes the first en0 packet-family Ethernet entry and formats up to six hardware bytes as
// two-digit uppercase hex joined by colons.
std::optional<std::string> PulseUtil::MACString()
{
    if (!PulseGlobalVariableStorage::sharedInstance()->macAddressEnabled()) return std::nullopt;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> address;
    // The loop stops at the first match; freeifaddrs runs on every path once getifaddrs has
    // succeeded.
    for (ifaddrs* entry = list; entry && !address; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || std::strcmp(entry->ifa_name, "en0") != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER) continue;
        std::vector<std::string> bytes;
        for (int i = 0; i < std::min<int>(link->sll_halen, 6); ++i) bytes.push_back(NSString::format("%02X", link->sll_addr[i]));
        address = NSString::componentsJoinedByString(bytes, ":");
    }
    ::freeifaddrs(list);
    return address;
}

std::optional<Digest::SHA1Bytes> PulseUtil::getMACUID()
{
    // With systemVersionNumber's weights, any version of 7.0 or later (70000 and up) returns
    // nullopt before the interfaces are read.
    if (getSystemVersionAsAnInteger() > 69999) return std::nullopt;
    auto mac = MACString();
    if (!mac) return std::nullopt;
    return Digest::sha1(*mac);
}

std::string PulseUtil::generateCFUUID() { return NSUUID::UUID().UUIDString(); }

std::string PulseUtil::generateCFUUIDBasedUID() { return "ID" + generateCFUUID(); }

// --- Digests and conversions ---

Digest::SHA1Bytes PulseUtil::hashData(std::span<const uint8_t> bytes)
{
    // Input longer than the uint32 maximum is hashed only up to that length, so the digest covers
    // just a prefix.
    const size_t length = std::min<size_t>(bytes.size(), std::numeric_limits<uint32_t>::max());
    return Digest::sha1(std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
}

std::string PulseUtil::hashDataToHexString(const uint8_t* bytes, size_t length) { return Digest::hexString(bytes, length); }

std::string PulseUtil::md5String(std::string_view text)
{
    // Hashing stops at the first NUL byte, so "ab\0cd" hashes the same as "ab".
    const size_t zero = text.find('\0');
    return Digest::md5Hex(zero == std::string_view::npos ? text : text.substr(0, zero));
}

uint32_t PulseUtil::uint32FromNSUInteger(uint64_t value)
{
    // Saturates instead of wrapping: 5,000,000,000 becomes 4,294,967,295.
    return uint32_t(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

int32_t PulseUtil::int32FromNSInteger(int64_t value)
{
    // Clamps into the int32 range: -3,000,000,000 becomes -2,147,483,648.
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const std::array<uint8_t, 15>& PulseUtil::getFixedSalt()
{
    // Built once: piece p fills salt bytes p*5 to p*5+4 from entries 0, 2, 4, 6 and 8 of row p, so
    // the odd-indexed table entries are never read.
    static const std::array<uint8_t, 15> salt = [] {
        std::array<uint8_t, 15> joined{};
        for (size_t piece = 0; piece < 3; ++piece) {
            for (size_t i = 0; i < 5; ++i) joined[piece * 5 + i] = kSaltTable[piece][i * 2];
        }
        return joined;
    }();
    return salt;
}

std::string PulseUtil::fixedSaltText()
{
    const auto& salt = getFixedSalt();
    // Hex text of the same 15 bytes that getFixedSalt returns.
    return Digest::hexString(salt.data(), salt.size());
}

int32_t PulseUtil::stringHash(std::string_view text)
{
    // A key that is not there numbers its files 0.
    if (text.empty()) return 0;
    // Each byte is XORed in and the 32-bit value is then multiplied, wrapping modulo 2^32 as
    // unsigned arithmetic does; the final cast can give a negative int32.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return int32_t(hash);
}

std::string PulseUtil::encodeToPercentEscapeString(std::string_view text) { return NSString::percentEncode(text); }

std::string PulseUtil::decodeFromPercentEscapeString(std::string_view text) { return NSString::percentDecode(text); }

std::optional<std::map<std::string, std::string>> PulseUtil::createParamKeysDictFromUrlParams(std::string_view params,
                                                                                            std::string* header,
                                                                                            std::string* query)
{
    // Without a '?', the whole text is the header and no map is returned. For "p?a=1&b&a=2" the
    // header is "p", the query is "a=1&b&a=2", and the map is {a:"2", b:""}, because a later
    // duplicate key overwrites an earlier one.
    const size_t mark = params.find('?');
    if (mark == std::string_view::npos) {
        if (header) *header = std::string(params);
        return std::nullopt;
    }
    if (header) *header = std::string(params.substr(0, mark));
    const std::string_view rest = params.substr(mark + 1);
    if (query) *query = std::string(rest);
    std::map<std::string, std::string> keys;
    for (const std::string& component : NSString::componentsSeparatedByString(rest, "&")) {
        const size_t equals = component.find('=');
        // A part without '=' maps to an empty value; the split is at the first '=', so "x=1=2"
        // maps x to "1=2".
        if (equals == std::string::npos) keys[component] = "";
        else keys[component.substr(0, equals)] = component.substr(equals + 1);
    }
    return keys;
}

NSRange PulseUtil::pulseRangeOfData(std::span<const uint8_t> needle, std::span<const uint8_t> haystack)
{
    // Empty inputs, a needle longer than the haystack, and no match all return location 0 with
    // length 0, so a zero length, not the location, signals "not found".
    if (needle.empty() || haystack.empty() || needle.size() > haystack.size()) return NSMakeRange(0, 0);
    auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    if (found == haystack.end()) return NSMakeRange(0, 0);
    return NSMakeRange(uint64_t(found - haystack.begin()), needle.size());
}

const std::array<uint32_t, 256>& PulseUtil::generateChecksumTable()
{
    // Built once: each of the 256 entries is its index shifted right eight times, XORing in the
    // constant whenever a set bit falls out.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int round = 0; round < 8; ++round) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            entries[i] = value;
        }
        return entries;
    }();
    return table;
}

uint32_t PulseUtil::dataChecksum(std::span<const uint8_t> bytes)
{
    // The register starts at all ones, each byte picks a table entry by the low 8 bits of its XOR
    // with the register, and the result is inverted; the early return matches what the loop would
    // give, since ~0xFFFFFFFF is 0.
    if (bytes.empty()) return 0;
    const std::array<uint32_t, 256>& table = generateChecksumTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// --- Debug counters ---

namespace {

void addToCounter(const std::string& name, int64_t delta)
{
    // Counting is skipped unless shouldLog(2) holds, so the counters stay empty at quieter log
    // levels.
    if (!PulseUtil::shouldLog(2)) return;
    std::lock_guard lock(state().mutex);
    state().counters[name] += delta;
}

std::string locatedName(const std::string& name, const char* locationName)
{
    // A null location gives an empty suffix: name "x" becomes "x_location_".
    return NSString::format("%@_location_%s", name, locationName ? locationName : "");
}

}  // namespace

void PulseUtil::incrementCounter(const std::string& name) { addToCounter(name, 1); }
void PulseUtil::decrementCounter(const std::string& name) { addToCounter(name, -1); }
void PulseUtil::incrementCounter(const std::string& name, const char* locationName) { addToCounter(locatedName(name, locationName), 1); }
void PulseUtil::decrementCounter(const std::string& name, const char* locationName) { addToCounter(locatedName(name, locationName), -1); }

// Returns a copy taken under the lock, so printCounters can log without holding it.
std::map<std::string, int64_t> PulseUtil::allCounters()
{
    std::lock_guard lock(state().mutex);
    return state().counters;
}

void PulseUtil::printCounters()
{
    log(2, "=========== Printing All Counters [name, value] ===========");
    for (const auto& [name, value] : allCounters()) log(2, "[%-100s=> %5d]", name, value);
    log(2, "===========================================================");
}

// --- Storage ---

std::string PulseUtil::filePathDirectory()
{
    // Creates Application Support/PulseFiles if needed, ignoring creation errors, and marks it
    // excluded from backup on every call; with no search root the path is "/PulseFiles".
    const std::vector<std::string> roots = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true);
    const std::string directory = NSString::format("%@/PulseFiles", roots.empty() ? std::string() : roots.front());
    std::error_code ec;
    fs::create_directories(directory, ec);
    (void)addSkipBackupAttributeToItemAtURL(directory);
    return directory;
}

std::string PulseUtil::oldFilePathDirectoryUptilAgentVersion109()
{
    // Same layout under the Library directory, also created if missing but not marked for backup
    // exclusion.
    const std::vector<std::string> roots = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true);
    const std::string directory = NSString::format("%@/PulseFiles", roots.empty() ? std::string() : roots.front());
    std::error_code ec;
    fs::create_directories(directory, ec);
    return directory;
}

bool PulseUtil::addSkipBackupAttributeToItemAtURL(const std::string& path) { return PulseFileStep::excludeFromBackup(path); }

// An empty path or a failed PulseFileStep::read gives nullptr and leaves the file alone; only data
// that fails to unarchive gets the file removed and reported.
std::shared_ptr<NSCoding> PulseUtil::safeUnarchiveObjectWithFile(const std::string& path)
{
    if (path.empty()) return nullptr;
    auto data = PulseFileStep::read(path);
    if (!data) return nullptr;
    NSError error;
    std::shared_ptr<NSCoding> object = NSKeyedUnarchiver::unarchiveObjectWithData(*data, &error);
    if (!object) {
        discardUnreadable(path, NSException(NSInvalidUnarchiveOperationException,
                                            NSString::format("%@: %@", path, error.localizedDescription())));
    }
    return object;
}

std::optional<Value> PulseUtil::safeUnarchivePropertyListWithFile(const std::string& path)
{
    if (path.empty()) return std::nullopt;
    auto data = PulseFileStep::read(path);
    if (!data) return std::nullopt;
    NSError error;
    auto value = propertyListFromArchivedData(*data, &error);
    if (!value) {
        discardUnreadable(path, NSException(NSInvalidUnarchiveOperationException,
                                            NSString::format("%@: %@", path, error.localizedDescription())));
    }
    return value;
}

bool PulseUtil::archiveRootObjectToFile(const std::shared_ptr<NSCoding>& object, const std::string& path, FileWrite when)
{
    // Archiving exceptions are reported and turned into false; a null archive result also gives
    // false without writing anything.
    try {
        auto data = NSKeyedArchiver::archivedDataWithRootObject(object);
        return data && writeAgentFile(path, std::move(*data), when);
    } catch (const NSException& exception) {
        handleException(exception);
        return false;
    }
}

bool PulseUtil::archivePropertyListToFile(const Value& value, const std::string& path, FileWrite when)
{
    // Fails if either encoding or writing fails; encoding errors are already reported inside
    // archivedDataWithPropertyList.
    auto data = archivedDataWithPropertyList(value);
    return data && writeAgentFile(path, std::move(*data), when);
}

std::optional<Value::Data> PulseUtil::archivedDataWithPropertyList(const Value& value)
{
    try {
        NSKeyedArchiver archiver;
        // Stores the value under the archive root key, the same key propertyListFromArchivedData
        // reads back.
        archiver.encodePropertyList(value, kRootKey);
        return archiver.encodedData();
    } catch (const NSException& exception) {
        handleException(exception);
        return std::nullopt;
    }
}

std::optional<Value> PulseUtil::propertyListFromArchivedData(std::span<const uint8_t> data, NSError* error)
{
    // When the unarchiver cannot be created, error is left for forReadingFromData to fill; the two
    // later failures set it here.
    auto unarchiver = NSKeyedUnarchiver::forReadingFromData(data, error);
    if (!unarchiver) return std::nullopt;
    try {
        Value value = unarchiver->decodePropertyListForKey(kRootKey);
        // A null value under the root key is reported as not found rather than returned, so
        // callers can treat nullopt as a failure with error set.
        if (value.isNull()) {
            setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderValueNotFoundError,
                                                     {{NSLocalizedDescriptionKey, "the archive holds no value"}}));
            return std::nullopt;
        }
        return value;
    } catch (const NSException& exception) {
        setError(error, NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                                 {{NSLocalizedDescriptionKey, exception.reason()}}));
        return std::nullopt;
    }
}

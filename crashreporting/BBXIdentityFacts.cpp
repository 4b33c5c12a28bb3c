/*
 * Gathers host, process and executable facts into a BBXContext, copying each text into the context
 * through the BBXContextCopy helpers. The host part reads system values, the locale, the device
 * and the bundle, and runs a jailbreak test built from configured marker paths, one information
 * property list key and LD_PRELOAD. The font token comes from walking the bundle font file's table
 * directory. BBXProcessNamesInit reads the pids that BBXProcessInfoInit stores, and
 * BBXHostInfoInit reads host.identityMask, which must already be set.
 */
#include "crashreporting/BBXIdentityFacts.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXContextStrings.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXMachO.h"
#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"
#include "crashreporting/BBXCrashHandler/BBXUTF8.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/kernel/LoadedImages.h"
#include "platform/kernel/MachCPU.h"
#include "platform/kernel/ProcessFacts.h"
#include "platform/kernel/SystemValues.h"
#include "platform/system/UIDevice.h"

namespace {

// The bundle-relative folder of the application's fonts.
constexpr const char* kFontFolder = "fonts";

// Reads four bytes most significant first: 00 00 01 02 gives 258.
uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t bigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool fileExists(const std::string& path)
{
    struct stat info{};
    // An empty path is rejected before stat is called; any stat failure, not only a missing file,
    // counts as absent.
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// The configured jailbreak marker paths (at most two; none by default).
std::vector<std::string> jailbreakMarkerPaths()
{
    std::vector<std::string> paths;
    const std::optional<Value> configured = NSBundle::mainBundle()->objectForInfoDictionaryKey("BlackboxJailbreakMarkerPaths");
    if (const Value::Array* list = configured ? configured->asArray() : nullptr) {
        for (const Value& entry : *list) {
            // Entries that are not text are skipped and do not use up one of the two slots.
            if (const std::string* path = entry.asString(); path && paths.size() < 2) paths.push_back(*path);
        }
    }
    return paths;
}

int32_t processorCount()
{
    int32_t count = 0;
    size_t size = sizeof count;
    // A failed query gives 0 processors rather than an error.
    return Kernel::sysctlbyname("hw.ncpu", &count, &size, nullptr, 0) == 0 ? count : 0;
}

}  // namespace

std::optional<std::string> BBXFontTokenFromFontData(std::string_view font)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(font.data());
    const size_t size = font.size();
    // The first twelve bytes are the font header; the table count is its big-endian 16-bit word at
    // offset 4.
    if (size < 12) return std::nullopt;
    const uint16_t tables = bigEndian16(bytes + 4);
    for (size_t i = 0; i < tables; ++i) {
        // Directory records are 16 bytes each after the header: tag, checksum, offset, length.
        // With 2 tables the second record spans bytes 28 to 43, so a 40-byte file stops here with
        // no token.
        const size_t entry = 12 + i * 16;
        if (entry + 16 > size) return std::nullopt;
        if (memcmp(bytes + entry, "CRSH", 4) != 0) continue;
        const uint64_t offset = bigEndian32(bytes + entry + 8);
        const uint64_t length = bigEndian32(bytes + entry + 12);
        // Offset and length are widened to 64 bits so the bounds tests cannot wrap; a table
        // shorter than 8 bytes cannot hold the version word and the token length.
        if (offset > size || length > size - offset || length < 8) return std::nullopt;
        const uint8_t* table = bytes + offset;
        const uint64_t tokenLength = bigEndian32(table + 4);
        // The first CRSH record decides the answer: a wrong version or a token running past the
        // table returns empty without searching for another CRSH record.
        if (bigEndian32(table) != 1 || tokenLength > length - 8) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(table + 8), tokenLength);
    }
    return std::nullopt;
}

std::optional<std::string> BBXBundleFontToken()
{
    for (const char* type : {"ttf", "otf"}) {
        // The .ttf file is tried first; when it exists its result is final, even an empty one, and
        // .otf is not read.
        const std::string path = NSBundle::mainBundle()->pathForResource("Blackbox", type, kFontFolder);
        if (path.empty()) continue;
        std::ifstream file(path, std::ios::binary);
        // A file that cannot be opened reads as no bytes, which the parser rejects as shorter than
        // 12.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return BBXFontTokenFromFontData(bytes);
    }
    return std::nullopt;
}

bool BBXProcessIsBeingDebugged()
{
    const std::optional<Kernel::ProcessFacts> facts = Kernel::processFacts(getpid());
    if (!facts) {
        BBXSafeLog("sysctl failed while trying to get kinfo_proc\n");
        return false;
    }
    return facts->traced;
}

bool BBXHostIsJailbroken(const std::function<bool()>& debuggerAttached)
{
    const std::vector<std::string> markers = jailbreakMarkerPaths();
    // The cheap checks come first: the first marker path, the property list key and the second
    // marker path are all tested before the debugger lookup, which short-circuiting runs only when
    // LD_PRELOAD is set.
    if (!markers.empty() && fileExists(markers[0])) return true;
    if (NSBundle::mainBundle()->objectForInfoDictionaryKey("SignerIdentity")) return true;
    if (markers.size() > 1 && fileExists(markers[1])) return true;
    return getenv("LD_PRELOAD") != nullptr && !debuggerAttached();
}

void BBXHostInfoInit(BBXContext* context)
{
    BBXHostInfo& host = context->host;
    host.machine = BBXSysctlStringCopy("hw.machine");
    host.model = BBXSysctlStringCopy("hw.model");
    host.osBuild = BBXSysctlStringCopy("kern.osversion");
    host.locale = BBXContextCopyNSString(NSLocale::currentLocale().localeIdentifier());
    host.osVersion = BBXContextCopyNSString(UIDevice::currentDevice()->systemVersion());
    host.processorCount = static_cast<uint32_t>(processorCount());
    host.vendorInternal = 0;
    // The debugger test is passed uncalled, so the kernel lookup happens only if the jailbreak
    // test reaches its last step.
    host.jailbroken = BBXHostIsJailbroken(BBXProcessIsBeingDebugged) ? 1 : 0;
    host.platform = BBXContextCopyString("iOS");
    host.platformCode = 1;
    const std::string documents = NSDocumentsDirectory();
    // Without a documents folder the field stays null rather than holding an empty copy.
    host.documentsPath = documents.empty() ? nullptr : BBXContextCopyNSString(documents);
    host.installIdentifier = BBXContextCopyNSString(BBXInstallUUID());
    // identityMask is read here, not set: its 1 bit together with the beta distribution setting
    // gates the font token, and its 4 bit gates the vendor identifier.
    if ((host.identityMask & 1) != 0 && BBXBetaDistributionEnabled()) {
        // The device identifier is asked of a device that answers "uniqueIdentifier"; the device here
        // does not, so there is none.
        if (std::optional<std::string> token = BBXBundleFontToken()) host.fontToken = BBXContextCopyNSString(*token);
    }
    if ((host.identityMask & 4) != 0) host.vendorIdentifier = BBXContextCopyNSString(UIDevice::currentDevice()->identifierForVendor());
}

void BBXProcessInfoInit(BBXContext* context)
{
    BBXProcessInfo& process = context->process;
    process.pid = static_cast<int32_t>(getpid());
    process.parentPid = static_cast<int32_t>(getppid());
    process.insertLibrariesPresent = getenv("LD_PRELOAD") != nullptr ? 1 : 0;
}

void BBXProcessNamesInit(BBXContext* context)
{
    BBXProcessInfo& process = context->process;
    // Looks up the identifiers stored by BBXProcessInfoInit, so that function must run first.
    const std::optional<Kernel::ProcessFacts> self = Kernel::processFacts(process.pid);
    const std::optional<Kernel::ProcessFacts> parent = Kernel::processFacts(process.parentPid);
    process.name = BBXContextCopyNSString(self ? self->name : "unknown");
    process.parentName = BBXContextCopyNSString(parent ? parent->name : "unknown");
    // The traced flag comes from the facts already fetched; only when that lookup failed is the
    // kernel asked again, with its own logging.
    process.debuggerAttached = self ? self->traced : BBXProcessIsBeingDebugged();
}

void BBXExecutableInfoInit(BBXContext* context)
{
    BBXExecutableInfo& executable = context->executable;
    // A program here is never encrypted and has no version-minimum command.
    executable.encrypted = 0;
    // Both version texts come from BBXMachOVersionString with 0, since no version-minimum command
    // is read.
    executable.builtSDKVersion = BBXContextCopyNSString(BBXMachOVersionString(0));
    executable.minimumOSVersion = BBXContextCopyNSString(BBXMachOVersionString(0));
    executable.bundleIdentifier = BBXContextCopyNSString(BBXApplicationBundleIdentifier());
    executable.version = BBXContextCopyNSString(BBXApplicationBundleVersion());
    executable.displayVersion = BBXContextCopyNSString(BBXApplicationShortBundleVersion());
    executable.name = BBXContextCopyNSString(BBXApplicationName());
}

void BBXExecutableImageInit(BBXContext* context)
{
    BBXExecutableInfo& executable = context->executable;
    if (std::optional<Kernel::LoadedImage> program = Kernel::LoadedImages::mainProgram()) {
        const std::string& path = program->path;
        // A path that is not valid UTF-8 is replaced by a fixed marker text instead of being
        // copied.
        executable.path = BBXContextCopyNSString(BBXIsValidUTF8(path.data(), path.size()) ? path : std::string("(path invalid)"));
        executable.loadAddress = program->facts.headerAddress;
        executable.textSize = program->facts.textSize;
        if (program->facts.hasBuildId) {
            memcpy(executable.uuidBytes, program->facts.buildId, sizeof executable.uuidBytes);
            // uuid points into the context's own uuidBytes, so it lives as long as the context;
            // without a build id it is left as it was.
            executable.uuid = executable.uuidBytes;
        }
        // A cpuType of 0 counts as unknown, and the native type and subtype then replace both
        // values as a pair.
        const bool known = program->facts.cpuType != 0;
        executable.architecture = BBXContextCopyString(BBXArchitectureName(known ? program->facts.cpuType : Kernel::kMachCPUTypeNative,
                                                                           known ? program->facts.cpuSubtype : Kernel::kMachCPUSubtypeNative));
        // The slices are read from the path as copied into the context, after any replacement
        // above.
        const BBXSliceLists slices = BBXExecutableFileSlices(executable.path);
        executable.sliceArchitectures = BBXContextCopyNSString(slices.architectures);
        executable.sliceUUIDs = BBXContextCopyNSString(slices.uuids);
    } else {
        // Without a main program only the architecture is filled, with the native type; path, load
        // address, text size and UUID stay as they were.
        executable.architecture = BBXContextCopyString(BBXArchitectureName(Kernel::kMachCPUTypeNative, Kernel::kMachCPUSubtypeNative));
    }
}

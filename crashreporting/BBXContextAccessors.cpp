/*
 * Answers the kit's questions about the crash context: host strings, the device-state bits,
 * executable slices, SDK versions, the delivery mechanism and the store item identifier. Each
 * reader first checks BBXContextIsInitialized and falls back to an empty value. Readers of the
 * facts block queued at set-up also wait for it through BBXContextWaitForFacts. The item
 * identifier is looked up once and cached in the context state through synchronous runs on the
 * context queue, and the alternate slices are cached in a function-local static.
 */
#include "crashreporting/BBXContextAccessors.h"

#include <mutex>

#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXMachO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/kernel/LoadedImages.h"
#include "platform/ui/UIApplication.h"

namespace {

const BBXContext* readyContext() { return BBXContextIsInitialized() ? BBXContextGet() : nullptr; }

// The context once the facts set-up leaves to the context queue are in (or it gave up waiting for them).
const BBXContext* contextWithAllFacts()
{
    const BBXContext* context = readyContext();
    // The wait's result is ignored: after a timeout, the facts that are in by then are read.
    if (context) (void)BBXContextWaitForFacts();
    return context;
}

std::string withoutQuotesAndBackslashes(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\\' || c == '"'; });
    return text;
}

std::optional<BBXClientDelegate::Slices> slicesFromLists(const std::string& architectures, const std::string& uuids)
{
    const std::vector<std::string> names = NSString::componentsSeparatedByString(architectures, ":");
    const std::vector<std::string> values = NSString::componentsSeparatedByString(uuids, ":");
    // For example, "arm64:armv7" with "A:B" gives {arm64: A, armv7: B}, while "arm64:armv7" with
    // "A" gives no map.
    if (names.size() != values.size()) return std::nullopt;
    BBXClientDelegate::Slices slices;
    for (size_t i = 0; i < names.size(); ++i) slices[names[i]] = values[i];
    return slices;
}

// The number an entry holds as an unsigned value; empty when it is no number.
std::optional<uint64_t> itemNumber(const std::optional<Value>& value)
{
    // Booleans are excluded so that a true/false entry does not read as 1 or 0. A negative number
    // wraps to a large unsigned value.
    if (!value || !value->isNumber() || value->isBool()) return std::nullopt;
    return static_cast<uint64_t>(value->longLongValue());
}

}  // namespace

std::optional<std::string> BBXHostOSVersionString()
{
    const BBXContext* context = readyContext();
    if (context == nullptr) return std::nullopt;
    return withoutQuotesAndBackslashes(NSString::format("%s/%s", context->host.osVersion, context->host.osBuild));
}

std::optional<std::string> BBXHostModelString()
{
    const BBXContext* context = readyContext();
    if (context == nullptr) return std::nullopt;
    return withoutQuotesAndBackslashes(NSString::format("%s", context->host.machine));
}

uint32_t BBXDeviceState()
{
    const BBXContext* context = contextWithAllFacts();
    if (context == nullptr) return 0;
    uint32_t state = 0;
    // For example, jailbroken with a debugger attached gives 2|4 = 6.
    if (context->host.jailbroken) state |= 2;
    if (context->process.debuggerAttached) state |= 4;
    if (context->process.insertLibrariesPresent) state |= 32;
    return state;
}

std::optional<BBXClientDelegate::Slices> BBXExecutableSlices()
{
    const BBXContext* context = contextWithAllFacts();
    if (context == nullptr || context->executable.sliceArchitectures == nullptr || context->executable.sliceUUIDs == nullptr) return std::nullopt;
    return slicesFromLists(context->executable.sliceArchitectures, context->executable.sliceUUIDs);
}

std::optional<BBXClientDelegate::Slices> BBXAlternateExecutableSlices()
{
    static std::once_flag once;
    static std::optional<BBXClientDelegate::Slices> slices;
    // Runs once per process, so an empty result is also kept and never retried.
    std::call_once(once, [] {
        std::vector<Kernel::LoadedImage> images = Kernel::LoadedImages::images();
        if (images.empty()) {
            // Refreshes the loaded-image list once if it is still empty, then reads it again.
            Kernel::LoadedImages::refresh();
            images = Kernel::LoadedImages::images();
        }
        if (images.empty()) return;
        // The first listed image is taken as the main program's file.
        const BBXSliceLists lists = BBXExecutableFileSlices(images.front().path.c_str());
        slices = slicesFromLists(lists.architectures, lists.uuids);
    });
    return slices;
}

std::string BBXMinimumSDKVersion()
{
    const BBXContext* context = readyContext();
    return context && context->executable.minimumOSVersion ? context->executable.minimumOSVersion : "0.0.0";
}

std::string BBXBuiltSDKVersion()
{
    const BBXContext* context = readyContext();
    return context && context->executable.builtSDKVersion ? context->executable.builtSDKVersion : "0.0.0";
}

int32_t BBXDeliveryMechanism()
{
    const BBXContext* context = readyContext();
    if (context == nullptr) return 0;
    // Encryption is checked first, so an encrypted executable answers 4 even when it is signed for
    // distribution.
    if (context->executable.encrypted) return 4;
    return BBXSignedForDistribution() ? 3 : 1;
}

// A delivery mechanism of 4 means the executable is encrypted, so this reads as "not encrypted".
bool BBXBetaDistributionEnabled() { return !BBXIsAppExtension() && BBXSignedForDistribution() && BBXDeliveryMechanism() != 4; }

std::shared_ptr<UIApplication> BBXSharedApplication() { return BBXIsAppExtension() ? nullptr : UIApplication::sharedApplication(); }

uint64_t BBXConversionItemIdentifier()
{
    BBXContextState* state = BBXContextStateGet();
    if (state == nullptr || !BBXContextIsInitialized()) return 0;
    uint64_t cached = 0;
    bool known = false;
    // A synchronous run on the context queue, so this must not be called from that queue.
    BBXContextStateUpdate([&](BBXContextState& s) {
        known = s.hasConversionItemIdentifier != 0;
        cached = s.conversionItemIdentifier;
    });
    // `known` separates a cached 0 ("none found") from "not looked up yet".
    if (known) return cached;

    std::optional<uint64_t> item;
    // The plist is looked for in the directory that contains the bundle, not inside it.
    const auto metadataPath = NSBundle::mainBundle()->bundlePath().parent_path() / "iTunesMetadata.plist";
    if (std::optional<Value> metadata = PropertyList::fromFile(metadataPath)) {
        NSLog("[CT] iTunesMetadata loaded.");
        const Value* itemId = metadata->get("itemId");
        // A missing or non-numeric "itemId" gives no item. The information property list is not
        // tried in that case.
        item = itemId ? itemNumber(*itemId) : std::nullopt;
        if (item) NSLog("[CT] itemId %@.", *itemId);
    } else {
        NSLog("[CT] Checking value of %@.", "BlackboxConversionId");
        item = itemNumber(NSBundle::mainBundle()->objectForInfoDictionaryKey("BlackboxConversionId"));
    }
    // Looked up once: neither file changes while the process runs, so "none" is kept as well (each
    // look-up logs, and the facts are read for every event).
    BBXContextStateUpdate([&](BBXContextState& s) {
        // Stores 0 with the flag set, so a miss is remembered too.
        s.conversionItemIdentifier = item.value_or(0);
        s.hasConversionItemIdentifier = 1;
    });
    return item.value_or(0);
}

bool BBXConversionTrackingEnabled()
{
    const BBXContext* context = readyContext();
    return context != nullptr && context->conversionTrackingEnabled != 0;
}

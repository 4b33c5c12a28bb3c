#pragma once
// What the kit, its API clients and the report pipeline read of the crash context once it is set up. Every
// accessor answers its empty value (empty, 0, "0.0.0") while BBXContextIsInitialized() is false; the two
// that read the facts set-up leaves to the context queue (the device state and the slices) wait for them
// (BBXContextWaitForFacts). Any thread but the context queue (BBXConversionItemIdentifier writes its
// cache there, waiting).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "crashreporting/BBXClientDelegate.h"

class UIApplication;

// "<OS version>/<OS build>" with every backslash and double quote removed.
std::optional<std::string> BBXHostOSVersionString();
// The machine ("hw.machine") with backslashes and double quotes removed.
std::optional<std::string> BBXHostModelString();
// Bit flags: 2 jailbroken, 4 debugger attached, 32 libraries inserted (LD_PRELOAD).
uint32_t BBXDeviceState();
// Architecture name -> slice UUID from the context's two lists; empty when either is missing or their
// counts differ.
std::optional<BBXClientDelegate::Slices> BBXExecutableSlices();
// The same read once, outside the context, from the main program's file (available without a context).
std::optional<BBXClientDelegate::Slices> BBXAlternateExecutableSlices();
std::string BBXMinimumSDKVersion();
std::string BBXBuiltSDKVersion();
// 0 not ready, 4 executable encrypted, 3 signed for distribution, 1 otherwise.
int32_t BBXDeliveryMechanism();
// Not an application extension, signed for distribution, and not delivered encrypted.
bool BBXBetaDistributionEnabled();
// The application object; null inside an application extension.
std::shared_ptr<UIApplication> BBXSharedApplication();
// The store item identifier, cached in the context on first use: "itemId" of "iTunesMetadata.plist"
// beside the application bundle, else "BlackboxConversionId" of the information property list; 0 when
// neither gives one or without a context.
uint64_t BBXConversionItemIdentifier();
// Ready and conversion tracking switched on at set-up.
bool BBXConversionTrackingEnabled();

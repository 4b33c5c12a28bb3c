#pragma once
// The identity facts of the agent that need no crash context: the install identifier, the application's
// bundle identifier as the agent writes it, the compact form of identifiers, and the settings endpoint
// override. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The standard defaults key of the install identifier.
inline constexpr const char* kBBXInstallUUIDDefaultsKey = "com.blackbox.sdk.install-uuid";

// The install identifier kept in the standard user defaults. When there is none, a new UUID text is made,
// stored and synchronized, and BBXInstallUUIDWasCreated() answers true for the rest of the process.
std::string BBXInstallUUID();
// Whether this process made the install identifier (the first launch after installation). Reset by
// Environment::resetAll().
bool BBXInstallUUIDWasCreated();

// The main bundle's identifier with every "/" replaced by "_" (empty when the bundle has none).
std::string BBXApplicationBundleIdentifier();

// The main bundle's values as the agent records them, computed afresh: CFBundleVersion ("0" when empty),
// CFBundleShortVersionString ("0.0" when empty), and the name (CFBundleDisplayName, else CFBundleName, else
// the version).
std::string BBXApplicationBundleVersion();
std::string BBXApplicationShortBundleVersion();
std::string BBXApplicationName();

// The information property list has a well-formed "NSExtension" dictionary whose
// "NSExtensionPointIdentifier" is a text. A malformed entry logs (debug mode) and counts as none.
bool BBXIsAppExtension();
// "BlackboxSignedForDistribution" of the information property list, as a boolean (false when absent).
bool BBXSignedForDistribution();

// Hex and digest helpers of the agent, lower-case hex throughout.
std::string BBXHexStringFromData(std::string_view bytes);
std::string BBXSHA1HexString(std::string_view bytes);
std::string BBXSHA1HexStringFromString(std::string_view text);
// The SHA-1 hex of `b` followed by `a`.
std::string BBXSHA1HexStringFromConcatenation(std::string_view a, std::string_view b);
// A new UUID text (upper-case, with "-").
std::string BBXGenerateUUIDString();

// The identifier without "-", in lower case: the form that names files.
std::string BBXCompactIdentifier(std::string_view identifier);

// "BlackboxAPIEndpoint" of the given information dictionary, else of the process environment; empty
// when neither has a text.
std::optional<std::string> BBXSettingsEndpointOverride(const Value::Dictionary& info);

#pragma once
// The crash-reporting agent's own version, as it names itself to its endpoints and in its records.

inline constexpr const char* kBBXSDKVersion = "2.2.5";
inline constexpr const char* kBBXSDKBuildVersion = "40";
inline constexpr const char* kBBXSDKClientType = "Blackbox iOS SDK";
// The generator of its records and its user agent: "<client type>/<version>".
inline constexpr const char* kBBXSDKGenerator = "Blackbox iOS SDK/2.2.5";

#pragma once
// KitHost: the loader of the crash-reporting agent. The application hands it its kits once at launch; it
// reads the information property list's "KitHost" dictionary ("APIKey", "Kits" with one entry per kit:
// "KitName", "KitInfo", "ObfuscatedKitInfo"), records each kit under its class name and starts them, the
// crash-reporting kit (Blackbox) last. Without a Blackbox kit it starts Blackbox with crash reporting off.
//
// Configuration faults raise "KitHostException" (NSException) on the caller's thread.
// Main thread. The shared object lives for the process; tests start afresh through
// Environment::resetAll().

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class KitHost {
public:
    // What the loader starts. Every operation but kitClassName and start is optional: the defaults
    // are a kit that does not answer it.
    class Kit {
    public:
        virtual ~Kit() = default;
        // The class name the loader records the kit under.
        virtual std::string kitClassName() const = 0;
        virtual void start() = 0;
        virtual std::optional<std::string> bundleIdentifier() const { return std::nullopt; }
        virtual std::optional<std::string> version() const { return std::nullopt; }
    };

    // The loader's own version and the key it lists itself under in SDKKitVersions.
    static constexpr const char* kVersion = "1.0.0";
    static constexpr const char* kBundleIdentifier = "com.blackbox.sdk.kithost";
    static constexpr const char* kExceptionName = "KitHostException";

    KitHost() = default;
    KitHost(const KitHost&) = delete;
    KitHost& operator=(const KitHost&) = delete;

    // The one loader of the process, made on first use.
    static std::shared_ptr<KitHost> sharedSDK();
    // Records the kits (a later kit of the same class replaces an earlier one) and starts them in order,
    // the Blackbox kit after all others; then starts Blackbox without crash reporting when no Blackbox kit
    // came. Answers the shared loader. May raise (see above).
    static std::shared_ptr<KitHost> with(const std::vector<std::shared_ptr<Kit>>& kits);
    // Starts one kit; a Blackbox kit first gets the kit versions, the loader's presence and its
    // configuration with the "APIKey" of SDKConfig.
    static void startInstance(const std::shared_ptr<Kit>& kit);
    static void startBlackboxWithoutCrashReportingIfNeeded();

    // The kit recorded under the class name; null when there is none.
    std::shared_ptr<Kit> kitForClass(const std::string& className) const;
    // Kit (its bundle identifier, else its class name) -> its version ("???" when it has none), and the
    // loader's own entry.
    Value::Dictionary SDKKitVersions() const;
    // The "KitHost" dictionary of the main bundle's information property list, validated once on first
    // use and kept. May raise.
    Value::Dictionary SDKConfig();
    // The "APIKey" of SDKConfig.
    std::string SDKAPIKey();
    // The "KitHost" dictionary of `info` (the information dictionary; empty: none) after the checks:
    // raises without a dictionary, without a "KitHost" dictionary or without a text "APIKey"; logs when
    // "Kits" is no array.
    static Value::Dictionary validSDKConfigFromInfoPlist(const std::optional<Value::Dictionary>& info);
    // The kit's entry of "Kits" (the first whose "KitName" is its class name): its decoded
    // "ObfuscatedKitInfo" with every "KitInfo" entry set over it; empty when the kit has no entry. Raises
    // "InvalidObfuscatedData" for an entry that does not decode.
    std::optional<Value::Dictionary> configurationDictionaryForKit(const Kit& kit);

    bool debug() const { return debug_; }
    void setDebug(bool debug) { debug_ = debug; }

private:
    std::map<std::string, std::shared_ptr<Kit>> kitMap_;
    std::optional<Value::Dictionary> SDKConfig_;
    bool debug_ { false };
};

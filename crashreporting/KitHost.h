#pragma once
// KitHost: the loader of the crash-reporting agent. The application hands it its kits once at launch;
// it records each under its class name and starts them, the crash-reporting kit (Blackbox) last.
//
// Main thread. The shared object lives for the process; tests start afresh through
// Environment::resetAll().

#include <map>
#include <memory>
#include <string>
#include <vector>

class KitHost {
public:
    // What the loader starts: the crash-reporting kit and any kit added later.
    class Kit {
    public:
        virtual ~Kit() = default;
        // The class name the loader records the kit under.
        virtual std::string kitClassName() const = 0;
        virtual void start() = 0;
    };

    KitHost() = default;
    KitHost(const KitHost&) = delete;
    KitHost& operator=(const KitHost&) = delete;

    // The one loader of the process, made on first use.
    static std::shared_ptr<KitHost> sharedSDK();
    // Records the kits (a later kit of the same class replaces an earlier one) and starts them in
    // order, the Blackbox kit after all others. Answers the shared loader.
    static std::shared_ptr<KitHost> with(const std::vector<std::shared_ptr<Kit>>& kits);

    // The kit recorded under the class name; null when there is none.
    std::shared_ptr<Kit> kitForClass(const std::string& className) const;

private:
    std::map<std::string, std::shared_ptr<Kit>> kitMap_;
};

#pragma once
// Blackbox: the crash-reporting kit, one per process. The loader (KitHost) starts it at launch; its
// start-up runs once per process, a second start is ignored.
//
// Main thread. Tests start afresh through Environment::resetAll().

#include <memory>
#include <string>

#include "crashreporting/KitHost.h"

class Blackbox : public KitHost::Kit {
public:
    Blackbox() = default;
    Blackbox(const Blackbox&) = delete;
    Blackbox& operator=(const Blackbox&) = delete;

    // The kit, made on first use.
    static std::shared_ptr<Blackbox> sharedInstance();

    std::string kitClassName() const override { return "Blackbox"; }
    void start() override;
    // Whether the start-up has run.
    bool isStarted() const { return started_; }

private:
    bool started_ { false };
};

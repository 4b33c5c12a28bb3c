#pragma once
// The fixture every test of the system uses: a fresh temporary data folder, the bundle from the source
// tree's resources/, and every shared instance reset, so that each case starts as a new process would.
// Time is manual, starting at startDate(); the main run loop, its queues and the notification centre
// are fresh; the locale is en_US (LANG, no LANGUAGE, LC_ALL or LC_MESSAGES) and the time zone
// Europe/Berlin (TZ). A test that needs another locale or zone sets those variables itself.

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/foundation/NSDate.h"
#include "tests/support/ValuePrinter.h"

class TrxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dataFolder() const { return dataFolder_; }

    // Monday 2014-03-03 09:00:00 UTC, 10:00 in Berlin.
    static constexpr NSDate startDate() { return NSDate{415530000.0}; }
    static constexpr const char* kLang = "en_US.UTF-8";
    static constexpr const char* kTimeZone = "Europe/Berlin";

private:
    std::filesystem::path dataFolder_;
};

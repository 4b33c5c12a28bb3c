#include "crashreporting/KitHost.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/Blackbox.h"
#include "tests/support/TestSupport.h"

namespace {

class KitHostTest : public TrxTest {};

// A kit that notes when it starts, and whether the crash kit was running then.
class OtherKit : public KitHost::Kit {
public:
    explicit OtherKit(std::vector<std::string>& log) : log_(log) {}
    std::string kitClassName() const override { return "OtherKit"; }
    void start() override { log_.push_back(Blackbox::sharedInstance()->isStarted() ? "other after crash kit" : "other"); }

private:
    std::vector<std::string>& log_;
};

TEST_F(KitHostTest, StartsTheCrashKitAfterTheOthers)
{
    std::vector<std::string> log;
    auto crashKit = Blackbox::sharedInstance();
    auto other = std::make_shared<OtherKit>(log);
    EXPECT_FALSE(crashKit->isStarted());

    auto host = KitHost::with({crashKit, other});
    EXPECT_EQ(host, KitHost::sharedSDK());
    EXPECT_EQ(log, std::vector<std::string>{"other"});
    EXPECT_TRUE(crashKit->isStarted());
    EXPECT_EQ(host->kitForClass("Blackbox"), crashKit);
    EXPECT_EQ(host->kitForClass("OtherKit"), other);
    EXPECT_EQ(host->kitForClass("Missing"), nullptr);
}

TEST_F(KitHostTest, TheCrashKitIsOnePerProcess)
{
    EXPECT_EQ(Blackbox::sharedInstance(), Blackbox::sharedInstance());
    KitHost::with({Blackbox::sharedInstance()});
    KitHost::with({Blackbox::sharedInstance()});
    EXPECT_TRUE(Blackbox::sharedInstance()->isStarted());
}

}  // namespace

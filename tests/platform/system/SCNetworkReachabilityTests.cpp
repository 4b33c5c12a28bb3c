/*
 * Tests reachability targets, first against a scripted source that answers getFlags with preset
 * flags and records, for each query, the address it was asked about, then against the machine's
 * real routing table. Targets made from a host name or from the unspecified address are expected
 * to ask about the default route, which shows as an empty entry in the record. A numeric literal
 * asks about itself. Change callbacks reach a target only through a run loop it is scheduled on,
 * so each announcement needs a pass of that loop before it is heard.
 */
#include "platform/system/SCNetworkReachability.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/ScriptedReachabilitySource.h"
#include "tests/support/TestSupport.h"

namespace {

using ScriptedSource = ScriptedReachabilitySource;

class SCNetworkReachabilityTest : public TrxTest {};

TEST_F(SCNetworkReachabilityTest, NamesAndTheUnspecifiedAddressAskForTheDefaultRouteLiteralsForTheirOwn)
{
    auto source = std::make_shared<ScriptedSource>();
    // Once installed, this source answers getFlags and records each query in asked.
    SCNetworkReachability::setSource(source);
    SCNetworkReachabilityFlags flags = 0;
    // A name is not resolved: the source is asked about the default route, which is recorded as an
    // empty entry.
    ASSERT_TRUE(SCNetworkReachability::createWithName("data.pulse-collector.example")->getFlags(&flags));
    ASSERT_TRUE(SCNetworkReachability::createWithName("10.1.2.3")->getFlags(&flags));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ASSERT_TRUE(SCNetworkReachability::createWithAddress(reinterpret_cast<sockaddr*>(&any))->getFlags(&flags));
    ASSERT_EQ(source->asked.size(), 3u);
    EXPECT_FALSE(source->asked[0]);
    ASSERT_TRUE(source->asked[1]);
    EXPECT_EQ(source->asked[1]->family, AF_INET);
    EXPECT_EQ(source->asked[1]->bytes[0], 10);
    EXPECT_EQ(source->asked[1]->bytes[3], 3);
    EXPECT_FALSE(source->asked[2]);

    // An empty name yields no target at all.
    EXPECT_EQ(SCNetworkReachability::createWithName(""), nullptr);
    // With no flags to give, the source makes getFlags fail.
    source->flags.reset();
    EXPECT_FALSE(SCNetworkReachability::createWithName("host")->getFlags(&flags));
}

TEST_F(SCNetworkReachabilityTest, AScheduledTargetHearsEveryChangeOnItsRunLoopUntilUnscheduled)
{
    auto source = std::make_shared<ScriptedSource>();
    SCNetworkReachability::setSource(source);
    auto target = SCNetworkReachability::createWithName("host");
    std::vector<SCNetworkReachabilityFlags> heard;
    ASSERT_TRUE(target->setCallback([&](SCNetworkReachability&, SCNetworkReachabilityFlags flags) { heard.push_back(flags); }));
    auto loop = NSRunLoop::mainRunLoop();
    ASSERT_TRUE(target->scheduleWithRunLoop(loop, NSDefaultRunLoopMode));
    // Scheduling a second time on the same loop and mode is refused.
    EXPECT_FALSE(target->scheduleWithRunLoop(loop, NSDefaultRunLoopMode));

    source->flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    source->announce();
    EXPECT_TRUE(heard.empty()) << "changes arrive from the run loop";
    // runFor(0) runs the work already queued without waiting, which is when the callback fires.
    loop->runFor(0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect);

    // After unscheduling, an announcement queues nothing for this target, so heard stays at one
    // entry.
    EXPECT_TRUE(target->unscheduleFromRunLoop(loop, NSDefaultRunLoopMode));
    source->announce();
    loop->runFor(0);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SCNetworkReachabilityTest, TheRoutingTableSaysTheMachinesOwnAddressIsLocalAndDirect)
{
    SCNetworkReachabilityFlags flags = 0;
    // These expectations come from the routing table: the loopback address is reachable, local and
    // direct, and never WWAN.
    ASSERT_TRUE(SCNetworkReachability::createWithName("127.0.0.1")->getFlags(&flags));
    EXPECT_EQ(flags, kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress |
                         kSCNetworkReachabilityFlagsIsDirect);
    EXPECT_FALSE(flags & kSCNetworkReachabilityFlagsIsWWAN);

    // The default route may or may not exist here; whichever, it is read without error and never WWAN.
    SCNetworkReachabilityFlags byName = 0;
    ASSERT_TRUE(SCNetworkReachability::createWithName("data.pulse-collector.example")->getFlags(&byName));
    EXPECT_FALSE(byName & kSCNetworkReachabilityFlagsIsWWAN);

    auto target = SCNetworkReachability::createWithName("127.0.0.1");
    EXPECT_TRUE(target->scheduleWithRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode)) << "the kernel's news is watched";
    EXPECT_TRUE(target->unscheduleFromRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode));
}

}  // namespace

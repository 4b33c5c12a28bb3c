/*
 * Tests for the centre returned by defaultCenter. They cover which observers a post reaches by
 * name and sender, what a notification carries, how removal works, what a removal or addition made
 * during a post does to that post, which thread observers run on, and whether a reset replaces the
 * centre. Each case records deliveries as "who:name" strings in the fixture's seen vector and
 * compares the whole list, so the order in which observers are called is checked too.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/TestSupport.h"

namespace {

class NotificationCenterTest : public TrxTest {
protected:
    std::shared_ptr<NSNotificationCenter> center() { return NSNotificationCenter::defaultCenter(); }
    std::vector<std::string> seen;
    // Builds a block that appends "who:name" to seen, so one vector gathers the deliveries of
    // every observer in the case in call order.
    NSNotificationCenter::Block recorder(const std::string& who)
    {
        return [this, who](const NSNotification& n) { seen.push_back(who + ":" + n.name()); };
    }
    int senderA = 0, senderB = 0;   // their addresses stand for two senders
};

TEST_F(NotificationCenterTest, ObserversAreFilteredByNameAndSender)
{
    center()->addObserverForName("Ping", nullptr, nullptr, recorder("any sender"));
    center()->addObserverForName("Ping", &senderA, nullptr, recorder("from A"));
    center()->addObserverForName("", nullptr, nullptr, recorder("everything"));
    int observer = 0;
    // addObserver takes observer, block, name, sender; addObserverForName takes name, sender,
    // queue, block.
    center()->addObserver(&observer, recorder("object"), UIApplicationDidBecomeActiveNotification, nullptr);

    center()->postNotificationName("Ping", &senderB);
    center()->postNotificationName("Ping", &senderA);
    center()->postNotificationName(UIApplicationDidBecomeActiveNotification);
    // Within each post, observers are called in the order they were added, so "everything" follows
    // "from A" and "object" comes last.
    const std::vector<std::string> expected = {
        "any sender:Ping", "everything:Ping",                                          // from B
        "any sender:Ping", "from A:Ping", "everything:Ping",                           // from A
        "everything:UIApplicationDidBecomeActiveNotification", "object:UIApplicationDidBecomeActiveNotification"};
    EXPECT_EQ(expected, seen);
}

TEST_F(NotificationCenterTest, ThePostCarriesItsSenderAndUserInfo)
{
    const void* sender = nullptr;
    Value::Dictionary info;
    center()->addObserverForName("Saved", nullptr, nullptr, [&](const NSNotification& n) {
        sender = n.object();
        info = n.userInfo();
    });
    // The dictionary passed here is what the observer reads back through userInfo.
    center()->postNotification(NSNotification::notificationWithName("Saved", &senderA, {{"count", 3}}));
    EXPECT_EQ(&senderA, sender);
    EXPECT_EQ(Value(3), info.at("count"));
}

TEST_F(NotificationCenterTest, RemovalByObserverByNameAndBySender)
{
    int screen = 0, player = 0;
    center()->addObserver(&screen, recorder("screen"), UIApplicationDidEnterBackgroundNotification, nullptr);
    center()->addObserver(&screen, recorder("screen"), UIApplicationDidBecomeActiveNotification, nullptr);
    center()->addObserver(&player, recorder("player"), UIApplicationDidReceiveMemoryWarningNotification, nullptr);
    auto token = center()->addObserverForName("Ping", &senderA, nullptr, recorder("token"));
    center()->addObserverForName("Ping", &senderB, nullptr, recorder("from B"));

    // Removes only screen's background registration; its active registration stays.
    center()->removeObserver(&screen, UIApplicationDidEnterBackgroundNotification, nullptr);
    // A null observer with an empty name removes every registration for senderB, which drops "from
    // B" but not the senderA token.
    center()->removeObserver(nullptr, "", &senderB);
    for (const char* name : {UIApplicationDidEnterBackgroundNotification, UIApplicationDidBecomeActiveNotification,
                             UIApplicationDidReceiveMemoryWarningNotification}) {
        center()->postNotificationName(name);
    }
    center()->postNotificationName("Ping", &senderA);
    center()->postNotificationName("Ping", &senderB);
    EXPECT_EQ((std::vector<std::string>{"screen:UIApplicationDidBecomeActiveNotification",
                                        "player:UIApplicationDidReceiveMemoryWarningNotification", "token:Ping"}),
              seen);

    seen.clear();
    // With no name or sender, every remaining registration of screen goes.
    center()->removeObserver(&screen);
    // The token returned by addObserverForName removes that block registration.
    center()->removeObserver(token);
    // A null observer with a name removes player's registration for that name.
    center()->removeObserver(nullptr, UIApplicationDidReceiveMemoryWarningNotification, nullptr);
    for (const char* name : {UIApplicationDidBecomeActiveNotification, UIApplicationDidReceiveMemoryWarningNotification})
        center()->postNotificationName(name);
    center()->postNotificationName("Ping", &senderA);
    EXPECT_TRUE(seen.empty());
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalledByIt)
{
    int first = 0, second = 0;
    center()->addObserver(&first, [&](const NSNotification&) {
        seen.push_back("first");
        center()->removeObserver(&second);
        center()->addObserver(&first, recorder("added"), "Ping", nullptr);
    }, "Ping", nullptr);
    center()->addObserver(&second, recorder("second"), "Ping", nullptr);
    center()->postNotificationName("Ping");
    // The removed second observer is not called, and the observer added during the post is not
    // called by that same post.
    EXPECT_EQ((std::vector<std::string>{"first"}), seen);
}

TEST_F(NotificationCenterTest, PostsAreSynchronousOnThePostersThreadUnlessAQueueIsGiven)
{
    bool onMain = true;
    center()->addObserverForName("Background", nullptr, nullptr,
                                 [&](const NSNotification&) { onMain = NSThread::isMainThread(); });
    auto queue = std::make_shared<NSOperationQueue>();
    std::shared_ptr<NSOperationQueue> ranOn;
    center()->addObserverForName("Queued", nullptr, queue,
                                 [&](const NSNotification&) { ranOn = NSOperationQueue::currentQueue(); });
    // Posting from another thread shows that an observer with no queue runs on the poster's
    // thread.
    std::thread poster([&] {
        center()->postNotificationName("Background");
        center()->postNotificationName("Queued");
    });
    poster.join();
    EXPECT_FALSE(onMain) << "the observer ran on the posting thread";
    // Checked after join, so the post to an observer with a queue returned only after that
    // observer had run on the queue.
    EXPECT_EQ(queue, ranOn) << "the queued observer had run when the post returned";
}

TEST_F(NotificationCenterTest, EachTestGetsAFreshCentre)
{
    auto before = center();
    center()->addObserverForName("Ping", nullptr, nullptr, recorder("old"));
    // Replaces the default centre, so the "old" observer never sees a post made to the new one.
    Environment::resetAll();
    EXPECT_NE(before, center());
    center()->postNotificationName("Ping");
    EXPECT_TRUE(seen.empty());
}

}  // namespace

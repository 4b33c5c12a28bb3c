#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "analytics/PulseDataSender.h"
#include "platform/system/DeviceFacts.h"
#include "platform/ui/UIApplication.h"
#include "tests/analytics/AgentTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Launches of the program over one data folder as a user meets them: each run records the day's
// training and ends as the program ends. The application leaves the front (the pause reports the
// session), terminates (the end reports it and keeps it for the next start's report) and the process
// goes without waiting for uploads. The collector counts the bodies it accepted.
class PulseAcceptedOnceTest : public AgentTest {
protected:
    // Device figures that stand still, as on a quiet machine: the pause's and the end's report of a
    // session that did not change between them are then the same bytes.
    void fixDeviceFacts()
    {
        fs::create_directories(dataFolder() / "proc");
        std::ofstream(dataFolder() / "proc" / "meminfo") << "MemFree: 8 kB\nActive: 4 kB\nInactive: 2 kB\nUnevictable: 1 kB\n";
        DeviceFacts::setProcRoot(dataFolder() / "proc");
        DeviceFacts::setSysRoot(dataFolder() / "sys");
        DeviceFacts::setFixedFileSystemSpace(DeviceFacts::FileSystemSpace{64000000000ull, 16000000000ull});
    }

    void runOneDay(const std::string& day, bool collectorReachable)
    {
        fixDeviceFacts();
        if (!collectorReachable) Pulse::setServerURL("https://127.0.0.1:" + std::to_string(closedPort()) + "/aas.do");
        auto application = UIApplication::sharedApplication();
        application->launch(std::make_shared<UIApplicationDelegate>());
        start();
        Pulse::logEvent(day);
        settle();
        advance(600);
        application->terminate();
        endProcess();
        advance(86400);
    }

    // "built <time>, sessions starting <times>" for a failure message.
    static std::string described(const std::string& body)
    {
        auto report = PulseReportReader::read(body);
        if (!report) return "an unreadable report";
        std::string text = "built " + std::to_string(report->builtAt) + ", sessions starting";
        for (const auto& record : report->records) text += " " + std::to_string(record.start);
        return text;
    }
};

TEST_F(PulseAcceptedOnceTest, EveryReportIsAcceptedOnceAcrossRunsOfflineRefusedAndOnline)
{
    runOneDay("day 1", false);
    runOneDay("day 2", false);
    collector->refuseNext(2, 503);
    runOneDay("day 3", true);
    runOneDay("day 4", true);
    runOneDay("day 5", true);
    // The next launch sends what the last one left.
    fixDeviceFacts();
    start();

    std::map<std::string, int> times;
    for (const std::string& body : collector->accepted()) ++times[body];
    for (const auto& [body, accepted] : times) EXPECT_EQ(accepted, 1) << "accepted more than once: " << described(body);
    EXPECT_EQ(collector->reports().size(), collector->accepted().size() + 2) << "the two refused reports went again, once";

    std::set<std::string> reported;
    for (const auto& [body, accepted] : times) {
        auto report = PulseReportReader::read(body);
        ASSERT_TRUE(report);
        for (const auto& record : report->records) {
            for (const auto& [name, count] : record.eventCounts) reported.insert(name);
        }
    }
    EXPECT_EQ(reported, (std::set<std::string>{"day 1", "day 2", "day 3", "day 4", "day 5"})) << "no session lost";
    EXPECT_TRUE(PulseDataSender::instance()->dataIndex().notSentBlocksForDataKey(PulseDataSender::instance()->dataKey()).empty())
        << "nothing left to send";
}

}  // namespace

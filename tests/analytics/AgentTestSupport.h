#pragma once
// A fixture for tests of the whole agent: a collector on 127.0.0.1 that the agent reports to, starts and
// restarts of the agent on the test's data folder (a restart ends everything as the end of the process
// would), and a wait until the agent's queue, the other queues and the URL transfers are quiet.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "analytics/Pulse.h"
#include "analytics/PulseImpl.h"
#include "analytics/PulseSession.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSURLSession.h"
#include "tests/analytics/AnalyticsTestSupport.h"
#include "tests/support/PulseReportReader.h"
#include "tests/support/TestCollector.h"

class AgentTest : public TrxTest {
protected:
    static constexpr const char* kApiKey = "QW7RT2KMX9PLBZ4VNC8D";

    void SetUp() override
    {
        TrxTest::SetUp();
        collector = std::make_unique<TestCollector>(dataFolder() / "tls");
        prepareProcess();
    }

    void TearDown() override
    {
        collector->stopHolding();
        settle();
        TrxTest::TearDown();
        collector.reset();
    }

    // What a new process finds: the collector's certificate trusted and the endpoint pointed at it.
    void prepareProcess()
    {
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(collector->certificateFile());
        Pulse::setServerURL(collector->url());
    }

    void start(const std::string& key = kApiKey)
    {
        Pulse::startSession(key);
        settle();
    }

    // Ends the process's agent (queue drained, timers and observers gone) and prepares the next one on the
    // same data folder; the clock goes on from where it was.
    void restart()
    {
        settle();
        endProcess();
    }

    // The same without waiting for uploads first, as the program ends: a report handed to the sender at
    // the end is not sent in this run and stays stored for the next.
    void endProcess()
    {
        const NSDate now = NSDate::date();
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Clock::setManual(now);
        prepareProcess();
    }

    // Until the agent's queue, every other queue and every URL transfer are quiet twice in a row.
    void settle()
    {
        if (auto facade = PulseSession::currentSession()) facade->drain();
        EXPECT_TRUE(runMainLoopUntilQuiet([] {
            if (auto facade = PulseSession::currentSession()) facade->drain();
            return true;
        })) << "the agent did not settle";
    }

    void advance(double seconds) { Clock::advanceTo(NSDate::date().dateByAddingTimeInterval(seconds)); }

    // The reports the collector received, read.
    std::vector<PulseReport> reports() const
    {
        std::vector<PulseReport> read;
        for (const std::string& body : collector->reports()) {
            std::string problem;
            auto report = PulseReportReader::read(body, &problem);
            EXPECT_TRUE(report) << problem;
            if (report) read.push_back(std::move(*report));
        }
        return read;
    }
    // Every record of every report, in arrival order.
    std::vector<PulseReport::Record> records() const
    {
        std::vector<PulseReport::Record> all;
        for (const PulseReport& report : reports()) all.insert(all.end(), report.records.begin(), report.records.end());
        return all;
    }

    // The live session's start, read on the agent's queue.
    std::optional<NSDate> sessionStart()
    {
        std::optional<NSDate> start;
        if (auto facade = PulseSession::currentSession()) {
            facade->inspectSession([&](PulseSession* session) {
                if (session) start = session->startTime();
            });
        }
        return start;
    }

    std::unique_ptr<TestCollector> collector;
};

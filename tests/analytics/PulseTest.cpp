#include "analytics/Pulse.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSLog.h"
#include "tests/support/TestSupport.h"

namespace {

class PulseTest : public TrxTest {};

TEST_F(PulseTest, OnlyTheFirstSessionStartCounts)
{
    std::vector<std::string> lines;
    NSLogSink previous = NSLogSetSink([&](const std::string& line) { lines.push_back(line); });

    EXPECT_FALSE(Pulse::startSessionCalled());
    Pulse::startSession("QW7RT 2KMX9PLBZ4VNC8D ");
    EXPECT_TRUE(Pulse::startSessionCalled());
    EXPECT_EQ(Pulse::apiKey(), "QW7RT2KMX9PLBZ4VNC8D");
    EXPECT_TRUE(lines.empty());

    Pulse::startSession("ANOTHERKEY0123456789");
    EXPECT_EQ(Pulse::apiKey(), "QW7RT2KMX9PLBZ4VNC8D");
    EXPECT_EQ(lines, std::vector<std::string>{"Pulse: startSession has been called already. It should only be called once. Returning."});
    NSLogSetSink(previous);
}

}  // namespace

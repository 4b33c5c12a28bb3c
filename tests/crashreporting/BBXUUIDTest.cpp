/*
 * Checks the 16-byte identifiers BBXUUID builds from the clock, a running sequence, the process id
 * and six bytes of segment data, and checks the install identifier kept in user defaults. The
 * first tests freeze the clock with Clock::setManual and read the bytes back big-endian. Bytes 0–3
 * hold whole seconds, 4–5 milliseconds, 6–7 the sequence, 8–9 the low 16 bits of the process id,
 * and 10–15 the first six bytes of the segment. The last test resets the environment to show that
 * the install identifier is read back rather than made again.
 */
#include "crashreporting/BBXUUID.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <regex>

#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

class BBXUUIDTest : public TrxTest {};

// Segment data is the hexadecimal text of a SHA-1 digest; only its first six characters reach the
// identifier.
const std::string kSegment = Digest::sha1Hex("6A1B2C3D-0000-4000-8000-00000000000A");

TEST_F(BBXUUIDTest, TheBytesHoldTimeSequenceProcessAndSegment)
{
    // Freezing the clock puts both identifiers in the same millisecond, so only their sequence can
    // differ.
    Clock::setManual(NSDate::dateWithTimeIntervalSince1970(1393837200.2507));
    auto first = BBXUUID::generateWithSegmentData(kSegment);
    auto second = BBXUUID::generateWithSegmentData(kSegment);
    ASSERT_TRUE(first && second);
    const auto& a = first->data();
    const auto& b = second->data();
    EXPECT_EQ((uint32_t(a[0]) << 24) | (a[1] << 16) | (a[2] << 8) | a[3], 1393837200u);
    EXPECT_EQ((a[4] << 8) | a[5], 250);
    EXPECT_EQ((a[6] << 8) | a[7], 1) << "the first identifier gets sequence 1";
    EXPECT_EQ((a[8] << 8) | a[9], getpid() & 0xffff);
    EXPECT_EQ(std::string(a.begin() + 10, a.end()), kSegment.substr(0, 6));

    // Made in the same millisecond, they differ in the sequence only.
    for (size_t i = 0; i < 16; ++i) {
        if (i == 6 || i == 7) continue;
        EXPECT_EQ(a[i], b[i]) << "byte " << i;
    }
    EXPECT_EQ((b[6] << 8) | b[7], 2);

    const std::string text = first->stringValue();
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{12}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << text;
    // The fraction .2507 truncates to 250 milliseconds, so the text starts with the seconds
    // 0x53144490 followed by 0x00FA, giving 5314449000FA.
    EXPECT_EQ(text.substr(0, 12), "5314449000FA");
    EXPECT_EQ(first->description(), text);
    // The compact form drops the dashes and lowercases the hex digits, leaving 32 characters.
    EXPECT_EQ(BBXCompactIdentifier(text), NSString::lowercaseString(NSString::replaceOccurrences(text, "-", "")));
    EXPECT_EQ(BBXCompactIdentifier(text).size(), 32u);
}

TEST_F(BBXUUIDTest, TheSequenceWrapsAfter65535)
{
    std::shared_ptr<BBXUUID> last;
    // Starting from sequence 1, call 65536 wraps to 0 and the call after it takes 1 again; the
    // counter runs on across calls even though the clock is not frozen here.
    for (int i = 0; i < 65536; ++i) last = BBXUUID::generateWithSegmentData(kSegment);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->data()[6], 0);
    EXPECT_EQ(last->data()[7], 0);
    auto next = BBXUUID::generateWithSegmentData(kSegment);
    EXPECT_EQ((next->data()[6] << 8) | next->data()[7], 1);
}

TEST_F(BBXUUIDTest, SegmentDataNeedsSixBytesAndTheClockATimeItsSecondsHold)
{
    EXPECT_TRUE(BBXUUID::generateWithSegmentData("abcdef"));
    EXPECT_FALSE(BBXUUID::generateWithSegmentData("abcde"));
    EXPECT_FALSE(BBXUUID::generateWithSegmentData(""));
    struct Case {
        const char* name;
        double since1970;
        std::optional<uint32_t> seconds;   // empty: refused
    };
    // Only times strictly after the epoch and below 2^32 seconds are accepted. The seconds field
    // keeps the truncated whole seconds, so 0.5 gives 0 and 4294967295.75 gives 4294967295.
    for (const Case& c : {Case{"before 1970", -60, std::nullopt}, Case{"the epoch", 0, std::nullopt}, Case{"just after it", 0.5, 0u},
                          Case{"the last second", 4294967295.75, 4294967295u}, Case{"past it", 4294967296, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        Clock::setManual(NSDate::dateWithTimeIntervalSince1970(c.since1970));
        const auto made = BBXUUID::generateWithSegmentData("abcdef");
        ASSERT_EQ(bool(made), bool(c.seconds));
        if (!made) continue;
        const auto& a = made->data();
        EXPECT_EQ((uint32_t(a[0]) << 24) | (a[1] << 16) | (a[2] << 8) | a[3], *c.seconds);
    }
}

TEST_F(BBXUUIDTest, TheInstallIdentifierIsMadeOnceAndItsCreationRemembered)
{
    EXPECT_FALSE(BBXInstallUUIDWasCreated());
    const std::string made = BBXInstallUUID();
    // This is a random version-4 form: the third group starts with 4 and the fourth with 8, 9, A
    // or B.
    EXPECT_TRUE(std::regex_match(made, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << made;
    EXPECT_TRUE(BBXInstallUUIDWasCreated());
    EXPECT_EQ(BBXInstallUUID(), made);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kBBXInstallUUIDDefaultsKey), made);

    // The next process finds it on disk and did not make it.
    Environment::resetAll();
    // Resetting the environment stands for a new process, and pointing it at the same data folder
    // lets it read the stored identifier, so it is not made again.
    Environment::setDataFolder(dataFolder());
    EXPECT_EQ(BBXInstallUUID(), made);
    EXPECT_FALSE(BBXInstallUUIDWasCreated());
}

}  // namespace

/*
 * Checks NSError's fallback and full description text and the setError helper. Also checks that
 * NSParameterAssert raises NSInternalInconsistencyException naming the failed condition, with log
 * output captured by LogCapture.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ValuePrinter.h"

namespace {

TEST(NSError, LocalizedDescriptionFallsBackToDomainAndCode)
{
    const NSError plain = NSError::errorWithDomain(NSURLErrorDomain, -1001);
    EXPECT_EQ("The operation couldn\u2019t be completed. (NSURLErrorDomain error -1001.)", plain.localizedDescription());
    const NSError described = NSError::errorWithDomain("Trx", 2, {{NSLocalizedDescriptionKey, "No file"}});
    EXPECT_EQ("No file", described.localizedDescription());
    EXPECT_EQ("Error Domain=Trx Code=2 \"No file\" UserInfo={NSLocalizedDescription=No file}", described.description());
    NSError out;
    setError(&out, described);
    // A null destination must be ignored, leaving out equal to described.
    setError(nullptr, described);
    EXPECT_EQ(described, out);
}

TEST(NSException, ParameterAssertRaisesWithTheCondition)
{
    const LogCapture log;
    try {
        const int count = 0;
        NSParameterAssert(count > 0);
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(NSInternalInconsistencyException, e.name());
        EXPECT_EQ("Invalid parameter not satisfying: count > 0", e.reason());
    }
    NSLog("%@ logged %d", std::string("it"), 1);
    const std::vector<std::string> lines = log.lines();
    // Only the assertion and the NSLog call run under the capture, so the first line comes from
    // the failed assertion.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("it logged 1", lines[1]);
}

}  // namespace

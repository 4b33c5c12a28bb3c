/*
 * Builds NSException values whose what() text is "name: reason", and implements the assertion
 * handlers. Each handler logs the failing file and line, then throws
 * NSInternalInconsistencyException with the reason.
 */
#include "platform/foundation/NSException.h"

#include "platform/foundation/NSLog.h"

NSException::NSException(std::string name, std::string reason, Value::Dictionary userInfo)
    : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)),
      userInfo_(std::move(userInfo))
{
}

void NSAssertionFailedParameter(const char* condition, const char* file, int line)
{
    NSAssertionFailed(NSString::format("Invalid parameter not satisfying: %s", condition), file, line);
}

void NSAssertionFailed(const std::string& reason, const char* file, int line)
{
    NSLog("*** Assertion failure in %s:%d", file, line);
    throw NSException(NSInternalInconsistencyException, reason);
}

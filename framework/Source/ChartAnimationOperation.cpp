/*
 * Formats an operation for logging: its own type and address, the bound object's description, the
 * getter name and the period's description, with "(null)" for each one missing.
 */
#include "framework/Source/ChartAnimationOperation.h"

#include "framework/Source/ChartAnimatable.h"
#include "framework/Source/ChartAnimationPeriod.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSString.h"

std::string ChartAnimationOperation::description() const
{
    return NSString::format("<%@ animate %@ %@ with period %@>", NSObjectDescription(typeid(*this), this),
                            boundObject_ ? boundObject_->description() : "(null)",
                            boundGetter_.empty() ? "(null)" : boundGetter_,
                            period_ ? period_->description() : "(null)");
}

/*
 * Looks accessors up by selector name in two maps of type-erased functions that the header's
 * templates fill. When a name is missing or a value has the wrong kind, it raises
 * NSInvalidArgumentException with a message of the form "-[Class selector]: ...".
 */
#include "framework/Source/ChartAnimatable.h"

#include "framework/Source/ChartAnimation.h"
#include "platform/foundation/NSObjCRuntime.h"

bool ChartAnimatable::respondsToSelector(const std::string& selector) const
{
    // Getters and setters are kept apart, so animate checks the property and its setter name
    // separately.
    return getters_.contains(selector) || setters_.contains(selector);
}

ChartAnimationValue ChartAnimatable::performGetter(const std::string& getter) const
{
    auto found = getters_.find(getter);
    // The raise does not return, so found is valid below.
    if (found == getters_.end()) raiseUnrecognizedSelector(*this, getter);
    return found->second(*this);
}

void ChartAnimatable::performSetter(const std::string& setter, const ChartAnimationValue& value)
{
    auto found = setters_.find(setter);
    if (found == setters_.end()) raiseUnrecognizedSelector(*this, setter);
    // A copy: the setter may register accessors again, replacing the one that runs.
    const Setter call = found->second;
    call(*this, value);
}

std::string ChartAnimatable::description() const
{
    // typeid of *this names the dynamic class, the subclass rather than ChartAnimatable.
    return NSObjectDescription(typeid(*this), this);
}

std::string ChartAnimatable::setterSelectorFor(const std::string& property)
{
    // Shares the engine's naming rule, so registered setter names match the ones animate looks up.
    return ChartAnimation::setterFromProperty(property);
}

void ChartAnimatable::raiseUnrecognizedSelector(const ChartAnimatable& object, const std::string& selector)
{
    NSException::raise(NSInvalidArgumentException, "-[" + NSStringFromClass(typeid(object)) + " " + selector +
                                                       "]: unrecognized selector sent to instance");
}

void ChartAnimatable::raiseWrongKind(const ChartAnimatable& object, const std::string& selector,
                                     const std::string& expected, const ChartAnimationValue& value)
{
    NSException::raise(NSInvalidArgumentException, "-[" + NSStringFromClass(typeid(object)) + " " + selector +
                                                       "]: expected a " + expected + " value, got a " +
                                                       ChartAnimationValueKindName(value));
}

#pragma once
// ChartAnimationOperation: one animation request -- an object and the getter and setter of one of its
// properties, bound to a period (the values and the timing) and a curve, with an optional delegate,
// identifier and user info. Made by ChartAnimation::animate (or by hand and handed to
// addAnimationOperation); the engine holds it, and with it the object, while it is queued.
// Main thread only.

#include <memory>
#include <string>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/Value.h"

class ChartAnimatable;
class ChartAnimationDelegate;
class ChartAnimationPeriod;

class ChartAnimationOperation {
public:
    // init: no period, default curve, nothing bound, no delegate, no identifier, no user info.
    ChartAnimationOperation() = default;
    ChartAnimationOperation(const ChartAnimationOperation&) = delete;
    ChartAnimationOperation& operator=(const ChartAnimationOperation&) = delete;

    const std::shared_ptr<ChartAnimationPeriod>& period() const { return period_; }
    void setPeriod(std::shared_ptr<ChartAnimationPeriod> period) { period_ = std::move(period); }
    ChartAnimationCurve animationCurve() const { return animationCurve_; }
    void setAnimationCurve(ChartAnimationCurve curve) { animationCurve_ = curve; }

    // The object whose property is animated, held while the operation lives; null: unbound.
    const std::shared_ptr<ChartAnimatable>& boundObject() const { return boundObject_; }
    void setBoundObject(std::shared_ptr<ChartAnimatable> object) { boundObject_ = std::move(object); }
    // Selector names ("xRange", "setXRange:"); empty: none.
    const std::string& boundGetter() const { return boundGetter_; }
    void setBoundGetter(std::string getter) { boundGetter_ = std::move(getter); }
    const std::string& boundSetter() const { return boundSetter_; }
    void setBoundSetter(std::string setter) { boundSetter_ = std::move(setter); }

    // Not retained: null once the delegate is gone.
    std::shared_ptr<ChartAnimationDelegate> delegate() const { return delegate_.lock(); }
    const std::weak_ptr<ChartAnimationDelegate>& weakDelegate() const { return delegate_; }
    void setDelegate(const std::shared_ptr<ChartAnimationDelegate>& delegate) { delegate_ = delegate; }

    // A caller's tag (ChartAnimation::operationWithIdentifier); a null Value is none.
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }
    const Value::Dictionary& userInfo() const { return userInfo_; }
    void setUserInfo(Value::Dictionary userInfo) { userInfo_ = std::move(userInfo); }

    // "<ChartAnimationOperation: 0x...> animate <object> xRange with period <period>>"; "(null)" for
    // what is missing.
    std::string description() const;

private:
    std::shared_ptr<ChartAnimationPeriod> period_;
    ChartAnimationCurve animationCurve_ = ChartAnimationCurveDefault;
    std::shared_ptr<ChartAnimatable> boundObject_;
    std::string boundGetter_;
    std::string boundSetter_;
    std::weak_ptr<ChartAnimationDelegate> delegate_;
    Value identifier_;
    Value::Dictionary userInfo_;
};

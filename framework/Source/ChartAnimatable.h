#pragma once
// ChartAnimatable: an object whose properties chart animations (ChartAnimation.h) can drive by name.
// It answers, by selector name, a typed getter ("xRange") and a typed setter ("setXRange:") per
// property, of one of the six kinds of ChartAnimationValue. A subclass registers its accessors once,
// in its constructor:
//
//     addAnimatableProperty("xRange", &MyPlotSpace::xRange, &MyPlotSpace::setXRange);
//
// The accessors are member functions called on the object they are asked of, so copies of an object
// keep working accessors. A property may have only a getter or only a setter; an animation of it is then
// left unbound and never runs. Main thread only, like the animations.

#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "framework/Source/ChartAnimationValue.h"
#include "platform/foundation/NSException.h"

class ChartAnimatable {
public:
    virtual ~ChartAnimatable() = default;

    // Whether the object has a getter or a setter of that name.
    bool respondsToSelector(const std::string& selector) const;

    // The property's value through the named getter. Raises NSInvalidArgumentException when the object
    // has no such getter.
    ChartAnimationValue performGetter(const std::string& getter) const;
    // The same, as kind T. Raises NSInvalidArgumentException also when the getter answers another kind.
    template <ChartAnimationKind T>
    T performGetterOfKind(const std::string& getter) const;

    // Hands the value to the named setter. Raises NSInvalidArgumentException when the object has no such
    // setter or the setter takes another kind; whatever the setter raises passes through.
    void performSetter(const std::string& setter, const ChartAnimationValue& value);

    // "<ClassName: 0x...>", as animations describe what they drive.
    virtual std::string description() const;

protected:
    ChartAnimatable() = default;
    ChartAnimatable(const ChartAnimatable&) = default;
    ChartAnimatable& operator=(const ChartAnimatable&) = default;

    // Registers `getter` under the selector name (replacing one of that name). Object is the subclass
    // that declares it.
    template <class Object, class Result>
    void addGetter(const std::string& selector, Result (Object::*getter)() const);
    // Registers `setter` under the selector name ("setXRange:").
    template <class Object, class Argument>
    void addSetter(const std::string& selector, void (Object::*setter)(Argument));
    // Both: the getter under `property`, the setter under the animation engine's setter name for it.
    template <class Object, class Result, class Argument>
    void addAnimatableProperty(const std::string& property, Result (Object::*getter)() const,
                               void (Object::*setter)(Argument))
    {
        addGetter(property, getter);
        addSetter(setterSelectorFor(property), setter);
    }

private:
    using Getter = std::function<ChartAnimationValue(const ChartAnimatable&)>;
    using Setter = std::function<void(ChartAnimatable&, const ChartAnimationValue&)>;

    static std::string setterSelectorFor(const std::string& property);
    [[noreturn]] static void raiseUnrecognizedSelector(const ChartAnimatable& object, const std::string& selector);
    [[noreturn]] static void raiseWrongKind(const ChartAnimatable& object, const std::string& selector,
                                            const std::string& expected, const ChartAnimationValue& value);

    std::map<std::string, Getter> getters_;
    std::map<std::string, Setter> setters_;
};

template <ChartAnimationKind T>
T ChartAnimatable::performGetterOfKind(const std::string& getter) const
{
    ChartAnimationValue value = performGetter(getter);
    if (T* typed = std::get_if<T>(&value)) return std::move(*typed);
    raiseWrongKind(*this, getter, ChartAnimationKindName<T>(), value);
}

template <class Object, class Result>
void ChartAnimatable::addGetter(const std::string& selector, Result (Object::*getter)() const)
{
    static_assert(std::is_base_of_v<ChartAnimatable, Object>, "the getter belongs to an animatable class");
    using Kind = std::remove_cvref_t<Result>;
    static_assert(ChartAnimationKind<Kind>, "an animatable property is of one of the six kinds");
    getters_[selector] = [getter](const ChartAnimatable& object) -> ChartAnimationValue {
        return Kind((static_cast<const Object&>(object).*getter)());
    };
}

template <class Object, class Argument>
void ChartAnimatable::addSetter(const std::string& selector, void (Object::*setter)(Argument))
{
    static_assert(std::is_base_of_v<ChartAnimatable, Object>, "the setter belongs to an animatable class");
    using Kind = std::remove_cvref_t<Argument>;
    static_assert(ChartAnimationKind<Kind>, "an animatable property is of one of the six kinds");
    setters_[selector] = [setter, selector](ChartAnimatable& object, const ChartAnimationValue& value) {
        const Kind* typed = std::get_if<Kind>(&value);
        if (!typed) raiseWrongKind(object, selector, ChartAnimationKindName<Kind>(), value);
        (static_cast<Object&>(object).*setter)(*typed);
    };
}

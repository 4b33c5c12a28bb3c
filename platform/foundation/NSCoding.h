#pragma once
// NSCoding: how a class takes part in keyed archives (NSKeyedArchiver / NSKeyedUnarchiver).
//
// An archivable class
//   1. derives (publicly, non-virtually) from NSCoding and overrides
//        std::string classForCoder() const       the class name its archives carry, e.g. "ChartColor".
//                                                 Every archivable class answers its own name; a class
//                                                 cluster's private kinds answer the public class.
//        void encodeWithCoder(NSCoder&) const     calls its base class's encodeWithCoder first, then
//                                                 writes its own keys ("ChartColor.numberOfComponents").
//   2. can be decoded in one of two ways, chosen by what it declares:
//        explicit T(NSCoder& coder)               the class's initWithCoder: as a constructor. Best for
//                                                 values; the object exists only when it returns, so a
//                                                 reference back to it from inside its own decoding
//                                                 (a cycle) decodes as nullptr.
//        T() and void initWithCoder(NSCoder&)     two steps: the unarchiver makes the object, records it,
//                                                 then calls initWithCoder, which calls its base class's
//                                                 initWithCoder first. References back to the object
//                                                 from inside its decoding get the object itself, as
//                                                 on the platform (layer -> graph -> layer). The object
//                                                 is already owned by a shared_ptr, so
//                                                 shared_from_this works inside initWithCoder.
//      (a class that declares both is decoded through its NSCoder& constructor.)
//   3. registers under its class name, once, in its own .cpp file (the object named after the class:
//      a library's files may be compiled together, in one unit):
//        static const NSCodingRegistrar<ChartColor> registrarOfChartColor("ChartColor");
//      A class cluster, or any class that must choose the object it returns, registers a function
//      instead: NSCodingRegistry::registerDecoder("ChartFill", [](NSCoder& c) { ... }).
//
// The registrar runs when the program starts, provided the class's object file is linked in, which it is
// as soon as the program uses the class at all.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class NSCoder;

class NSCoding {
public:
    virtual ~NSCoding() = default;

    virtual std::string classForCoder() const = 0;
    virtual void encodeWithCoder(NSCoder& coder) const = 0;
};

namespace NSCodingRegistry {

// How a class named in an archive becomes an object: either `decode` (one step), or `make` followed by
// `initWithCoder` (two steps).
struct ClassEntry {
    std::function<std::shared_ptr<NSCoding>(NSCoder&)> decode;
    std::function<std::shared_ptr<NSCoding>()> make;
    std::function<void(NSCoding&, NSCoder&)> initWithCoder;
};

// Registering a name again replaces the earlier entry. Classes register while the program starts
// (NSCodingRegistrar), before any thread decodes.
void registerClass(const std::string& className, ClassEntry entry);
// Null when no class of that name is registered.
const ClassEntry* classNamed(std::string_view className);

template <class T>
void registerClass(const std::string& className)
{
    static_assert(std::derived_from<T, NSCoding>, "an archivable class derives from NSCoding");
    ClassEntry entry;
    if constexpr (std::constructible_from<T, NSCoder&>) {
        entry.decode = [](NSCoder& coder) -> std::shared_ptr<NSCoding> { return std::make_shared<T>(coder); };
    } else {
        static_assert(std::default_initializable<T> && requires(T& t, NSCoder& c) { t.initWithCoder(c); },
                      "an archivable class has T(NSCoder&), or T() with initWithCoder(NSCoder&)");
        entry.make = []() -> std::shared_ptr<NSCoding> { return std::make_shared<T>(); };
        entry.initWithCoder = [](NSCoding& object, NSCoder& coder) { dynamic_cast<T&>(object).initWithCoder(coder); };
    }
    registerClass(className, std::move(entry));
}

inline void registerDecoder(const std::string& className, std::function<std::shared_ptr<NSCoding>(NSCoder&)> decode)
{
    registerClass(className, ClassEntry{std::move(decode), {}, {}});
}

}  // namespace NSCodingRegistry

// Registers T under a class name when the program starts (a static object in the class's .cpp file).
template <class T>
struct NSCodingRegistrar {
    explicit NSCodingRegistrar(const char* className) { NSCodingRegistry::registerClass<T>(className); }
};

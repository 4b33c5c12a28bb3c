#pragma once
// The object runtime's names of classes: the class name of an object is its dynamic C++ type, demangled
// ("ChartAnimation", "UIView"), so that descriptions and logs read like the platform's.

#include <string>
#include <typeinfo>

// The demangled name of the type; the raw type name when it cannot be demangled.
std::string NSStringFromClass(const std::type_info& type);
// The platform's default description of an object: "<ClassName: 0x1c2f30>".
std::string NSObjectDescription(const std::type_info& type, const void* object);

#pragma once
// Class names and the root object's description, as the runtime gives them: the C++ class name
// (demangled, with its namespaces) stands for the class.

#include <string>
#include <typeinfo>

// The class's name, e.g. "ChartPlotRange" for typeid(*range).
std::string NSStringFromClass(const std::type_info& type);
// "<ClassName: 0x...>", the description every object inherits: the class of the object's dynamic type
// and its address.
std::string NSObjectDescription(const std::type_info& type, const void* object);

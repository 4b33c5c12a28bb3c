/*
 * Makes readable class names from type_info with the C++ ABI demangler, and builds the default
 * object description from that name and the object's address.
 */
#include "platform/foundation/NSObjCRuntime.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

std::string NSStringFromClass(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails the mangled name is kept; free accepts the null that a failed demangle
    // returns.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::string NSObjectDescription(const std::type_info& type, const void* object)
{
    char address[32];
    std::snprintf(address, sizeof address, ": %p>", object);
    return "<" + NSStringFromClass(type) + address;
}

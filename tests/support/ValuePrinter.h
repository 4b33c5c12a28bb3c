#pragma once
// Lets GoogleTest print Value (and optionals of it) by description in failure messages.

#include <ostream>

#include "platform/foundation/Value.h"

inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << "Value(" << value.description() << ")";
}

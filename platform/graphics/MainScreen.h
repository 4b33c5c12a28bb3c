#pragma once
// The main screen's scale (device pixels per point), which image contexts with scale 0, @2x image
// lookup and layer backings default to. A phone of the platform's era has 2. The window front end
// sets it; tests set what they need. Reset to 2 by Environment::resetAll().

#include "platform/graphics/CGGeometry.h"

namespace MainScreen {

CGFloat scale();
void setScale(CGFloat scale);   // values not above 0 are ignored

}  // namespace MainScreen

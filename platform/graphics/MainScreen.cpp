/*
 * Keeps the main screen's scale in one atomic value for all threads, starting at 2 and set back to
 * 2 when Environment resets.
 */
#include "platform/graphics/MainScreen.h"

#include <atomic>

#include "platform/foundation/Environment.h"

namespace {

constexpr CGFloat kDefaultScale = 2.0;

std::atomic<CGFloat>& stored()
{
    static std::atomic<CGFloat> value{kDefaultScale};
    // The reset is registered once, on the first call, through the static's one-time
    // initialisation.
    static const bool registered = [] {
        Environment::registerReset("MainScreen", [] { value = kDefaultScale; });
        return true;
    }();
    (void)registered;
    return value;
}

}  // namespace

namespace MainScreen {

CGFloat scale() { return stored().load(); }

void setScale(CGFloat scale)
{
    if (scale > 0) stored() = scale;
}

}  // namespace MainScreen

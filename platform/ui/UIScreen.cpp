/*
 * Hands out one screen object, made on the first call and shared after that, whose scale is read
 * from the main screen on each call.
 */
#include "platform/ui/UIScreen.h"

#include "platform/graphics/MainScreen.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen()
{
    static const auto screen = std::make_shared<UIScreen>();
    return screen;
}

CGFloat UIScreen::scale() const { return MainScreen::scale(); }

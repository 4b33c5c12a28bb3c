#include "platform/system/UIScreen.h"

#include "platform/graphics/MainScreen.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen()
{
    // Nothing of the screen changes, so one object serves every test.
    static const auto screen = std::make_shared<UIScreen>();
    return screen;
}

CGFloat UIScreen::scale() const
{
    return MainScreen::scale();
}

CGRect UIScreen::nativeBounds() const
{
    const CGFloat s = scale();
    return CGRectMake(0, 0, kWidth * s, kHeight * s);
}

#pragma once
// UIScreen: the phone's screen. Portrait, 320 x 568 points; its scale is the main screen's scale of the
// graphics stand-in (MainScreen.h, 2 unless a front end or test sets another).

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIScreen {
public:
    static std::shared_ptr<UIScreen> mainScreen();

    CGRect bounds() const { return CGRectMake(0, 0, 320, 568); }
    CGFloat scale() const;
};

#pragma once
// UIScreen: the phone's screen, 320 x 568 points. Its scale is the graphics stand-in's main screen
// scale (MainScreen.h), 2 unless a front end or test sets another.

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIScreen {
public:
    static std::shared_ptr<UIScreen> mainScreen();

    UIScreen() = default;
    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    static constexpr CGFloat kWidth = 320;
    static constexpr CGFloat kHeight = 568;
    static constexpr CGFloat kStatusBarHeight = 20;

    CGRect bounds() const { return CGRectMake(0, 0, kWidth, kHeight); }
    // The screen less the status bar.
    CGRect applicationFrame() const { return CGRectMake(0, kStatusBarHeight, kWidth, kHeight - kStatusBarHeight); }
    CGFloat scale() const;
    CGRect nativeBounds() const;   // in pixels
};

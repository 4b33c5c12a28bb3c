#pragma once
// Paragraph attributes of drawn text: alignment and line-break mode, with the platform's numbers.

#include <cstdint>
#include <memory>

#include "platform/graphics/CGGeometry.h"

enum NSTextAlignment : int64_t {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode : int64_t {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

// A value type; attributes hold it by shared pointer so that runs can share one style.
// (NSMutableParagraphStyle is the same type: build one and hand it over.)
struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;

    static std::shared_ptr<const NSParagraphStyle> defaultParagraphStyle()
    {
        static const auto style = std::make_shared<const NSParagraphStyle>();
        return style;
    }
    friend bool operator==(const NSParagraphStyle&, const NSParagraphStyle&) = default;
};
using NSMutableParagraphStyle = NSParagraphStyle;

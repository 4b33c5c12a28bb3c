#pragma once
// Text with attributes, and the attributes themselves. The platform keeps attributes in a dictionary
// under well-known keys (font, foreground colour, paragraph style); here they are the fields of
// NSTextAttributes, each empty when the dictionary would not hold the key. Unset attributes draw as
// the platform's defaults: Helvetica (the system font) of 12 points, black, natural alignment and
// word wrapping.
//
// Indexes and lengths count UTF-16 units, as the platform's do. Drawing goes into the current
// graphics context (UIGraphics.h) and assumes its user space is flipped (y down), as a view's is.
//
// Archives ("NSAttributedString", "NSMutableAttributedString") hold the text under "NSString" and the
// runs under "NSAttributes": per run its text, and, where set, the font's name and size, the colour's
// components (gray and alpha, or red, green, blue and alpha) and the paragraph style. A font whose name
// no shipped face has reads back as no font.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

struct NSTextAttributes {
    std::shared_ptr<UIFont> font;                              // the font key
    std::shared_ptr<UIColor> foregroundColor;                  // the foreground-colour key
    std::shared_ptr<const NSParagraphStyle> paragraphStyle;    // the paragraph-style key

    bool empty() const { return !font && !foregroundColor && !paragraphStyle; }
    // Same font (name and size), equal colours and equal paragraph styles.
    bool isEqual(const NSTextAttributes& other) const;
};

// Options of boundingRectWithSize and drawWithRect.
using NSStringDrawingOptions = int64_t;
inline constexpr NSStringDrawingOptions NSStringDrawingUsesLineFragmentOrigin = 1 << 0;
inline constexpr NSStringDrawingOptions NSStringDrawingUsesFontLeading = 1 << 1;
inline constexpr NSStringDrawingOptions NSStringDrawingUsesDeviceMetrics = 1 << 3;
inline constexpr NSStringDrawingOptions NSStringDrawingTruncatesLastVisibleLine = 1 << 5;

class NSAttributedString : public NSCoding {
public:
    struct Run {
        std::string text;   // UTF-8
        NSTextAttributes attributes;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, NSTextAttributes attributes = {});
    // initWithCoder:
    explicit NSAttributedString(NSCoder& coder);
    NSAttributedString(const NSAttributedString&) = default;
    NSAttributedString& operator=(const NSAttributedString&) = default;
    ~NSAttributedString() override = default;

    const std::string& string() const { return string_; }
    size_t length() const;   // UTF-16 units
    // The attributes at a UTF-16 index (empty attributes past the end).
    NSTextAttributes attributesAtIndex(size_t index) const;
    const std::vector<Run>& runs() const { return runs_; }
    bool isEqualToAttributedString(const NSAttributedString& other) const;

    // Measuring and drawing, as NSStringDrawing.h describes for plain strings.
    CGSize size() const;
    CGRect boundingRectWithSize(CGSize size, NSStringDrawingOptions options) const;
    void drawAtPoint(CGPoint point) const;
    void drawInRect(CGRect rect) const;
    void drawWithRect(CGRect rect, NSStringDrawingOptions options) const;

    std::string classForCoder() const override { return "NSAttributedString"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    std::string string_;
    std::vector<Run> runs_;   // adjacent runs never have equal attributes
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}
    explicit NSMutableAttributedString(NSCoder& coder) : NSAttributedString(coder) {}

    std::string classForCoder() const override;

    void appendAttributedString(const NSAttributedString& other);
    void appendString(const std::string& text, const NSTextAttributes& attributes);
    // Replaces the attributes of the UTF-16 range (clamped to the text).
    void setAttributes(const NSTextAttributes& attributes, size_t location, size_t length);
    // Sets only the attributes that `attributes` holds over the range, keeping the others.
    void addAttributes(const NSTextAttributes& attributes, size_t location, size_t length);

private:
    template <class F>
    void editRange(size_t location, size_t length, F&& edit);
    void normalize();
};

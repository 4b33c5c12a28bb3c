#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContextPrivate.h"
#include "platform/graphics/FontSystem.h"

namespace {

constexpr CGFloat kDefaultFontSize = 12;   // the platform's default: Helvetica 12
// Widths beyond this count as unlimited (callers pass 10000 or the largest CGFloat).
constexpr CGFloat kUnlimited = 1e6;
// Sizes pango and cairo lay out and draw faithfully: cairo's fixed-point glyph geometry gives out (and
// loses the fonts it made) far above any text a screen shows.
constexpr CGFloat kSmallestFontSize = 0.01;
constexpr CGFloat kLargestFontSize = 10000;

guint16 channel(CGFloat v) { return guint16(std::lround(std::clamp<CGFloat>(v, 0, 1) * 65535)); }

}  // namespace

PangoFontDescription* TextLayout::describe(const UIFont& font)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.familyName().c_str());
    pango_font_description_set_weight(desc, PangoWeight(font.weight()));
    pango_font_description_set_style(desc, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    const CGFloat size = font.pointSize();
    const CGFloat drawn = size > kSmallestFontSize ? std::min(size, kLargestFontSize) : kSmallestFontSize;   // NaN too
    pango_font_description_set_absolute_size(desc, drawn * PANGO_SCALE);
    return desc;
}

TextLayout::TextLayout(const NSAttributedString& text, CGFloat width, CGFloat heightLimit, bool truncateLastLine)
{
    layout_ = pango_layout_new(FontSystem::context());
    empty_ = text.string().empty();
    NSTextAttributes first = text.attributesAtIndex(0);
    NSParagraphStyle style = first.paragraphStyle ? *first.paragraphStyle : NSParagraphStyle{};
    alignment_ = style.alignment;

    pango_layout_set_text(layout_, text.string().c_str(), int(text.string().size()));
    PangoAttrList* attrs = pango_attr_list_new();
    auto defaultFont = UIFont::systemFontOfSize(kDefaultFontSize);
    guint start = 0;
    for (const NSAttributedString::Run& run : text.runs()) {
        guint end = start + guint(run.text.size());
        PangoFontDescription* desc = describe(run.attributes.font ? *run.attributes.font : *defaultFont);
        PangoAttribute* font = pango_attr_font_desc_new(desc);
        pango_font_description_free(desc);
        font->start_index = start;
        font->end_index = end;
        pango_attr_list_insert(attrs, font);
        CGFloat rgba[4] = {0, 0, 0, 1};
        if (run.attributes.foregroundColor && run.attributes.foregroundColor->CGColor())
            run.attributes.foregroundColor->CGColor()->rgba(rgba);
        PangoAttribute* color = pango_attr_foreground_new(channel(rgba[0]), channel(rgba[1]), channel(rgba[2]));
        color->start_index = start;
        color->end_index = end;
        pango_attr_list_insert(attrs, color);
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(std::max<guint16>(channel(rgba[3]), 1));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_insert(attrs, alpha);
        start = end;
    }
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);

    const bool limited = width > 0 && width < kUnlimited;
    switch (style.lineBreakMode) {
    case NSLineBreakByWordWrapping:
    case NSLineBreakByCharWrapping:
        if (limited) {
            pango_layout_set_width(layout_, int(std::lround(width * PANGO_SCALE)));
            pango_layout_set_wrap(layout_, style.lineBreakMode == NSLineBreakByWordWrapping ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
            if (heightLimit > 0 && heightLimit < kUnlimited && truncateLastLine) {
                pango_layout_set_height(layout_, int(std::lround(heightLimit * PANGO_SCALE)));
                pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
            }
        }
        break;
    case NSLineBreakByClipping:
        clips_ = limited;
        break;
    case NSLineBreakByTruncatingHead:
    case NSLineBreakByTruncatingTail:
    case NSLineBreakByTruncatingMiddle:
        if (limited) {
            // One line per paragraph, shortened with an ellipsis to the width.
            pango_layout_set_width(layout_, int(std::lround(width * PANGO_SCALE)));
            pango_layout_set_height(layout_, -1);
            pango_layout_set_ellipsize(layout_, style.lineBreakMode == NSLineBreakByTruncatingHead     ? PANGO_ELLIPSIZE_START
                                                : style.lineBreakMode == NSLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                                       : PANGO_ELLIPSIZE_END);
        }
        break;
    }

    if (empty_) return;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        Line line;
        line.line = pango_layout_iter_get_line_readonly(iter);
        line.x = CGFloat(logical.x) / PANGO_SCALE;
        line.width = CGFloat(logical.width) / PANGO_SCALE;
        line.top = CGFloat(logical.y) / PANGO_SCALE;
        line.height = CGFloat(logical.height) / PANGO_SCALE;
        line.baseline = CGFloat(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        if (heightLimit > 0 && !lines_.empty() && line.top + line.height > heightLimit + 1e-6) break;
        lines_.push_back(line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

CGSize TextLayout::usedSize() const
{
    CGFloat width = 0, bottom = 0;
    for (const Line& l : lines_) {
        width = std::max(width, l.width);
        bottom = std::max(bottom, l.top + l.height);
    }
    return {width, bottom};
}

CGFloat TextLayout::firstBaseline() const { return lines_.empty() ? 0 : lines_.front().baseline; }

void TextLayout::draw(const CGContextRef& context, CGRect rect) const
{
    if (!context || lines_.empty()) return;
    CGFloat align = 0;
    if (rect.size.width > 0) {
        if (alignment_ == NSTextAlignmentCenter) align = 0.5;
        else if (alignment_ == NSTextAlignmentRight) align = 1;
    }
    CGSize used = usedSize();
    CGRect user = CGRectMake(rect.origin.x + std::min<CGFloat>(0, rect.size.width - used.width) * align, rect.origin.y,
                             std::max(rect.size.width, used.width), used.height);
    CGRect device = CGRectApplyAffineTransform(CGRectInset(user, -2, -2), context->state().ctm);
    const bool clips = clips_;
    context->paint(
        [this, rect, align, clips](cairo_t* cr, CGFloat) {
            if (clips) {
                cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
                cairo_clip(cr);
            }
            for (const Line& l : lines_) {
                CGFloat x = rect.origin.x + (rect.size.width - l.width) * align - l.x;
                cairo_move_to(cr, x, rect.origin.y + l.baseline);
                pango_cairo_show_layout_line(cr, l.line);
            }
        },
        device, false);
}

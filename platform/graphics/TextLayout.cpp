/*
 * Turns an attributed string into pango lines for measuring, drawing and caret placement, and
 * shares the result through a process-wide cache. The constructor flattens the string into a
 * LayoutInput of plain values, serializes that into a byte key and looks the key up in
 * ShapedCache. On a miss, shape builds a PangoLayout with per-run font and colour attributes,
 * applies the break mode, and records the visible lines before the result is cached. usedSize,
 * drawnBox, draw and caretRect only read the immutable Shaped, whose layout owns the
 * PangoLayoutLine pointers the lines keep.
 */
#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Environment.h"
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
// Lines this much wider than the width still count as fitting (rounding of glyph advances).
constexpr CGFloat kFitTolerance = 0.01;

// Maps a 0...1 component to pango's 16-bit scale, clamping first: 0.5 becomes lround(32767.5) =
// 32768, while -0.2 and 1.7 become 0 and 65535.
guint16 channel(CGFloat v) { return guint16(std::lround(std::clamp<CGFloat>(v, 0, 1) * 65535)); }

PangoFontDescription* describeFace(const std::string& family, int weight, bool italic, CGFloat pointSize)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_weight(desc, PangoWeight(weight));
    pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // A request of 0 or -3 draws at 0.01 and one of 20000 at 10000; the absolute size is in pango
    // units, so 12 points are set as 12 * PANGO_SCALE.
    const CGFloat drawn = pointSize > kSmallestFontSize ? std::min(pointSize, kLargestFontSize) : kSmallestFontSize;   // NaN too
    pango_font_description_set_absolute_size(desc, drawn * PANGO_SCALE);
    return desc;
}

}  // namespace

PangoFontDescription* TextLayout::describe(const UIFont& font)
{
    return describeFace(font.familyName(), font.weight(), font.isItalic(), font.pointSize());
}

struct TextLayout::Shaped {
    PangoLayout* layout = nullptr;
    std::vector<Line> lines;
    NSTextAlignment alignment = NSTextAlignmentNatural;
    // Set only in clipping mode with a limited width; draw then clips to the rect and drawnBox
    // trims to it.
    bool clips = false;
    // What cut() reports, set by shape for lines dropped by the height limit, clipped overflow or
    // pango's ellipsizing.
    bool cut = false;

    Shaped() = default;
    Shaped(const Shaped&) = delete;
    Shaped& operator=(const Shaped&) = delete;
    // The layout is owned here and every Line::line points into it, so it must outlive all uses of
    // lines; forbidding copies keeps exactly one unref per layout.
    ~Shaped()
    {
        if (layout) g_object_unref(layout);
    }
};

namespace {

// One run of the text as the layout uses it.
struct RunInput {
    guint end = 0;   // byte offset of the run's end
    std::string family;
    int weight = 400;
    bool italic = false;
    CGFloat size = kDefaultFontSize;
    guint16 red = 0, green = 0, blue = 0, alpha = 0;
};

// Everything a layout is made from; equal inputs make equal layouts.
struct LayoutInput {
    // Held by reference, not copied; a LayoutInput is only used within the constructor call that
    // made it.
    const std::string& text;
    std::vector<RunInput> runs;
    NSParagraphStyle style;
    CGFloat width = 0, heightLimit = 0;
    bool truncate = false;
};

LayoutInput inputOf(const NSAttributedString& text, CGFloat width, CGFloat heightLimit, bool truncate)
{
    LayoutInput in{text.string(), {}, {}, width, heightLimit, truncate};
    // The paragraph style comes from the first character only; later paragraph styles have no
    // effect on the layout.
    const NSTextAttributes first = text.attributesAtIndex(0);
    if (first.paragraphStyle) in.style = *first.paragraphStyle;
    std::shared_ptr<UIFont> defaultFont;
    guint start = 0;
    for (const NSAttributedString::Run& run : text.runs()) {
        RunInput r;
        // Run ends are cumulative byte offsets: runs of 3 and 5 bytes end at 3 and 8.
        r.end = start + guint(run.text.size());
        // Runs without a font use the 12-point system font, made at most once per call and only
        // when some run lacks a font.
        if (!run.attributes.font && !defaultFont) defaultFont = UIFont::systemFontOfSize(kDefaultFontSize);
        const UIFont& font = run.attributes.font ? *run.attributes.font : *defaultFont;
        r.family = font.familyName();
        r.weight = font.weight();
        r.italic = font.isItalic();
        r.size = font.pointSize();
        // Without a colour, or with one that has no CGColor, the run is opaque black.
        CGFloat rgba[4] = {0, 0, 0, 1};
        if (run.attributes.foregroundColor && run.attributes.foregroundColor->CGColor())
            run.attributes.foregroundColor->CGColor()->rgba(rgba);
        r.red = channel(rgba[0]);
        r.green = channel(rgba[1]);
        r.blue = channel(rgba[2]);
        // Alpha never goes below 1, so even a clear colour reaches pango as the smallest nonzero
        // alpha.
        r.alpha = std::max<guint16>(channel(rgba[3]), 1);
        start = r.end;
        in.runs.push_back(std::move(r));
    }
    return in;
}

template <class T>
void appendBytes(std::string& key, const T& value)
{
    // Copies the value's raw bytes, so CGFloats compare by bit pattern: 0 and -0 give different
    // keys.
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendString(std::string& key, const std::string& text)
{
    // The length prefix keeps fields apart: "ab" followed by "c" cannot produce the same bytes as
    // "a" followed by "bc".
    appendBytes(key, text.size());
    key += text;
}

// Serializes every field shape reads; of the paragraph style only alignment and break mode enter,
// as they are all that shape and applyLineBreaking use.
std::string keyOf(const LayoutInput& in)
{
    std::string key;
    key.reserve(in.text.size() + 64 * in.runs.size() + 64);
    appendString(key, in.text);
    for (const RunInput& r : in.runs) {
        appendBytes(key, r.end);
        appendString(key, r.family);
        appendBytes(key, r.weight);
        appendBytes(key, r.italic);
        appendBytes(key, r.size);
        for (guint16 c : {r.red, r.green, r.blue, r.alpha}) appendBytes(key, c);
    }
    appendBytes(key, in.style.alignment);
    appendBytes(key, in.style.lineBreakMode);
    appendBytes(key, in.width);
    appendBytes(key, in.heightLimit);
    appendBytes(key, in.truncate);
    return key;
}

// Enough for every text of a few screens (a label is laid out for its size and for drawing).
constexpr size_t kCachedLayouts = 256;

// The layouts made last, most recently used first, for the fonts they were made with.
class ShapedCache {
public:
    static ShapedCache& shared()
    {
        // Made once on first use and never destroyed; the registered reset empties the cache
        // instead. Static local initialization runs this lambda only once, even with concurrent
        // callers.
        static ShapedCache* cache = [] {
            auto* made = new ShapedCache;
            Environment::registerReset("TextLayout", [made] { made->clear(); });
            return made;
        }();
        return *cache;
    }

    std::shared_ptr<const TextLayout::Shaped> find(PangoContext* context, const std::string& key)
    {
        std::lock_guard lock(mutex_);
        follow(context);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        // A hit moves the entry to the front, so order_ runs from most to least recently used; the
        // returned shared_ptr keeps the layout alive even if the entry is evicted later.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }

    void insert(PangoContext* context, std::string key, std::shared_ptr<const TextLayout::Shaped> shaped)
    {
        std::lock_guard lock(mutex_);
        follow(context);
        // No lock is held while shaping, so two constructors can miss the same key and both shape
        // it; the second result is not stored and its caller keeps its own copy.
        if (index_.count(key)) return;
        order_.emplace_front(std::move(key), std::move(shaped));
        // index_ keys are string_views into the list node's string; list nodes never move on
        // splice or insert, so each view stays valid until its node is erased.
        index_[order_.front().first] = order_.begin();
        if (order_.size() > kCachedLayouts) {
            // With 256 entries, the 257th insert evicts the least recently used one, removing its
            // index entry before the node whose string that view points into is freed.
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

private:
    // Layouts made with other fonts than the context's current ones are dropped.
    void follow(PangoContext* context)
    {
        // pango changes a context's serial whenever its fonts or settings change, so a different
        // context or a new serial empties the cache before any lookup.
        const guint serial = pango_context_get_serial(context);
        if (context == context_ && serial == serial_) return;
        index_.clear();
        order_.clear();
        context_ = context;
        serial_ = serial;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        index_.clear();
        order_.clear();
        // Forgetting the context makes the next follow call adopt the current serial as well.
        context_ = nullptr;
    }

    std::mutex mutex_;
    PangoContext* context_ = nullptr;
    guint serial_ = 0;
    std::list<std::pair<std::string, std::shared_ptr<const TextLayout::Shaped>>> order_;
    std::unordered_map<std::string_view, decltype(order_)::iterator> index_;
};

std::shared_ptr<const TextLayout::Shaped> shape(PangoContext* context, const LayoutInput& in);

}  // namespace

TextLayout::TextLayout(const NSAttributedString& text, CGFloat width, CGFloat heightLimit, bool truncateLastLine)
{
    PangoContext* context = FontSystem::context();
    const LayoutInput in = inputOf(text, width, heightLimit, truncateLastLine);
    // On a hit the shared result is reused as is; on a miss the layout is shaped outside the cache
    // lock and then offered to the cache.
    std::string key = keyOf(in);
    ShapedCache& cache = ShapedCache::shared();
    shaped_ = cache.find(context, key);
    if (shaped_) return;
    shaped_ = shape(context, in);
    cache.insert(context, std::move(key), shaped_);
}

namespace {

void applyLineBreaking(PangoLayout* layout, const LayoutInput& in, bool& clips)
{
    // Widths of 0, negatives and anything from 1e6 up leave pango without a width, so lines break
    // only at line ends whatever the mode; a width of 200 is set as lround(200 * PANGO_SCALE).
    const bool limited = in.width > 0 && in.width < kUnlimited;
    switch (in.style.lineBreakMode) {
    case NSLineBreakByWordWrapping:
    case NSLineBreakByCharWrapping:
        if (limited) {
            pango_layout_set_width(layout, int(std::lround(in.width * PANGO_SCALE)));
            // PANGO_WRAP_WORD_CHAR splits a word longer than the width between characters rather
            // than letting it overflow.
            pango_layout_set_wrap(layout, in.style.lineBreakMode == NSLineBreakByWordWrapping ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
            // A height is given to pango only when truncation is asked for, making it ellipsize
            // the last line that fits; otherwise shape itself drops the lines below the limit.
            if (in.heightLimit > 0 && in.heightLimit < kUnlimited && in.truncate) {
                pango_layout_set_height(layout, int(std::lround(in.heightLimit * PANGO_SCALE)));
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            }
        }
        break;
    case NSLineBreakByClipping:
        // Clipping sets no pango width: lines keep their full length, and draw clips them to the
        // rect instead.
        clips = limited;
        break;
    case NSLineBreakByTruncatingHead:
    case NSLineBreakByTruncatingTail:
    case NSLineBreakByTruncatingMiddle:
        if (limited) {
            // One line per paragraph, shortened with an ellipsis to the width.
            pango_layout_set_width(layout, int(std::lround(in.width * PANGO_SCALE)));
            // A height of -1 tells pango to keep each paragraph on a single line before
            // ellipsizing it.
            pango_layout_set_height(layout, -1);
            pango_layout_set_ellipsize(layout, in.style.lineBreakMode == NSLineBreakByTruncatingHead     ? PANGO_ELLIPSIZE_START
                                               : in.style.lineBreakMode == NSLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                                         : PANGO_ELLIPSIZE_END);
        }
        break;
    }
}

std::shared_ptr<const TextLayout::Shaped> shape(PangoContext* context, const LayoutInput& in)
{
    auto shaped = std::make_shared<TextLayout::Shaped>();
    PangoLayout* layout = shaped->layout = pango_layout_new(context);
    shaped->alignment = in.style.alignment;

    pango_layout_set_text(layout, in.text.c_str(), int(in.text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    guint start = 0;
    for (const RunInput& run : in.runs) {
        PangoFontDescription* desc = describeFace(run.family, run.weight, run.italic, run.size);
        // pango_attr_font_desc_new copies the description, so it is freed at once;
        // pango_attr_list_insert takes ownership of each attribute.
        PangoAttribute* font = pango_attr_font_desc_new(desc);
        pango_font_description_free(desc);
        PangoAttribute* color = pango_attr_foreground_new(run.red, run.green, run.blue);
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(run.alpha);
        for (PangoAttribute* a : {font, color, alpha}) {
            // Font, colour and alpha share the run's byte range, from the previous run's end up to
            // this run's end.
            a->start_index = start;
            a->end_index = run.end;
            pango_attr_list_insert(attrs, a);
        }
        start = run.end;
    }
    // A word broken for want of room is broken as it stands, without an added hyphen: a file's path
    // or an address in an alert must read as it is written.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attrs);
    // The layout keeps its own reference to the list, so this one is released.
    pango_attr_list_unref(attrs);
    applyLineBreaking(layout, in, shaped->clips);

    // Empty text yields no lines, so usedSize is 0 by 0, firstBaseline is 0 and draw paints
    // nothing.
    if (in.text.empty()) return shaped;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        TextLayout::Line line;
        // The line belongs to the layout kept in Shaped, so the pointer stays valid for as long as
        // that Shaped does.
        line.line = pango_layout_iter_get_line_readonly(iter);
        line.x = CGFloat(logical.x) / PANGO_SCALE;
        line.width = CGFloat(logical.width) / PANGO_SCALE;
        line.top = CGFloat(logical.y) / PANGO_SCALE;
        line.height = CGFloat(logical.height) / PANGO_SCALE;
        line.baseline = CGFloat(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        if (in.heightLimit > 0 && !shaped->lines.empty() && line.top + line.height > in.heightLimit + 1e-6) {
            shaped->cut = true;
            break;
        }
        // A clipped line wider than the width by more than the tolerance marks the text as cut but
        // is still kept and drawn.
        if (shaped->clips && line.width > in.width + kFitTolerance) shaped->cut = true;
        shaped->lines.push_back(line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // Ellipsizing done by pango, in wrapping or truncating modes, also counts as cut.
    if (pango_layout_is_ellipsized(layout)) shaped->cut = true;
    return shaped;
}

}  // namespace

CGSize TextLayout::usedSize() const
{
    CGFloat width = 0, bottom = 0;
    for (const Line& l : shaped_->lines) {
        width = std::max(width, l.width);
        // The height is the largest line bottom measured from the layout's top; with no lines the
        // size is 0 by 0.
        bottom = std::max(bottom, l.top + l.height);
    }
    return {width, bottom};
}

CGFloat TextLayout::firstBaseline() const { return shaped_->lines.empty() ? 0 : shaped_->lines.front().baseline; }

bool TextLayout::cut() const { return shaped_->cut; }

const std::vector<TextLayout::Line>& TextLayout::lines() const { return shaped_->lines; }

namespace {

// Where a line of the width lies within rect's width: 0 at the left, 0.5 centred, 1 at the right.
CGFloat alignmentFactor(NSTextAlignment alignment, CGRect rect)
{
    // A rect without width aligns everything left, as natural, justified and any other alignment
    // do.
    if (rect.size.width <= 0) return 0;
    if (alignment == NSTextAlignmentCenter) return 0.5;
    if (alignment == NSTextAlignmentRight) return 1;
    return 0;
}

}  // namespace

CGRect TextLayout::drawnBox(CGRect rect) const
{
    if (shaped_->lines.empty()) return CGRectMake(rect.origin.x, rect.origin.y, 0, 0);
    const CGFloat align = alignmentFactor(shaped_->alignment, rect);
    CGFloat left = std::numeric_limits<CGFloat>::max(), right = std::numeric_limits<CGFloat>::lowest();
    for (const Line& l : shaped_->lines) {
        const CGFloat x = rect.origin.x + (rect.size.width - l.width) * align;
        left = std::min(left, x);
        right = std::max(right, x + l.width);
    }
    // When clipping, the box is trimmed to rect's horizontal span; the height is always the full
    // used height.
    if (shaped_->clips && rect.size.width > 0) {
        left = std::max(left, rect.origin.x);
        right = std::min(right, CGRectGetMaxX(rect));
    }
    return CGRectMake(left, rect.origin.y, right - left, usedSize().height);
}

void TextLayout::draw(const CGContextRef& context, CGRect rect) const
{
    if (!context || shaped_->lines.empty()) return;
    const CGFloat align = alignmentFactor(shaped_->alignment, rect);
    CGSize used = usedSize();
    // When the text is wider than rect and not left-aligned, the painted area starts left of rect:
    // width 100 and text 140, centred, shift it by -20. Its width is the larger of the two.
    CGRect user = CGRectMake(rect.origin.x + std::min<CGFloat>(0, rect.size.width - used.width) * align, rect.origin.y,
                             std::max(rect.size.width, used.width), used.height);
    // The painted area is grown by 2 on each side and mapped through the current transform into
    // device space for paint.
    CGRect device = CGRectApplyAffineTransform(CGRectInset(user, -2, -2), context->state().ctm);
    const bool clips = shaped_->clips;
    const std::vector<Line>& lines = shaped_->lines;
    context->paint(
        [&lines, rect, align, clips](cairo_t* cr, CGFloat) {
            if (clips) {
                cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
                cairo_clip(cr);
            }
            for (const Line& l : lines) {
                // Subtracting l.x cancels pango's own logical offset of the line, so the alignment
                // alone decides where the line starts.
                CGFloat x = rect.origin.x + (rect.size.width - l.width) * align - l.x;
                // pango_cairo_show_layout_line draws the line with its baseline at the current
                // point, hence the move to the line's baseline.
                cairo_move_to(cr, x, rect.origin.y + l.baseline);
                pango_cairo_show_layout_line(cr, l.line);
            }
        },
        device, false);
}

CGRect TextLayout::caretRect(size_t index, CGFloat width) const
{
    PangoLayout* layout = shaped_->layout;
    // index is a byte offset into the UTF-8 text; values past its length are clamped to the end.
    const size_t length = std::strlen(pango_layout_get_text(layout));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, int(std::min(index, length)), &strong, nullptr);
    const CGFloat top = CGFloat(strong.y) / PANGO_SCALE;
    CGFloat x = CGFloat(strong.x) / PANGO_SCALE;
    // Lines stand where draw aligns them within the width.
    CGFloat align = 0;
    // The same factors as alignmentFactor, taken from the width argument rather than from a rect.
    if (shaped_->alignment == NSTextAlignmentCenter) align = 0.5;
    else if (shaped_->alignment == NSTextAlignmentRight) align = 1;
    if (width > 0 && align > 0) {
        for (const Line& l : shaped_->lines) {
            if (top >= l.top - 1e-6 && top < l.top + l.height) x += (width - l.width) * align - l.x;
        }
    }
    return CGRectMake(x, top, 0, CGFloat(strong.height) / PANGO_SCALE);
}

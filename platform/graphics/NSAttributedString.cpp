/*
 * Holds text as one UTF-8 string plus runs whose texts, joined, spell that string, each run with
 * one set of attributes. Public indexes count UTF-16 units, so they become byte offsets by walking
 * UTF-8 lead bytes. Edits split runs at those offsets, change the middle part, and then normalize
 * drops empty runs and merges neighbours with equal attributes. Archives hold one property-list
 * entry per run, and reading them back checks that the runs spell the text.
 */
#include "platform/graphics/NSAttributedString.h"

#include <algorithm>

#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"

namespace {

// Length of one UTF-8 sequence from its lead byte, and the UTF-16 units it makes.
size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    // A lead byte 110xxxxx starts two bytes; for example 0xC3 >> 5 is 6.
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    // A lead byte 11110xxx starts four bytes, a character beyond the Basic Multilingual Plane and
    // the only kind that takes two UTF-16 units.
    if ((lead >> 3) == 0x1E) return 4;
    return 1;   // a stray byte counts as one unit, as a replacement character would
}

// Steps from lead byte to lead byte, counting 2 units for a four-byte sequence and 1 for any
// other. For example "aé😀" has 1+2+4 bytes and 1+1+2 = 4 units.
size_t utf16Length(const std::string& s)
{
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        size_t n = sequenceLength(static_cast<unsigned char>(s[i]));
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

// The byte offset of a UTF-16 index (the end for indexes past it; an index inside a surrogate pair
// rounds up to the end of the character).
size_t byteOffset(const std::string& s, size_t index)
{
    size_t units = 0, i = 0;
    // Example on "aé😀": index 2 stops at byte 3. Index 3 falls inside the emoji's pair, so units
    // jump from 2 to 4 and i goes to 7, the character's end.
    while (i < s.size() && units < index) {
        size_t n = sequenceLength(static_cast<unsigned char>(s[i]));
        units += n == 4 ? 2 : 1;
        i += n;
    }
    // A cut-off sequence at the end can step i past the size, and min keeps the offset inside the
    // string.
    return std::min(i, s.size());
}

bool sameFont(const std::shared_ptr<UIFont>& a, const std::shared_ptr<UIFont>& b)
{
    // The same pointer, both null included, counts as equal; one null and one set never does.
    if (a == b) return true;
    return a && b && a->isEqual(*b);
}

bool sameColor(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b)
{
    if (a == b) return true;
    return a && b && a->isEqual(*b);
}

bool sameStyle(const std::shared_ptr<const NSParagraphStyle>& a, const std::shared_ptr<const NSParagraphStyle>& b)
{
    if (a == b) return true;
    // Styles compare by value, so two separately made default styles are equal.
    return a && b && *a == *b;
}

// Registers each class under the name its classForCoder returns.
const NSCodingRegistrar<NSAttributedString> registrarOfNSAttributedString("NSAttributedString");
const NSCodingRegistrar<NSMutableAttributedString> registrarOfNSMutableAttributedString("NSMutableAttributedString");

Value colorEntry(const UIColor& color)
{
    // Stores the colour's components as they are: two for gray with alpha or four for RGBA, the
    // two counts that colorFromEntry reads back.
    const CGColorRef& cg = color.CGColor();
    const CGFloat* components = CGColorGetComponents(cg);
    Value::Array list;
    for (size_t i = 0; components && i < CGColorGetNumberOfComponents(cg); ++i) list.emplace_back(components[i]);
    return Value(std::move(list));
}

std::shared_ptr<UIColor> colorFromEntry(const Value& entry)
{
    const Value::Array* list = entry.asArray();
    if (!list) return nullptr;
    std::vector<CGFloat> c;
    for (const Value& v : *list) c.push_back(v.doubleValue());
    // Any other count, three components for example, reads back as no colour.
    if (c.size() == 2) return UIColor::colorWithWhite(c[0], c[1]);
    if (c.size() == 4) return UIColor::colorWithRed(c[0], c[1], c[2], c[3]);
    return nullptr;
}

Value runEntry(const NSAttributedString::Run& run)
{
    // Only set attributes get keys, and a paragraph style is kept as just its two numbers.
    Value::Dictionary entry{{"text", Value(run.text)}};
    const NSTextAttributes& a = run.attributes;
    if (a.font) {
        entry["fontName"] = Value(a.font->fontName());
        entry["fontSize"] = Value(a.font->pointSize());
    }
    if (a.foregroundColor) entry["color"] = colorEntry(*a.foregroundColor);
    if (a.paragraphStyle) {
        entry["alignment"] = Value(int64_t(a.paragraphStyle->alignment));
        entry["lineBreakMode"] = Value(int64_t(a.paragraphStyle->lineBreakMode));
    }
    return Value(std::move(entry));
}

NSAttributedString::Run runFromEntry(NSCoder& coder, const Value& entry)
{
    NSAttributedString::Run run;
    if (const Value* text = entry.get("text")) run.text = text->stringValue();
    if (const Value* name = entry.get("fontName")) {
        const Value* size = entry.get("fontSize");
        // A missing size reads as 12 points.
        run.attributes.font = UIFont::fontWithName(name->stringValue(), size ? size->doubleValue() : 12.0);
    }
    if (const Value* color = entry.get("color")) run.attributes.foregroundColor = colorFromEntry(*color);
    // A style is rebuilt only when alignment is present; a lineBreakMode with no alignment is
    // ignored, and a missing one stays word wrapping.
    if (const Value* alignment = entry.get("alignment")) {
        auto style = std::make_shared<NSParagraphStyle>();
        // Alignment is checked against 0 to 4 here, and the line-break mode against 0 to 5 below.
        style->alignment = checkedEnumerator(coder, "a run's alignment", alignment->longLongValue(), NSTextAlignmentLeft, NSTextAlignmentNatural);
        if (const Value* mode = entry.get("lineBreakMode"))
            style->lineBreakMode = checkedEnumerator(coder, "a run's line break mode", mode->longLongValue(), NSLineBreakByWordWrapping,
                                                     NSLineBreakByTruncatingMiddle);
        run.attributes.paragraphStyle = std::move(style);
    }
    return run;
}

}  // namespace

// A missing NSString key reads as empty text.
NSAttributedString::NSAttributedString(NSCoder& coder) : string_(coder.decodeStringForKey("NSString").value_or(""))
{
    const Value runs = coder.decodePropertyListForKey("NSAttributes");
    size_t covered = 0;
    if (const Value::Array* list = runs.asArray()) {
        for (const Value& entry : *list) {
            Run run = runFromEntry(coder, entry);
            // An empty run covers nothing and is skipped.
            if (run.text.empty()) continue;
            covered += run.text.size();
            runs_.push_back(std::move(run));
        }
    }
    // Runs that do not spell the text out are not trusted: the text keeps no attributes then.
    std::string joined;
    for (const Run& run : runs_) joined += run.text;
    // The joined text is what proves the runs match; for example runs "ba" for text "ab" cover the
    // right length but spell something else.
    if (covered != string_.size() || joined != string_) {
        runs_.clear();
        // Empty text keeps no runs at all, as the text constructor does.
        if (!string_.empty()) runs_.push_back({string_, {}});
    }
}

void NSAttributedString::encodeWithCoder(NSCoder& coder) const
{
    // The text and the runs are written apart, and reading compares them.
    coder.encodeString(string_, "NSString");
    Value::Array runs;
    for (const Run& run : runs_) runs.push_back(runEntry(run));
    coder.encodePropertyList(Value(std::move(runs)), "NSAttributes");
}

// The mutable class archives under its own registered name, so it reads back as a mutable string.
std::string NSMutableAttributedString::classForCoder() const { return "NSMutableAttributedString"; }

bool NSTextAttributes::isEqual(const NSTextAttributes& other) const
{
    // Each attribute compares by pointer first and then by value, so a null attribute equals only
    // another null one.
    return sameFont(font, other.font) && sameColor(foregroundColor, other.foregroundColor) &&
           sameStyle(paragraphStyle, other.paragraphStyle);
}

NSAttributedString::NSAttributedString(std::string text, NSTextAttributes attributes) : string_(std::move(text))
{
    // Empty text gets no run, so attributes given with it are dropped.
    if (!string_.empty()) runs_.push_back({string_, std::move(attributes)});
}

// Counted on each call by walking the UTF-8 text; runs_ play no part.
size_t NSAttributedString::length() const { return utf16Length(string_); }

NSTextAttributes NSAttributedString::attributesAtIndex(size_t index) const
{
    // The index becomes a byte offset, and the run whose byte span holds it answers. For example,
    // runs "ab" and "cd" with index 3 give offset 3, which falls in the second run's span 2 to 4.
    size_t offset = byteOffset(string_, index);
    if (offset >= string_.size()) return {};
    size_t start = 0;
    for (const Run& run : runs_) {
        if (offset < start + run.text.size()) return run.attributes;
        start += run.text.size();
    }
    return {};
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const
{
    // Run boundaries count too, so equal text with equal attributes split at different places
    // compares unequal.
    if (string_ != other.string_ || runs_.size() != other.runs_.size()) return false;
    for (size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].text != other.runs_[i].text || !runs_[i].attributes.isEqual(other.runs_[i].attributes)) return false;
    return true;
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other)
{
    // Each run goes through appendString, so the first one merges with this string's last run when
    // their attributes are equal.
    for (const Run& run : other.runs()) appendString(run.text, run.attributes);
}

void NSMutableAttributedString::appendString(const std::string& text, const NSTextAttributes& attributes)
{
    // Empty text would only add an empty run, so nothing changes.
    if (text.empty()) return;
    string_ += text;
    runs_.push_back({text, attributes});
    // normalize merges the new run into the previous one when their attributes are equal, so
    // adjacent runs stay distinct.
    normalize();
}

template <class F>
void NSMutableAttributedString::editRange(size_t location, size_t length, F&& edit)
{
    // The UTF-16 range becomes a byte range clamped to the text; for example location 1 and length
    // 5 on "abc" give bytes 1 to 3.
    size_t from = byteOffset(string_, location);
    size_t to = byteOffset(string_, location + length);
    // A zero length, or a range that starts at or past the end, leaves the runs as they are.
    if (from >= to) return;
    std::vector<Run> out;
    size_t start = 0;
    for (Run& run : runs_) {
        size_t end = start + run.text.size();
        // Clamping both bounds into the run splits it into up to three parts: before, inside
        // (edited) and after. For example run "hello" at bytes 0 to 5 with range 1 to 3 gives "h",
        // the edited "el", and "lo".
        size_t a = std::clamp(from, start, end), b = std::clamp(to, start, end);
        if (a > start) out.push_back({run.text.substr(0, a - start), run.attributes});
        if (b > a) {
            Run middle{run.text.substr(a - start, b - a), run.attributes};
            edit(middle.attributes);
            out.push_back(std::move(middle));
        }
        if (end > b) out.push_back({run.text.substr(b - start), run.attributes});
        start = end;
    }
    runs_ = std::move(out);
    // Splitting can leave equal neighbours, for example when a run gets its own attributes back,
    // and normalize merges them again.
    normalize();
}

void NSMutableAttributedString::setAttributes(const NSTextAttributes& attributes, size_t location, size_t length)
{
    // The range takes exactly these attributes, so fields left null in them clear the range's.
    editRange(location, length, [&](NSTextAttributes& a) { a = attributes; });
}

void NSMutableAttributedString::addAttributes(const NSTextAttributes& attributes, size_t location, size_t length)
{
    // Only the fields set in `attributes` replace the range's; null fields keep what is there, so
    // this can never remove an attribute.
    editRange(location, length, [&](NSTextAttributes& a) {
        if (attributes.font) a.font = attributes.font;
        if (attributes.foregroundColor) a.foregroundColor = attributes.foregroundColor;
        if (attributes.paragraphStyle) a.paragraphStyle = attributes.paragraphStyle;
    });
}

// Drops empty runs and adds each run's text to the previous run when their attributes are equal.
// For example "a"(red), "b"(red), ""(blue), "c"(blue) become "ab"(red) and "c"(blue).
void NSMutableAttributedString::normalize()
{
    std::vector<Run> merged;
    for (Run& run : runs_) {
        if (run.text.empty()) continue;
        if (!merged.empty() && merged.back().attributes.isEqual(run.attributes)) merged.back().text += run.text;
        else merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

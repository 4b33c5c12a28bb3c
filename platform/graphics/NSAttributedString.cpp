#include "platform/graphics/NSAttributedString.h"

#include <algorithm>

namespace {

// Length of one UTF-8 sequence from its lead byte, and the UTF-16 units it makes.
size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;   // a stray byte counts as one unit, as a replacement character would
}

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
    while (i < s.size() && units < index) {
        size_t n = sequenceLength(static_cast<unsigned char>(s[i]));
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return std::min(i, s.size());
}

bool sameFont(const std::shared_ptr<UIFont>& a, const std::shared_ptr<UIFont>& b)
{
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
    return a && b && *a == *b;
}

}  // namespace

bool NSTextAttributes::isEqual(const NSTextAttributes& other) const
{
    return sameFont(font, other.font) && sameColor(foregroundColor, other.foregroundColor) &&
           sameStyle(paragraphStyle, other.paragraphStyle);
}

NSAttributedString::NSAttributedString(std::string text, NSTextAttributes attributes) : string_(std::move(text))
{
    if (!string_.empty()) runs_.push_back({string_, std::move(attributes)});
}

size_t NSAttributedString::length() const { return utf16Length(string_); }

NSTextAttributes NSAttributedString::attributesAtIndex(size_t index) const
{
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
    if (string_ != other.string_ || runs_.size() != other.runs_.size()) return false;
    for (size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].text != other.runs_[i].text || !runs_[i].attributes.isEqual(other.runs_[i].attributes)) return false;
    return true;
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other)
{
    for (const Run& run : other.runs()) appendString(run.text, run.attributes);
}

void NSMutableAttributedString::appendString(const std::string& text, const NSTextAttributes& attributes)
{
    if (text.empty()) return;
    string_ += text;
    runs_.push_back({text, attributes});
    normalize();
}

template <class F>
void NSMutableAttributedString::editRange(size_t location, size_t length, F&& edit)
{
    size_t from = byteOffset(string_, location);
    size_t to = byteOffset(string_, location + length);
    if (from >= to) return;
    std::vector<Run> out;
    size_t start = 0;
    for (Run& run : runs_) {
        size_t end = start + run.text.size();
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
    normalize();
}

void NSMutableAttributedString::setAttributes(const NSTextAttributes& attributes, size_t location, size_t length)
{
    editRange(location, length, [&](NSTextAttributes& a) { a = attributes; });
}

void NSMutableAttributedString::addAttributes(const NSTextAttributes& attributes, size_t location, size_t length)
{
    editRange(location, length, [&](NSTextAttributes& a) {
        if (attributes.font) a.font = attributes.font;
        if (attributes.foregroundColor) a.foregroundColor = attributes.foregroundColor;
        if (attributes.paragraphStyle) a.paragraphStyle = attributes.paragraphStyle;
    });
}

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

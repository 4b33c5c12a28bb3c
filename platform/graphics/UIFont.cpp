/*
 * Creates UIFont values from the faces FontSystem knows and answers name queries over those faces;
 * a font never changes apart from its lazily loaded metrics. fontWithName resolves names through
 * FontSystem::faceNamed, and the system fonts come from systemFace. The first call to ascender or
 * descender asks pango, through TextLayout::describe and the shared FontSystem context, for the
 * font's metrics, which are then cached.
 */
#include "platform/graphics/UIFont.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/graphics/FontSystem.h"
#include "platform/graphics/TextLayout.h"

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, CGFloat size)
{
    const FontSystem::Face* face = FontSystem::faceNamed(name);
    // Unknown names give null rather than a fallback font.
    if (!face) return nullptr;
    return std::make_shared<UIFont>(name, face->family, face->weight, face->italic, size);
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size)
{
    const FontSystem::Face& face = FontSystem::systemFace(false);
    return std::make_shared<UIFont>(face.postScriptName, face.family, face.weight, face.italic, size);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size)
{
    const FontSystem::Face& face = FontSystem::systemFace(true);
    return std::make_shared<UIFont>(face.postScriptName, face.family, face.weight, face.italic, size);
}

std::vector<std::string> UIFont::familyNames()
{
    std::set<std::string> names;
    for (const FontSystem::Face& f : FontSystem::faces()) names.insert(f.family);
    // The set drops duplicate family names and returns them sorted.
    return {names.begin(), names.end()};
}

std::vector<std::string> UIFont::fontNamesForFamilyName(const std::string& family)
{
    std::vector<std::string> names;
    for (const FontSystem::Face& f : FontSystem::faces())
        if (f.family == family) names.push_back(f.postScriptName);
    std::sort(names.begin(), names.end());
    return names;
}

bool UIFont::registerFontFile(const std::filesystem::path& file) { return FontSystem::registerFile(file); }

UIFont::UIFont(std::string fontName, std::string familyName, int weight, bool italic, CGFloat pointSize)
    : fontName_(std::move(fontName)), familyName_(std::move(familyName)), weight_(weight), italic_(italic),
      pointSize_(pointSize)
{
}

std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat size) const
{
    return std::make_shared<UIFont>(fontName_, familyName_, weight_, italic_, size);
}

void UIFont::loadMetrics() const
{
    // Metrics are measured once per font object and afterwards served from the cached fields.
    if (metricsLoaded_) return;
    PangoFontDescription* desc = TextLayout::describe(*this);
    PangoFontMetrics* metrics = pango_context_get_metrics(FontSystem::context(), desc, nullptr);
    ascender_ = CGFloat(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    // pango's descent is positive below the baseline; negating it makes descender negative, so
    // ascender - descender in lineHeight adds both extents.
    descender_ = -CGFloat(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(desc);
    metricsLoaded_ = true;
}

CGFloat UIFont::ascender() const
{
    loadMetrics();
    return ascender_;
}

CGFloat UIFont::descender() const
{
    loadMetrics();
    return descender_;
}

CGFloat UIFont::lineHeight() const { return ascender() - descender() + leading(); }

bool UIFont::isEqual(const UIFont& other) const
{
    // Only the name and the point size are compared.
    return fontName_ == other.fontName_ && pointSize_ == other.pointSize_;
}

std::string UIFont::description() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2fpt", pointSize_);
    std::string out = "<UIFont> font-family: \"";
    out += familyName_;
    out += "\"; font-weight: ";
    // Weights of 700 and up print as bold, anything lighter as normal.
    out += weight_ >= 700 ? "bold" : "normal";
    out += "; font-style: ";
    out += italic_ ? "italic" : "normal";
    out += "; font-size: ";
    out += buf;
    return out;
}

#pragma once
// UIFont: a font face at a point size, for measuring and drawing text (NSStringDrawing.h).
// Immutable; shared by reference (std::shared_ptr<UIFont>).
//
// Only the fonts shipped in the bundle's fonts/ folder exist (DejaVu Sans and DejaVu Sans Bold, and
// any font file added there or registered with registerFontFile), so that text measures the same on
// every machine. The system font is DejaVu Sans ("DejaVuSans"), the bold system font DejaVu Sans Bold
// ("DejaVuSans-Bold"); the classic names "Helvetica", "HelveticaNeue" and their "-Bold" stand for
// them. A font file is also known by its file name without extension ("IconFont" for IconFont.ttf).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class UIFont {
public:
    // Null when no known face has that name.
    static std::shared_ptr<UIFont> fontWithName(const std::string& name, CGFloat size);
    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);
    // Families of the known faces, sorted; and the PostScript names of one family's faces.
    static std::vector<std::string> familyNames();
    static std::vector<std::string> fontNamesForFamilyName(const std::string& family);
    // Makes a font file known for the rest of the process; false when it cannot be read.
    static bool registerFontFile(const std::filesystem::path& file);

    UIFont(std::string fontName, std::string familyName, int weight, bool italic, CGFloat pointSize);

    std::shared_ptr<UIFont> fontWithSize(CGFloat size) const;
    // The name the font was asked for (the PostScript name for the system fonts).
    const std::string& fontName() const { return fontName_; }
    const std::string& familyName() const { return familyName_; }
    CGFloat pointSize() const { return pointSize_; }
    int weight() const { return weight_; }
    bool isItalic() const { return italic_; }

    // Metrics in points: ascender above the baseline (positive), descender below it (negative), and
    // the height of one line of text (ascender - descender + leading).
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat leading() const { return 0; }
    CGFloat lineHeight() const;

    bool isEqual(const UIFont& other) const;
    std::string description() const;

private:
    void loadMetrics() const;

    std::string fontName_;
    std::string familyName_;
    int weight_;
    bool italic_;
    CGFloat pointSize_;
    mutable bool metricsLoaded_ = false;
    mutable CGFloat ascender_ = 0, descender_ = 0;
};

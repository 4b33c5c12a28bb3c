#pragma once
// IconButton: a button that draws its own rounded, coloured background in one of two looks, takes its
// colour from a small set of button types, and can show an icon of the font "IconFont" alone or beside
// its title. The title's colour and shadow follow the lightness of the colour.
//
// Made with std::make_shared. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/UIButton.h"

// Button types; any other code has the default colour.
enum IconButtonType : int32_t {
    IconButtonTypeDefault = 0,
    IconButtonTypePrimary = 1,
    IconButtonTypeInfo = 2,
    IconButtonTypeSuccess = 3,
    IconButtonTypeWarning = 4,
    IconButtonTypeDanger = 5,
    IconButtonTypeInverse = 6,
    IconButtonTypeTwitter = 7,
    IconButtonTypeFacebook = 8,
    IconButtonTypePurple = 9,
    IconButtonTypeGray = 10,
};

// Looks: 0 the older gradient look, 1 the flat look; other styles draw no background.
enum IconButtonStyle : int32_t {
    IconButtonStyleV2 = 0,
    IconButtonStyleV3 = 1,
};

class IconButton : public UIButton {
public:
    // The plain initialiser (and the storyboard's): setup only, the title keeps the button's font.
    IconButton();
    // setup, then the title attributes of the style.
    explicit IconButton(CGRect frame);
    IconButton(CGRect frame, std::shared_ptr<UIColor> color, int32_t style);
    IconButton(CGRect frame, int32_t type, int32_t style);
    // With the icon's glyph as the normal title, centred, in "IconFont" at `fontSize`.
    IconButton(CGRect frame, std::shared_ptr<UIColor> color, int32_t style, int32_t icon, CGFloat fontSize);
    IconButton(CGRect frame, int32_t type, int32_t style, int32_t icon, CGFloat fontSize);

    // A 40 × 40 button showing the icon at 20 points.
    static std::shared_ptr<IconButton> awesomeButtonWithOnlyIcon(int32_t icon, std::shared_ptr<UIColor> color, int32_t style);
    static std::shared_ptr<IconButton> awesomeButtonWithOnlyIcon(int32_t icon, int32_t type, int32_t style);

    // The colour of a type in a style (style 0 the V2 colours, any other the V3 ones).
    static std::shared_ptr<UIColor> colorForButtonType(int32_t type, int32_t style);
    static std::shared_ptr<UIColor> colorForV2StyleButtonWithType(int32_t type);
    static std::shared_ptr<UIColor> colorForV3StyleButtonWithType(int32_t type);

    // The base colour. Setting it also sets the title colours for its lightness and redraws.
    const std::shared_ptr<UIColor>& color() const { return color_; }
    void setColor(std::shared_ptr<UIColor> color);
    // Whether the disabled state gets its own title colour and a darker gradient.
    bool shouldShowDisabled() const { return shouldShowDisabled_; }
    void setShouldShowDisabled(bool flag);
    int32_t style() const { return style_; }
    void setStyle(int32_t style) { style_ = style; }
    // setColor with the type's colour in the current style.
    void setType(int32_t type);
    // Style 0: bold system font of 17 with a title shadow offset (0, -1); style 1: system font of 17.
    void setTextAttributesForStyle(int32_t style);

    // Puts the icon's glyph before (with a blank) or after (with two blanks) the normal title, or makes
    // it the title when that is blank, and shows the title in "IconFont" at its current size. Letters
    // the icon font lacks are drawn in the system font.
    void addAwesomeIcon(int32_t icon, bool beforeTitle);

    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;
    void drawRect(CGRect rect) override;
    void drawRectForIconButtonStyleV2(CGRect rect);
    void drawRectForIconButtonStyleV3(CGRect rect);

private:
    void setup();
    void showIcon(int32_t icon, CGFloat fontSize);
    void setDisabledTitleColor();

    std::shared_ptr<UIColor> color_;
    bool shouldShowDisabled_ { false };
    int32_t style_ { IconButtonStyleV3 };
};

#pragma once

// The look of the whole program in one place: the colours, font sizes and
// metrics every widget uses, the palette, and the application style sheet
// that widgets pick their rules from by class and object name.

#include <QObject>
#include <QPalette>
#include <QString>

namespace orvane::ui {

// Colour marks state, not decoration: amber for what is still owed, red for
// what was overpaid or failed, sage teal for what is settled or primary.
inline constexpr const char* IVORY = "#F7F5F0";
inline constexpr const char* CHARCOAL = "#2B2E34";
inline constexpr const char* INK_NAVY = "#1D2A3A";
inline constexpr const char* SAGE_TEAL = "#2F6F6A";
inline constexpr const char* AMBER = "#C9922E";
inline constexpr const char* MUTED_RED = "#C94A4A";
inline constexpr const char* SURFACE = "#FFFFFF";
inline constexpr const char* BORDER = "#DDDCD6";
inline constexpr const char* SOFT_TEAL = "#E5EFEC";
inline constexpr const char* SOFT_NEUTRAL = "#EEF1EF";
// Dark enough for a field's or check box's edge to stand out 3:1 from white.
inline constexpr const char* BORDER_STRONG = "#8E8D85";
inline constexpr const char* ROW_LINE = "#EDECE7";
inline constexpr const char* ALT_ROW = "#FAFAF8";
inline constexpr const char* NAV_TEXT = "#E2E6E9";
inline constexpr const char* NAV_TEXT_MUTED = "#CBD2D8";
inline constexpr const char* NAV_HOVER = "#26384C";
inline constexpr const char* TEAL_HOVER = "#285F5B";
inline constexpr const char* TEAL_PRESSED = "#234F4C";
inline constexpr const char* TEAL_BORDER = "#C8DCD6";
inline constexpr const char* AMBER_TEXT = "#7B5514";
// Error text is darker than MUTED_RED: that one falls below the AA contrast
// level on the light error background, so it only draws the border.
inline constexpr const char* RED_TEXT = "#B33C3C";
// Readable at 4.5:1 on the selection's light teal as well as on white.
inline constexpr const char* MUTED_TEXT = "#696961";
inline constexpr const char* AMBER_SOFT = "#FBF2E2";
inline constexpr const char* RED_SOFT = "#FBEAEA";
inline constexpr const char* RED_HOVER = "#AD3F3F";
inline constexpr const char* DISABLED_BG = "#F2F1EC";
inline constexpr const char* DISABLED_TEXT = "#9A9A93";
inline constexpr const char* DISABLED_BORDER = "#DEDDD7";
inline constexpr const char* SCROLL_HANDLE = "#C6C5BE";
inline constexpr const char* SCROLL_HANDLE_HOVER = "#A9A8A1";

// Font sizes in points.
inline constexpr double FONT_BODY = 10.5;
inline constexpr double FONT_CAPTION = 9.0;
inline constexpr double FONT_SECTION = 12.5;
inline constexpr double FONT_PAGE_TITLE = 18.0;
inline constexpr double FONT_BRAND = 12.5;
inline constexpr double FONT_METRIC = 20.0;

// Metrics in pixels.
inline constexpr int SECTION_GAP = 16;
inline constexpr int CARD_GAP = 16;
inline constexpr int BUTTON_SPACING = 8;     // between the buttons (and fields) of one row
inline constexpr int LEAST_CARD_WIDTH = 160; // narrower, metric cards go two to a line
inline constexpr int SHORT_FIELD_WIDTH = 150;
inline constexpr int INPUT_HEIGHT = 36;
inline constexpr int PRIMARY_HEIGHT = 40;
inline constexpr int SECONDARY_HEIGHT = 36;
inline constexpr int IN_TABLE_HEIGHT = 26;
inline constexpr int TABLE_ROW_HEIGHT = 32;
inline constexpr int FOCUS_WIDTH = 2;

// Qt's default palette with the roles the style sheet cannot reach set from
// the colours above, in every colour group.
QPalette build_palette();

// The one application-wide style sheet; widgets pick their rules by class
// and object name.
QString build_stylesheet(const QString& font_family);

// The style sheet draws a field's placeholder at half the alpha of its text
// colour (3:1 on white): while this object lives, every field's placeholder
// is drawn in MUTED_TEXT (5.5:1) instead. It watches the application's
// events for fields being styled.
class ReadablePlaceholders : public QObject {
  public:
    explicit ReadablePlaceholders(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace orvane::ui

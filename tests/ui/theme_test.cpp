/*
 * Checks the application's look at two levels: the stylesheet text and palette as built, and the
 * colours that real buttons end up with. The text tests cover substitution of the constants and
 * quoting of the font family. The rendering tests put a button in a host widget that carries the
 * sheet, show it and run the event loop, because a style sheet takes effect when widgets are
 * polished. Disabled buttons are then judged by a grabbed pixel or by their resolved palette.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

QColor colour(const char* hex)
{
    return QColor(QString::fromLatin1(hex));
}

TEST(Theme, FirstRuleCarriesTheQuotedFamily)
{
    const QString sheet = build_stylesheet(QStringLiteral("맑은 고딕"));
    EXPECT_TRUE(
        sheet.startsWith(QStringLiteral("QWidget { color: #1D2A3A; font-family: \"맑은 고딕\"; font-size: 10.5pt; }")));
    // Constants are written between @ signs in the template, so a single one left over means a
    // name was not replaced.
    EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "every constant is substituted";
}

TEST(Theme, FamilyCannotBreakOutOfItsString)
{
    // The quotes must come out escaped, and the @SURFACE@ inside the family must survive as text,
    // so the family may not pass through the constant substitution.
    const QString sheet = build_stylesheet(QStringLiteral("Evil\"; color: red; x: \"@SURFACE@"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-family: \"Evil\\\"; color: red; x: \\\"@SURFACE@\";")));
}

TEST(Theme, PaletteSetsItsRolesInEveryGroupAndDisabledText)
{
    const QPalette palette = build_palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(palette.color(group, QPalette::Window), colour(IVORY));
        EXPECT_EQ(palette.color(group, QPalette::Text), colour(INK_NAVY));
        EXPECT_EQ(palette.color(group, QPalette::Highlight), colour(SOFT_TEAL));
        EXPECT_EQ(palette.color(group, QPalette::AlternateBase), colour(ALT_ROW));
    }
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Base), colour(SURFACE));
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        EXPECT_EQ(palette.color(QPalette::Disabled, role), colour(DISABLED_TEXT));
    }
}

// The colour a disabled button of `object_name` is filled with.
QColor disabled_fill(const char* object_name)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    QPushButton button(QStringLiteral("저장"), &host);
    // The sheet tells the buttons apart by object name, so it is set before the show that polishes
    // them.
    button.setObjectName(QString::fromLatin1(object_name));
    button.setEnabled(false);
    button.resize(160, 40);
    host.resize(200, 60);
    host.show();
    QApplication::processEvents();
    const QImage image = button.grab().toImage();
    // Near the left edge at half height, e.g. (8, 20) in a 160 by 40 image, which misses the
    // centred caption and the border.
    return image.pixelColor(8, image.height() / 2);
}

TEST(Theme, DisabledButtonsLookDisabled)
{
    EXPECT_EQ(disabled_fill("primaryButton"), colour(DISABLED_TEXT));
    EXPECT_EQ(disabled_fill("secondaryButton"), colour(DISABLED_BG));
    // A disabled delete must not keep looking like a live red button.
    EXPECT_EQ(disabled_fill("dangerButton"), colour(DISABLED_BG));
}

TEST(Theme, DisabledPrimaryButtonKeepsWhiteText)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    QPushButton button(QStringLiteral("저장"), &host);
    button.setObjectName(QStringLiteral("primaryButton"));
    button.setEnabled(false);
    host.show();
    QApplication::processEvents();
    // Qt writes a style sheet's text colour into the widget's palette, so it can be read without
    // searching glyph pixels.
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), colour(SURFACE));
}

} // namespace
} // namespace orvane::ui

#include "ui/theme.h"

#include "support/contrast.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// What a button shows: the colour of its frame's side and of its fill.
struct ButtonLook {
    QColor border;
    QColor fill;
};

ButtonLook look_of(QPushButton* button)
{
    const QImage image = button->grab().toImage();
    return {image.pixelColor(0, image.height() / 2), image.pixelColor(8, image.height() / 2)};
}

// Qt's own boxes: the one the app lock shows after a wrong password and the
// password prompt itself.
TEST(Theme, DialogButtonsAreOutlinedTheDefaultFilledAndEachWideEnough)
{
    QMessageBox message(QMessageBox::Warning, QStringLiteral("앱 잠금 해제"),
                        QStringLiteral("비밀번호가 맞지 않습니다."), QMessageBox::Ok | QMessageBox::Cancel);
    message.setDefaultButton(QMessageBox::Ok);
    message.button(QMessageBox::Ok)->setText(QStringLiteral("확인"));
    message.button(QMessageBox::Cancel)->setText(QStringLiteral("취소"));
    QInputDialog prompt;
    prompt.setLabelText(QStringLiteral("앱 비밀번호를 입력하세요."));
    for (QDialog* dialog : std::initializer_list<QDialog*>{&message, &prompt}) {
        dialog->setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
        dialog->show();
        QApplication::processEvents();
        const QList<QPushButton*> buttons = dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 2);
        int defaults = 0;
        for (QPushButton* button : buttons) {
            const std::string text = button->text().toStdString();
            const ButtonLook look = look_of(button);
            if (button->isDefault()) {
                ++defaults;
                EXPECT_EQ(look.fill, colour(SAGE_TEAL)) << text;
                EXPECT_EQ(look.border, colour(button->hasFocus() ? INK_NAVY : SAGE_TEAL)) << text;
            } else {
                EXPECT_EQ(look.fill, colour(SURFACE)) << text;
                EXPECT_EQ(look.border, colour(BORDER_STRONG)) << text;
            }
            EXPECT_GE(button->contentsRect().width(), button->fontMetrics().horizontalAdvance(button->text())) << text;
            EXPECT_GE(button->height(), 36) << text;
        }
        EXPECT_EQ(defaults, 1);
        dialog->hide();
    }
}

// The contrast ratio of two of the theme's colours.
double contrast(const char* first, const char* second)
{
    return orvane::testing::contrast(colour(first), colour(second));
}

// Text at least 4.5:1 where it is drawn; what marks a control, its state or
// the focus at least 3:1 against what it lies on. Disabled controls and the
// frames of surfaces (decoration, not controls) are not held to a ratio.
TEST(Theme, ColourPairsMeetTheContrastRatios)
{
    struct Pair {
        const char* foreground;
        const char* background;
        const char* where;
    };
    const Pair text[] = {
        {INK_NAVY, SURFACE, "body text"},
        {INK_NAVY, IVORY, "window text"},
        {INK_NAVY, SOFT_TEAL, "a selected row"},
        {INK_NAVY, ALT_ROW, "an alternate row"},
        {CHARCOAL, SOFT_NEUTRAL, "table headers, neutral status"},
        {CHARCOAL, SURFACE, "hints"},
        {MUTED_TEXT, SURFACE, "placeholders, empty states, zero balances"},
        {MUTED_TEXT, ALT_ROW, "zero balances on an alternate row"},
        {MUTED_TEXT, SOFT_TEAL, "zero balances on a selected row"},
        {AMBER_TEXT, SURFACE, "owed balances"},
        {AMBER_TEXT, SOFT_TEAL, "owed balances on a selected row"},
        {AMBER_TEXT, AMBER_SOFT, "warning status"},
        {RED_TEXT, SURFACE, "overpaid balances"},
        {RED_TEXT, SOFT_TEAL, "overpaid balances on a selected row"},
        {RED_TEXT, RED_SOFT, "error status"},
        {SAGE_TEAL, SURFACE, "settled values"},
        {SAGE_TEAL, SOFT_TEAL, "success status"},
        {SURFACE, SAGE_TEAL, "primary buttons, a checked navigation button"},
        {SURFACE, TEAL_HOVER, "a primary button under the pointer"},
        {SURFACE, MUTED_RED, "danger buttons"},
        {NAV_TEXT, INK_NAVY, "navigation"},
        {NAV_TEXT, NAV_HOVER, "navigation under the pointer"},
        {NAV_TEXT_MUTED, INK_NAVY, "navigation captions"},
    };
    for (const Pair& pair : text) {
        EXPECT_GE(contrast(pair.foreground, pair.background), 4.5) << pair.where;
    }
    const Pair marks[] = {
        {BORDER_STRONG, SURFACE, "the edge of a field, a check box or a secondary button"},
        {BORDER_STRONG, IVORY, "the same on the window background"},
        {SAGE_TEAL, SURFACE, "a focused field's edge, a checked box, a focused table"},
        {SAGE_TEAL, SOFT_TEAL, "the bar of a selected row"},
        {SAGE_TEAL, ALT_ROW, "the bar of a selected alternate row"},
        {INK_NAVY, SOFT_TEAL, "the focused cell of a selected row"},
        {INK_NAVY, SURFACE, "the focused cell, a focused primary button"},
        {SOFT_TEAL, INK_NAVY, "a focused navigation button"},
    };
    for (const Pair& pair : marks) {
        EXPECT_GE(contrast(pair.foreground, pair.background), 3.0) << pair.where;
    }
}

TEST(Theme, PlaceholdersAreDrawnReadably)
{
    const ReadablePlaceholders readable;
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    QLineEdit field(&host);
    field.setPlaceholderText(QStringLiteral("강사 또는 강좌 검색"));
    field.resize(240, 36);
    host.resize(260, 60);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), colour(MUTED_TEXT));
    // Styled again, as when a sheet above it changes.
    host.setStyleSheet(build_stylesheet(QStringLiteral("Serif")));
    QApplication::processEvents();
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), colour(MUTED_TEXT));
    EXPECT_EQ(build_palette().color(QPalette::PlaceholderText), colour(MUTED_TEXT));
}

// A header measured in a font other than the one it is drawn in is wider
// than its text, which on a narrow page keeps the columns after it out of
// sight, or narrower, which cuts its text.
TEST(Theme, TableHeadersAreMeasuredInTheFontTheyAreDrawnIn)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    QStandardItemModel model(1, 2);
    const QString heading = QStringLiteral("근로자원부번호");
    model.setHorizontalHeaderLabels({heading, QStringLiteral("성명")});
    QTableView table(&host);
    table.setModel(&model);
    table.resize(400, 120);
    host.resize(420, 140);
    host.show();
    QApplication::processEvents();
    QHeaderView* header = table.horizontalHeader();
    header->resizeSection(0, header->sectionSizeHint(0));
    QApplication::processEvents();

    // The columns of the first section where the heading's letters leave ink.
    const QImage image = header->grab().toImage();
    const QColor background = image.pixelColor(1, image.height() / 2);
    int first = -1;
    int last = -1;
    for (int x = 0; x < header->sectionSize(0); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.lightness() - background.lightness()) > 60) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "the heading is drawn";
    const int ink = last - first + 1;
    // The font the header is measured in spans the heading as its ink does
    // (a letter's side bearings aside), and the section holds it whole.
    const int measured = header->fontMetrics().horizontalAdvance(heading);
    EXPECT_LE(std::abs(measured - ink), ink / 10) << "measured " << measured << ", drawn " << ink;
    const int padding = 6; // the section's own, each side
    EXPECT_GE(header->sectionSizeHint(0), ink + 2 * padding) << "wide enough for its whole text";
}

} // namespace
} // namespace orvane::ui

#include "ui/theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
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
    EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "every constant is substituted";
}

TEST(Theme, FamilyCannotBreakOutOfItsString)
{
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
    button.setObjectName(QString::fromLatin1(object_name));
    button.setEnabled(false);
    button.resize(160, 40);
    host.resize(200, 60);
    host.show();
    QApplication::processEvents();
    const QImage image = button.grab().toImage();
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

} // namespace
} // namespace orvane::ui

/*
 * Builds the pages' small shared widgets one by one and reads back what a user or a screen reader
 * would get from them: text, object name, accessible name and description, size. A tone or a role
 * is checked through the object name, so a renamed object breaks these tests even when the text is
 * right. Widgets handed out as plain pointers go into a unique_ptr, which deletes their child
 * labels with them.
 */
#include "ui/common/inputs.h"
#include "ui/common/metric_cards.h"
#include "ui/common/sections.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::ui {
namespace {

TEST(HelpCard, OneNumberedRowPerStep)
{
    std::unique_ptr<QFrame> card(help_card(nullptr, QStringLiteral("사용 순서"), QStringLiteral("힌트"),
                                           {QStringLiteral("강사 등록"), QStringLiteral("지급 입력")}));
    EXPECT_EQ(card->objectName(), QStringLiteral("surface"));
    const auto numbers = card->findChildren<QLabel*>(QStringLiteral("helpStepNumber"));
    const auto steps = card->findChildren<QLabel*>(QStringLiteral("helpStepText"));
    ASSERT_EQ(numbers.size(), 2);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(numbers[1]->text(), QStringLiteral("2"));
    EXPECT_TRUE(steps[1]->accessibleName().isEmpty()) << "a step reads its instruction";
    EXPECT_EQ(steps[1]->accessibleDescription(), QStringLiteral("사용 순서 2단계"));
    EXPECT_TRUE(steps[0]->wordWrap());
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text(), QStringLiteral("사용 순서"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("sectionHint"))->text(), QStringLiteral("힌트"));
}

TEST(IconLabel, PixmapFollowsTheRatio)
{
    // 18 logical pixels at a ratio of 1.25 come to 22.5 device pixels; the expected side is 22,
    // not 23.
    const QPixmap pixmap = icon_pixmap_at(QStringLiteral("info"), QStringLiteral("#2F6F6A"), 18, 1.25);
    EXPECT_EQ(pixmap.size(), QSize(22, 22));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 1.25);
    std::unique_ptr<QLabel> label(icon_label(QStringLiteral("info"), QStringLiteral("#2F6F6A")));
    EXPECT_EQ(label->size(), QSize(18, 18));
}

TEST(MetricCards, InsuranceCardLabelsInOrderWithTheirNames)
{
    const InsuranceSummaryCard card = insurance_summary_card(QStringLiteral("고용보험"), InsuranceKind::employment);
    // The struct holds plain pointers, so the frame is owned here; the labels read below must not
    // be used after it is gone.
    std::unique_ptr<QFrame> owner(card.card);
    const auto labels = card.labels();
    EXPECT_EQ(labels[0]->accessibleName(), QStringLiteral("고용보험 공제"));
    EXPECT_EQ(labels[1]->accessibleName(), QStringLiteral("고용보험 납부"));
    EXPECT_EQ(labels[2]->accessibleName(), QStringLiteral("고용보험 잔액"));
    // The figure is read with its name, and follows it.
    set_metric_text(labels[2], QStringLiteral("102,320원"));
    EXPECT_EQ(labels[2]->text(), QStringLiteral("102,320원"));
    EXPECT_EQ(labels[2]->accessibleDescription(), QStringLiteral("고용보험 잔액: 102,320원"));
    EXPECT_EQ(labels[2]->objectName(), QStringLiteral("metricValue"));
    EXPECT_EQ(owner->findChild<QLabel*>(QStringLiteral("metricCaptionEmployment"))->text(),
              QStringLiteral("고용보험 잔액"));
    for (QLabel* label : owner->findChildren<QLabel*>()) {
        EXPECT_TRUE(label->wordWrap() || label->objectName() == QStringLiteral("metricRule"));
    }
    // The tone is carried by the object name. Going to open and back to neutral must restore the
    // first name exactly.
    set_metric_tone(labels[2], MetricTone::open);
    EXPECT_EQ(labels[2]->objectName(), QStringLiteral("metricValueOpen"));
    set_metric_tone(labels[2], MetricTone::neutral);
    EXPECT_EQ(labels[2]->objectName(), QStringLiteral("metricValue"));
    EXPECT_EQ(owner->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

TEST(NoWheelComboBox, WheelLeavesTheChoiceAndPassesTheEventOn)
{
    NoWheelComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo.setCurrentIndex(1);
    combo.show();
    combo.setFocus();
    // One notch down would move a plain combo box from index 1 to 2. The event must also end up
    // ignored, since Qt offers an ignored wheel event to the parent, which lets a page scroll.
    QWheelEvent wheel(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &wheel);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_FALSE(wheel.isAccepted());
}

} // namespace
} // namespace orvane::ui

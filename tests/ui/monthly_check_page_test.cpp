/*
 * Drives the monthly check page as a clerk would: a month is typed, the run button clicked, and
 * the cards, status line, findings table and empty-state label are read back. The tests store
 * instructors and payments first, because the table keeps the result of the last check until the
 * page runs, is activated again or is reset. A page holding no result is recognised by CLEARED on
 * its cards and NOT_RUN in its empty table.
 */
#include "ui/pages/monthly_check_page.h"

#include "domain/expense_rate.h"
#include "support/page_fixture.h"
#include "ui/common/data_table.h"
#include "ui/theme.h"
#include "workflows/monthly_check.h"

#include <QScrollBar>
#include <QStringList>
#include <QTableView>

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

using testing::error;
using testing::status_line;
using testing::warning;

class MonthlyCheckPageTest : public testing::PageTest {
  protected:
    MonthlyCheckPageTest()
    {
        repo().add_expense_rate(domain::ExpenseRate::parse("0.165"), domain::YearMonth::parse("2025-01"));
    }

    const MonthlyCheckPage::Controls& ui() const { return page_.controls(); }

    void run(const char* month)
    {
        ui().month->setText(QString::fromLatin1(month));
        // click() emits its signal before it returns, so callers can read the result on their next
        // line.
        ui().run->click();
    }

    // Each card's value and the style name that gives its tone.
    QStringList cards() const
    {
        QStringList shown;
        // The order fixes the indices the tests use: cards()[0] is missing, [1] attention, [2]
        // progress. An entry reads like "3건 metricValueOpen", so one comparison covers both number
        // and tone.
        for (const MetricCard* card : {&ui().missing, &ui().attention, &ui().progress}) {
            shown << card->value->text() + QLatin1Char(' ') + card->value->objectName();
        }
        return shown;
    }

    QStringList row(int index) const
    {
        QStringList cells;
        for (int column = 0; column < ui().table->model()->columnCount(); ++column) {
            cells << testing::cell_text(ui().table, index, column);
        }
        return cells;
    }

    MonthlyCheckPage page_{&repo(), dialogs_};
};

// No figure and no all-clear before a check: green zeros would read as a clean month.
const QStringList CLEARED = {QStringLiteral("— metricValue"), QStringLiteral("— metricValue"),
                             QStringLiteral("— metricValue")};
const QString NOT_RUN = QStringLiteral("아직 점검하지 않았습니다.\n대상월을 확인하고 '점검 실행'을 누르세요.");

TEST_F(MonthlyCheckPageTest, BeforeAnyRunThePageSaysNoCheckRanYet)
{
    EXPECT_EQ(cards(), CLEARED);
    EXPECT_EQ(ui().missing.meta->text(), QStringLiteral("점검 전"));
    EXPECT_EQ(testing::row_count(ui().table), 0);
    // The page is not shown in this test, so isVisible() would be false either way; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(empty_state_label(ui().table)->isHidden());
    EXPECT_EQ(empty_state_label(ui().table)->text(), NOT_RUN);

    // Once a check ran, the cards carry its counts and an empty table is the all-clear.
    run("2025-04");
    EXPECT_EQ(status_line(page_.status()).kind, QStringLiteral("statusWarning"));
    EXPECT_TRUE(cards()[0].startsWith(QStringLiteral("0건 ")));
    EXPECT_TRUE(ui().missing.meta->text().isEmpty());
    EXPECT_EQ(empty_state_label(ui().table)->text(),
              QStringLiteral("점검할 항목이 없습니다. 이 달의 지급·신고·고지가 서로 맞습니다."));
}

TEST_F(MonthlyCheckPageTest, OnlyProgressFindingsOpenOnlyTheProgressCardAndWarn)
{
    // One payment with both deductions yields three open items: the report not generated, plus one
    // notice not applied for each of the two insurances.
    add_payment(add_instructor("김하늘", "영어"), "2025-04", 300000, 2700, 1000);
    run("2025-04");

    EXPECT_EQ(cards(), (QStringList{QStringLiteral("0건 metricValueSettled"), QStringLiteral("0건 metricValueSettled"),
                                    QStringLiteral("3건 metricValueOpen")}));
    EXPECT_EQ(status_line(page_.status()), warning("점검을 마쳤습니다. 누락 의심 0건 · 확인 필요 0건 · 진행 상태 3건"));
    ASSERT_EQ(testing::row_count(ui().table), 3);
    // The report that was not generated names no instructor, insurance or amount.
    const QString detail = QString::fromUtf8(workflows::finding_detail("C2").data());
    EXPECT_EQ(row(0), (QStringList{QStringLiteral("진행 상태"), QStringLiteral("월보수 신고 미생성"),
                                   QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—"), detail}));
    EXPECT_EQ(ui().table->model()->index(0, 5).data(Qt::ToolTipRole).toString(), detail);
    EXPECT_EQ(row(1).mid(1, 3),
              (QStringList{QStringLiteral("고지 미반영"), QStringLiteral("—"), QStringLiteral("고용보험")}));
    EXPECT_EQ(row(2)[3], QStringLiteral("산재보험"));
}

TEST_F(MonthlyCheckPageTest, FindingsNameTheirInstructorWithCourseAndTheirAmount)
{
    // The deduction of 12,000 meets no notice, so all of it is the difference shown in row 1. The
    // second instructor has no payment at all and becomes the missing finding in row 0.
    add_payment(add_instructor("김하늘", "영어"), "2025-04", 900000, 12000, 0);
    add_instructor("박서준", "수학", "910202-1234567");
    run("2025-04");

    EXPECT_EQ(cards()[0], QStringLiteral("1건 metricValueOpen"));
    EXPECT_EQ(cards()[1], QStringLiteral("1건 metricValueOpen"));
    EXPECT_EQ(row(0).mid(0, 5),
              (QStringList{QStringLiteral("누락 의심"), QStringLiteral("지급자료 누락 의심"),
                           QStringLiteral("박서준 · 수학"), QStringLiteral("—"), QStringLiteral("—")}));
    EXPECT_EQ(row(1).mid(1, 4), (QStringList{QStringLiteral("월 차액이 큼"), QStringLiteral("김하늘 · 영어"),
                                             QStringLiteral("고용보험"), QStringLiteral("12,000")}));
    EXPECT_TRUE(ui().table->model()->index(1, 4).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
}

TEST_F(MonthlyCheckPageTest, AnUnreadableMonthOrADataResetClearsTheEarlierResult)
{
    add_payment(add_instructor("김하늘", "영어"), "2025-04", 300000, 2700, 1000);
    run("2025-04");
    ASSERT_EQ(testing::row_count(ui().table), 3);

    // This has the right shape but names no real month, so the value must be refused as well as
    // the pattern, and the three earlier rows must go.
    run("2025-13");
    EXPECT_EQ(status_line(page_.status()), error("대상월을 YYYY-MM 형식으로 입력하세요."));
    EXPECT_EQ(testing::row_count(ui().table), 0);
    EXPECT_EQ(cards(), CLEARED);

    EXPECT_EQ(empty_state_label(ui().table)->text(), NOT_RUN);

    run("2025-04");
    ASSERT_EQ(testing::row_count(ui().table), 3);
    // Shown again after another page wrote: the month shown is checked anew.
    add_payment(add_instructor("박서준", "수학", "910202-1234567"), "2025-05", 100000);
    ui().month->setText(QStringLiteral("2025-05"));
    page_.on_activated();
    // For 2025-04 the three earlier findings stay, and the second instructor, whose only payment
    // is in 2025-05, adds the fourth.
    ASSERT_EQ(testing::row_count(ui().table), 4) << "the month checked, not the month typed";
    EXPECT_EQ(row(0)[2], QStringLiteral("박서준 · 수학")) << "no payment in the month checked";
    // Storage still holds its data here, so the empty table comes from the page dropping its
    // result, not from a new check that found nothing.
    page_.on_data_reset();
    EXPECT_EQ(testing::row_count(ui().table), 0);
    EXPECT_EQ(cards(), CLEARED);
    EXPECT_EQ(empty_state_label(ui().table)->text(), NOT_RUN);
}

TEST_F(MonthlyCheckPageTest, ExplanationsWrapInsteadOfScrollingSideways)
{
    add_instructor("김하늘", "방과후 영어");
    add_payment(add_instructor("이서준", "방과후 축구"), "2025-04", 300000, 2700, 1000);
    // Column widths and row heights are settled by layout, which needs a shown page and, after
    // each resize below, a turn of the event loop.
    page_.show();
    run("2025-04");
    QTableView* table = ui().table;
    ASSERT_GE(testing::row_count(table), 3);
    const QString longest = QString::fromUtf8(workflows::finding_detail("C1").data());
    // The page's width in a window of 1180, then one too narrow for the
    // longest explanation on one line.
    for (const int width : {924, 520}) {
        SCOPED_TRACE(width);
        page_.resize(width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "nothing lies past the table's right edge";
        const int detail_width = table->columnWidth(5);
        for (int row = 0; row < testing::row_count(table); ++row) {
            SCOPED_TRACE(row);
            const QString text = testing::cell_text(table, row, 5);
            // Measures the wrapped text in 18 pixels less than the column's width. The height of 1
            // << 20 only leaves ample room for the lines.
            const QRect lines =
                table->fontMetrics().boundingRect(QRect(0, 0, detail_width - 18, 1 << 20), Qt::TextWordWrap, text);
            EXPECT_GE(table->rowHeight(row), lines.height()) << "every line of the explanation shows";
        }
        // Confirms that the narrow case really wraps; if the text fitted on one line, the height
        // checks above would pass without testing wrapping.
        if (width == 520) {
            EXPECT_GT(table->fontMetrics().horizontalAdvance(longest), detail_width) << "the fixture wraps";
            EXPECT_GT(table->rowHeight(0), TABLE_ROW_HEIGHT);
        }
    }
}

TEST_F(MonthlyCheckPageTest, WithoutStorageTheRunReportsIt)
{
    // A separate page without a repository: the click has to end in an error line instead of using
    // the null pointer.
    MonthlyCheckPage detached(nullptr, dialogs_);
    detached.controls().run->click();
    EXPECT_EQ(status_line(detached.status()), error("로컬 저장소에 연결되지 않았습니다."));
}

} // namespace
} // namespace orvane::ui

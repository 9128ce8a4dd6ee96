/*
 * Takes insurance notices through the notice tab from workbook to database: the fixture writes a
 * workbook, picks it through a scripted file dialog and previews it, and the tests then link rows,
 * change paid amounts, approve and cancel. Approval works on the preview held by the page, so a
 * preview must come first, and a failed preview, an approval or a data reset takes it away.
 * Results are read from the tables and status line and, where it matters, from the database
 * itself. Manual payment entries, the model behind the link editor's list and a tab without
 * storage are tested apart from that path.
 */
#include "ui/pages/notice_tab.h"

#include "excel_fixtures/notice_workbooks.h"
#include "support/page_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/source_tree.h"
#include "ui/pages/notice_preview_editors.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

using testing::error;
using testing::neutral;
using testing::status_line;
using testing::success;
using testing::warning;

// Fixture worker n: name "홍길동<n>", ledger number 12345678900 + n, an
// employment worker premium of 9,000 won and an industrial total of 7,130.
std::string ledger_of(int n)
{
    // The LL suffix keeps the sum in 64 bits, as the number is too large for a 32-bit int. Worker
    // 1 gets "12345678901".
    return std::to_string(12345678900LL + n);
}

// Column numbers used throughout for the preview table: 1 name, 3 ledger number, 4 match state, 5
// deduction, 6 paid amount, 7 difference, 8 linked instructor. Rows count from 0, while the texts
// shown to the clerk count from 1.
class NoticeTabTest : public testing::ShownPageTest<NoticeTab> {
  protected:
    NoticeTabTest() : ShownPageTest(QSize(1100, 1800)) {}

    // An instructor whose employment ledger number an earlier approval linked.
    std::int64_t add_with_ledger(const std::string& name, const std::string& ledger)
    {
        storage::InstructorCreate value;
        value.name = name;
        value.resident_number = "850307-1234567";
        value.birth_date = "1985-03-07";
        value.course = "코딩";
        value.qualification_date = "2025-03-01";
        value.contract_start = "2025-03-01";
        // This is the field an exact match rests on: the tests give the instructor a name unlike
        // the worker's, and the row is still linked through the number.
        value.employment_worker_ledger_no = ledger;
        return repo().create_instructor(value);
    }

    void preview(const fixtures::FixtureSheet& sheet, const char* month = "2025-03", const char* insurance = "고용보험")
    {
        // The counter gives each call its own file, notice-1.xlsx, then notice-2.xlsx, so a second
        // preview in one test does not overwrite the first workbook.
        const auto path = dir_ / ("notice-" + std::to_string(++files_) + ".xlsx");
        fixtures::write_fixture_workbook(path, {sheet});
        ui().insurance->setCurrentIndex(ui().insurance->findText(QString::fromUtf8(insurance)));
        ui().month->setText(QString::fromUtf8(month));
        // The answer has to be queued before select_file is clicked, because the dialog is asked
        // during that click. The insurance and month are set earlier still, since the preview
        // click reads the notice under them.
        dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
        ui().select_file->click();
        ui().preview->click();
    }

    // The page `width` wide (718 in a window of 960 by 680), in the
    // program's own font: a system's fallback (Wine's is far wider than
    // Linux's) is not what a clerk sees.
    void in_the_program_font_at(int width)
    {
        const int font_id = QFontDatabase::addApplicationFont(
            QString::fromStdString(orvane::testing::source_file("resources/PretendardVariable.ttf").string()));
        // Qt returns -1 for a font it cannot load. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_GE(font_id, 0);
        page().setStyleSheet(build_stylesheet(QFontDatabase::applicationFontFamilies(font_id).value(0)));
        // The width asked for is raised to the page's minimum where that is larger, so the layout
        // is never squeezed below what it can hold.
        page().resize(std::max(page().minimumSizeHint().width(), width), 1800);
        QCoreApplication::processEvents();
        // Guards the premise of the narrow tests: in a wider table nothing would have to give way
        // and their checks would mean little.
        ASSERT_LT(ui().preview_table->viewport()->width(), 760);
    }

    // Whether a cell's whole text fits its column.
    bool fits(int row, int column)
    {
        const QTableView* table = ui().preview_table;
        // The size hint is what the delegate wants for the cell's text in the current font, so a
        // narrower column would cut the text.
        return table->columnWidth(column) >= table->sizeHintForIndex(table->model()->index(row, column)).width();
    }

    // The editors of a row, opened as the clerk opens them.
    QSpinBox* paid(int row) { return qobject_cast<QSpinBox*>(testing::open_cell_editor(ui().preview_table, row, 6)); }
    // The cast gives null when no editor opens or when it is of another type; the tests rely on
    // this to show that an exactly matched row offers no link choice.
    QComboBox* link(int row) { return qobject_cast<QComboBox*>(testing::open_cell_editor(ui().preview_table, row, 8)); }
    QString cell(int row, int column) { return testing::cell_text(ui().preview_table, row, column); }
    QString colour(int row, int column)
    {
        // QColor::name() returns lower-case hex, so it is raised to upper case to compare with the
        // theme's colour constants.
        return ui()
            .preview_table->model()
            ->index(row, column)
            .data(Qt::ForegroundRole)
            .value<QColor>()
            .name()
            .toUpper();
    }
    QString deduction_text(int row) { return cell(row, 5); }
    QString name_colour(int row) { return colour(row, 1); }
    // The id is wrapped as qlonglong, the type the list's item data is read back as. An id that is
    // not listed gives index -1, which leaves the box with no choice.
    static void choose(QComboBox* box, std::int64_t id) { box->setCurrentIndex(box->findData(qlonglong{id})); }

    std::int64_t query(const std::string& sql, std::optional<std::int64_t> bound = std::nullopt)
    {
        // Reads through a connection of its own, so a test sees what was stored and not what the
        // page remembers. The SQL must name its result column "value" and return at least one row;
        // pass bound only when the statement has a placeholder.
        storage::Connection connection = repo().connect();
        auto statement = connection.prepare(sql);
        if (bound) {
            statement.bind(1, *bound);
        }
        EXPECT_TRUE(statement.step());
        return statement.column_int("value");
    }

    int files_ = 0;
};

TEST_F(NoticeTabTest, PreviewShowsMatchStatesAndLinkChoices)
{
    // Three workers, three outcomes: the first is found by ledger number despite another name, the
    // second shares only a name and needs a manual check, and the third matches nobody. The third
    // instructor stored here is there to fill the link list.
    const std::int64_t exact = add_with_ledger("다른이름", ledger_of(1));
    const std::int64_t namesake = add_instructor("홍길동2", "미술", "900101-1234567");
    add_instructor("가나다", "체육", "910202-1234567");
    preview(fixtures::employment_notice_sheet(3));

    EXPECT_EQ(status_line(page().status()), success("3개 행을 확인했습니다. 반영 전에는 저장되지 않습니다."));
    ASSERT_EQ(testing::row_count(ui().preview_table), 3);
    EXPECT_EQ(cell(0, 4), QStringLiteral("원부번호 정확일치"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("수동확인 필요"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("미등록"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("홍길동1"));
    EXPECT_EQ(cell(0, 3), QString::fromStdString(ledger_of(1)));

    EXPECT_EQ(link(0), nullptr) << "an exact match is linked by the notice itself";
    EXPECT_EQ(cell(0, 8), QStringLiteral("다른이름 · 코딩"));
    // The cell shows the instructor's label, while its edit role carries the id.
    EXPECT_EQ(ui().preview_table->model()->index(0, 8).data(Qt::EditRole).toLongLong(), exact);
    ASSERT_NE(link(1), nullptr);
    EXPECT_EQ(link(1)->accessibleName(), QStringLiteral("2행 연결 강사"));
    EXPECT_EQ(paid(1)->accessibleName(), QStringLiteral("2행 반영 금액"));
    EXPECT_EQ(paid(1)->value(), 9000);
    EXPECT_EQ(link(1)->currentText(), QStringLiteral("연결하지 않음"));
    // Four entries: the "not linked" choice and the three registered instructors.
    ASSERT_EQ(link(1)->count(), 4);
    EXPECT_EQ(link(1)->itemData(1).toLongLong(), namesake) << "the row's candidate comes first";
    EXPECT_EQ(link(1)->itemText(2), QStringLiteral("가나다 · 체육")) << "then by name";
    EXPECT_EQ(link(1)->itemText(3), QStringLiteral("다른이름 · 코딩"));

    EXPECT_EQ(deduction_text(0), QStringLiteral("지급자료 없음"));
    EXPECT_EQ(deduction_text(1), QStringLiteral("—"));
    EXPECT_EQ(cell(1, 7), QStringLiteral("—"));
    // The linked row has no deduction against its 9,000 paid, giving 0 - 9,000 = -9,000. With the
    // two unlinked rows counted as well the total would be -27,000.
    EXPECT_EQ(ui().preview_hint->text(), QStringLiteral("행 3 · 자동연결 1 · 확인필요 2 · 차액 합계 -9,000원"))
        << "rows linked to nobody are left out of the total";
    // Closed editors are removed with a deferred delete, so they stay children of the table until
    // these events are sent. Without this step the count below could include editors already
    // closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui().preview_table->findChildren<QComboBox*>().size() +
                  ui().preview_table->findChildren<QSpinBox*>().size(),
              1u)
        << "an editor only in the cell being edited";
}

TEST_F(NoticeTabTest, DifferenceHighlightsFromTenThousandWon)
{
    const std::int64_t kim = add_instructor("김하늘");
    add_payment(kim, "2025-03", 1000000, 19000, 0);
    preview(fixtures::employment_notice_sheet(1));
    choose(link(0), kim);
    EXPECT_EQ(deduction_text(0), QStringLiteral("19,000"));

    struct Case {
        int paid;
        const char* difference;
        const char* name_colour;
        const char* hint_total;
    };
    // The difference is the deduction less the paid amount: 19,000 - 9,000 = 10,000 turns the name
    // amber and 19,000 - 29,000 = -10,000 turns it red. One won nearer to zero, at 9,999 either
    // way, the name keeps its normal colour, so the limit itself belongs to the highlighted side.
    const Case cases[] = {
        {9000, "10,000", AMBER_TEXT, "+10,000"}, {9001, "9,999", CHARCOAL, "+9,999"},
        {28999, "-9,999", CHARCOAL, "-9,999"},   {29000, "-10,000", RED_TEXT, "-10,000"},
        {19000, "정산 완료", CHARCOAL, "0"},
    };
    for (const Case& c : cases) {
        paid(0)->setValue(c.paid);
        EXPECT_EQ(cell(0, 7), QString::fromUtf8(c.difference)) << c.paid;
        EXPECT_EQ(name_colour(0), QString::fromLatin1(c.name_colour)) << c.paid;
        // The row still counts as one to check although it was linked by hand; a manual link does
        // not move it to the automatic count.
        EXPECT_EQ(
            ui().preview_hint->text(),
            QStringLiteral("행 1 · 자동연결 0 · 확인필요 1 · 차액 합계 %1원").arg(QString::fromUtf8(c.hint_total)))
            << c.paid;
    }
}

TEST_F(NoticeTabTest, TheDifferenceShowsWholeOnceLinkedAndTheLinkStaysInSightWhenNarrow)
{
    const std::int64_t kim = add_instructor("김하늘", "방과후 로봇과학 심화반");
    // The large deduction makes for a wide difference: 1,234,567 - 9,000 = 1,225,567. The column
    // holds only a dash at first, so it has to grow when the link is made.
    add_payment(kim, "2025-03", 1000000, 1234567, 0);
    in_the_program_font_at(700);
    preview(fixtures::employment_notice_sheet(2));
    QTableView* table = ui().preview_table;
    ASSERT_EQ(cell(0, 7), QStringLiteral("—"));

    choose(link(0), kim);
    table->setCurrentIndex(table->model()->index(1, 0)); // the editor closes
    QCoreApplication::processEvents();
    ASSERT_EQ(cell(0, 7), QStringLiteral("1,225,567"));
    EXPECT_TRUE(fits(0, 7)) << "measured again when the row was linked";
    EXPECT_TRUE(fits(0, 5));

    // The column's position in the viewport plus its width is its right edge; at or below the
    // viewport's width, no part of the column is cut off.
    const int link_end = table->columnViewportPosition(8) + table->columnWidth(8);
    EXPECT_LE(link_end, table->viewport()->width()) << "the column the clerk links in is wholly in sight";
    for (const int column : {5, 6, 7, 8}) {
        EXPECT_TRUE(fits(0, column)) << "amounts and the link never give way: column " << column;
    }
    // The name may be shortened in a narrow table, so the tooltip must carry it in full.
    EXPECT_EQ(table->model()->index(0, 1).data(Qt::ToolTipRole).toString(), cell(0, 1));
}

TEST_F(NoticeTabTest, NamesAndStatesStayWholeWhileTheIdentifyingColumnsGiveWay)
{
    // Namesakes born on other days: their rows ask to be checked by hand.
    for (const char* name : {"홍길동10", "홍길동11", "홍길동12"}) {
        add_instructor(name, "방과후 로봇과학", "900101-1234567");
    }
    in_the_program_font_at(700);
    // Twelve rows are needed to reach workers 10 to 12, the ones with namesakes; worker 10 sits in
    // row 9.
    preview(fixtures::employment_notice_sheet(12));
    QCoreApplication::processEvents();
    ASSERT_EQ(cell(9, 1), QStringLiteral("홍길동10"));
    ASSERT_EQ(cell(9, 4), QStringLiteral("수동확인 필요"));
    const QTableView* table = ui().preview_table;
    EXPECT_LE(table->columnViewportPosition(NoticePreviewModel::LEDGER_NO) +
                  table->columnWidth(NoticePreviewModel::LEDGER_NO),
              table->viewport()->width())
        << "no sideways scroll";
    for (int row = 0; row < 12; ++row) {
        for (const int column : {NoticePreviewModel::NAME, NoticePreviewModel::STATE, NoticePreviewModel::PAID}) {
            EXPECT_TRUE(fits(row, column)) << "row " << row << ", column " << column;
        }
    }
    // Shows that space really was short, which gives the checks on the other columns their
    // meaning.
    EXPECT_FALSE(fits(0, NoticePreviewModel::LEDGER_NO)) << "what gave way instead";

    // An amount's column widens for its open editor, which holds the largest amount.
    const int closed = table->columnWidth(NoticePreviewModel::PAID);
    QSpinBox* editor = paid(9);
    ASSERT_NE(editor, nullptr);
    // The column's new width is read only after pending events have run. The editor asks for room
    // for its largest amount, not just for the 9,000 it shows.
    QCoreApplication::processEvents();
    EXPECT_GE(table->columnWidth(NoticePreviewModel::PAID), editor->sizeHint().width());
    EXPECT_GT(table->columnWidth(NoticePreviewModel::PAID), closed);
}

TEST_F(NoticeTabTest, NoPaymentDataShowsAmberAndAPaidAmountTurnsTheNameRed)
{
    const std::int64_t kim = add_instructor("김하늘");
    preview(fixtures::employment_notice_sheet(1));
    choose(link(0), kim);
    EXPECT_EQ(deduction_text(0), QStringLiteral("지급자료 없음"));
    EXPECT_EQ(colour(0, 5), QString::fromLatin1(AMBER_TEXT));
    EXPECT_EQ(cell(0, 7), QStringLiteral("-9,000"));
    // With payment data a difference of -9,000 would stay below the 10,000 limit and leave the
    // name uncoloured. Here the red comes from an amount paid with no payment data to set against
    // it.
    EXPECT_EQ(name_colour(0), QString::fromLatin1(RED_TEXT));
}

TEST_F(NoticeTabTest, ApprovalSendsManualLinksAndOnlyChangedAmounts)
{
    const std::int64_t exact = add_with_ledger("다른이름", ledger_of(1));
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");

    ui().approve->click();
    EXPECT_EQ(status_line(page().status()), error("고지 파일을 먼저 미리보기로 확인하세요."));

    // The three rows cover each way through approval: row 0 is linked by its ledger number, row 1
    // by hand, and row 2 stays unlinked but gets a changed amount. That makes two matched and one
    // unmatched, so the status is a warning and not a success.
    preview(fixtures::employment_notice_sheet(3));
    choose(link(1), kim);
    paid(0)->setValue(100);
    paid(0)->setValue(9000); // changed and changed back: not an adjustment
    paid(2)->setValue(4500);
    ui().approve->click();

    EXPECT_EQ(status_line(page().status()), warning("작업이 완료됐습니다. 매칭 2건, 미매칭 1건"));
    EXPECT_FALSE(page().current_preview().has_value());
    EXPECT_EQ(testing::row_count(ui().preview_table), 3) << "the approved rows stay on screen";
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM employment_notices WHERE instructor_id = ?", kim), 1);
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM employment_notices WHERE instructor_id = ?", exact), 1);
    // Only row 2 may store an adjustment. Row 0 went to 100 and back to the 9,000 of the notice,
    // so it must leave the column null.
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM employment_notices WHERE adjusted_worker_paid_amount IS NOT NULL"),
              1);
    EXPECT_EQ(query("SELECT adjusted_worker_paid_amount AS value FROM employment_notices "
                    "WHERE adjusted_worker_paid_amount IS NOT NULL"),
              4500);
    EXPECT_EQ(repo().get_instructor(kim)->employment_worker_ledger_no, ledger_of(2))
        << "the manual link gives the instructor the row's ledger number";

    ASSERT_EQ(testing::row_count(ui().batch_table), 1);
    EXPECT_EQ(testing::cell_text(ui().batch_table, 0, 1), QStringLiteral("2025-03"));
    EXPECT_EQ(testing::cell_text(ui().batch_table, 0, 2), QStringLiteral("고용보험"));
    EXPECT_EQ(testing::cell_text(ui().batch_table, 0, 3), QStringLiteral("3"));
    EXPECT_EQ(testing::cell_text(ui().batch_table, 0, 5), QStringLiteral("1"));
    {
        // Stored in UTC, shown in the machine's zone.
        const orvane::testing::ScopedTimeZone seoul("Asia/Seoul");
        // The list is filled again while the zone is in force, because the times already on screen
        // were formatted before it was set.
        page().on_activated();
        const QString stored = QString::fromStdString(workflows::list_active_notice_batches(repo()).at(0).imported_at);
        ASSERT_TRUE(stored.endsWith(QStringLiteral("+00:00"))) << stored.toStdString();
        const QDateTime utc = QDateTime::fromString(stored, Qt::ISODate).toUTC();
        // The expected text is built by adding nine hours to the UTC time, so it does not lean on
        // the zone conversion being tested.
        EXPECT_EQ(testing::cell_text(ui().batch_table, 0, 6),
                  utc.addSecs(9 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    ui().approve->click();
    EXPECT_EQ(status_line(page().status()), error("고지 파일을 먼저 미리보기로 확인하세요."))
        << "a second approval needs a new preview";
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM import_batches"), 1);
}

TEST_F(NoticeTabTest, FullyMatchedApprovalIsASuccessAndCancelsBack)
{
    add_with_ledger("다른이름", ledger_of(1));
    preview(fixtures::employment_notice_sheet(1));
    ui().approve->click();
    EXPECT_EQ(status_line(page().status()), success("작업이 완료됐습니다. 매칭 1건, 미매칭 0건"));

    // No answer has been queued, and the scripted dialog then counts as a refusal. The question is
    // still recorded, so its text can be checked while the batch stays in place.
    ui().cancel_latest->click();
    ASSERT_FALSE(dialogs_.asked.empty());
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("고지 반영 취소 확인"));
    EXPECT_EQ(dialogs_.asked.back().text,
              QStringLiteral("2025-03 고용보험 고지 반영을 취소하시겠습니까?\n현재 반영된 고지와 매칭 내역이 "
                             "제거됩니다. 교체 전 고지가 있으면 자동으로 복원됩니다."));
    EXPECT_EQ(status_line(page().status()), neutral("고지 반영 취소를 중단했습니다."));
    EXPECT_EQ(testing::row_count(ui().batch_table), 1);

    dialogs_.confirm_answers.push_back(true);
    ui().cancel_latest->click();
    EXPECT_EQ(status_line(page().status()), success("2025-03 고용보험 고지 반영을 취소했습니다."));
    EXPECT_EQ(testing::row_count(ui().batch_table), 0);
    EXPECT_EQ(testing::row_count(ui().preview_table), 0);
    EXPECT_TRUE(workflows::list_active_notice_batches(repo()).empty());
}

TEST_F(NoticeTabTest, BatchRowCancelAsksWithItsNumber)
{
    preview(fixtures::industrial_notice_sheet(2), "2025-04", "산재보험");
    // Half of the fixture's industrial total of 7,130 is 3,565.
    EXPECT_EQ(paid(0)->value(), 3565) << "the worker carries half the industrial total";
    ui().approve->click();
    ASSERT_EQ(testing::row_count(ui().batch_table), 1);
    // The number is read now because the row is gone once the cancellation succeeds.
    const QString id = testing::cell_text(ui().batch_table, 0, 0);

    dialogs_.confirm_answers.push_back(true);
    testing::click_cell_button(ui().batch_table, 0, 7);
    EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("반영번호 %1 · 2025-04 고지내역을 취소하시겠습니까?").arg(id));
    EXPECT_EQ(status_line(page().status()), success("선택한 고지 반영 한 건을 취소했습니다."));
    EXPECT_EQ(testing::row_count(ui().batch_table), 0);
}

TEST_F(NoticeTabTest, FailedPreviewDropsTheOneOnScreen)
{
    preview(fixtures::employment_notice_sheet(2));
    ASSERT_TRUE(page().current_preview().has_value());
    // Typing the path directly skips the file dialog and names a workbook that does not exist,
    // while the first preview is still held by the page.
    ui().path->setText(QString::fromStdString((dir_ / "missing.xlsx").string()));
    ui().preview->click();
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusError"));
    EXPECT_FALSE(page().current_preview().has_value());
    // If the failed attempt had left the old preview in place, this click would store rows the
    // clerk no longer means to approve.
    ui().approve->click();
    EXPECT_EQ(status_line(page().status()), error("고지 파일을 먼저 미리보기로 확인하세요."));
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM import_batches"), 0);
}

TEST_F(NoticeTabTest, TheOtherInsurancesNoticeNamesTheInsuranceToChoose)
{
    // Qt gives keyboard focus only within the active window, so without this the focus check below
    // would find no widget.
    QApplication::setActiveWindow(&page());
    preview(fixtures::employment_notice_sheet(2), "2025-03", "산재보험");
    EXPECT_EQ(status_line(page().status()),
              error("이 파일은 고용보험 고지로 보입니다. 보험을 고용보험으로 바꾼 뒤 다시 미리보기하세요."));
    EXPECT_TRUE(ui().insurance->property("fieldError").toBool()) << "the choice at fault is marked";
    EXPECT_EQ(QApplication::focusWidget(), ui().insurance);
    EXPECT_FALSE(page().current_preview().has_value());

    // Choosing the other insurance takes the mark away, and the notice reads.
    ui().insurance->setCurrentIndex(ui().insurance->findText(QStringLiteral("고용보험")));
    EXPECT_FALSE(ui().insurance->property("fieldError").toBool());
    // The path field still names the same workbook, so changing the insurance and previewing again
    // is enough.
    ui().preview->click();
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusSuccess"));

    preview(fixtures::industrial_notice_sheet(1), "2025-03", "고용보험");
    EXPECT_EQ(status_line(page().status()),
              error("이 파일은 산재보험 고지로 보입니다. 보험을 산재보험으로 바꾼 뒤 다시 미리보기하세요."));
    EXPECT_TRUE(ui().insurance->property("fieldError").toBool());
}

TEST_F(NoticeTabTest, TwoRowsLinkedToOneInstructorAreMarkedAndNotApplied)
{
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    add_instructor("박서준", "수학", "910202-1234567");
    preview(fixtures::employment_notice_sheet(3));
    choose(link(0), kim);
    const QString red = QString::fromLatin1(RED_TEXT).toUpper();
    EXPECT_NE(colour(0, 8), red) << "one link is no conflict";
    choose(link(2), kim);
    // Both rows are marked, not only the one linked last, since either could be the wrong one.
    // Rows 0 and 2 appear as 1행 and 3행 in the message below.
    for (const int row : {0, 2}) {
        EXPECT_EQ(colour(row, 8), red) << row;
        EXPECT_EQ(name_colour(row), red) << row;
        EXPECT_FALSE(ui().preview_table->model()->index(row, 8).data(Qt::ToolTipRole).toString().isEmpty());
    }
    EXPECT_NE(colour(1, 8), red);

    ui().approve->click();
    EXPECT_EQ(status_line(page().status()),
              error("고지 1행·3행이 같은 강사(김하늘 · 영어)에 연결되어 있습니다. 한 강사는 한 행에만 연결하고, "
                    "나머지 행의 연결 강사를 바꾸거나 '연결하지 않음'으로 두세요."));
    EXPECT_EQ(ui().preview_table->currentIndex().row(), 0) << "the first of them is where the clerk lands";
    EXPECT_TRUE(page().current_preview().has_value()) << "nothing was applied";
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM import_batches"), 0);

    // Linking one of them elsewhere takes both marks away.
    link(2)->setCurrentIndex(0);
    // The first row keeps its link, and being the only one left on that instructor it is no longer
    // in conflict. Approval then goes through with a warning, as the other two rows have no
    // instructor.
    EXPECT_NE(colour(0, 8), red);
    EXPECT_NE(colour(2, 8), red);
    ui().approve->click();
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusWarning"));
    EXPECT_EQ(query("SELECT COUNT(*) AS value FROM import_batches"), 1);
}

TEST_F(NoticeTabTest, ManualEntriesFollowTheStatusFilter)
{
    const std::int64_t active = add_instructor("재직강사", "영어", "900101-1234567");
    const std::int64_t ended = add_instructor("퇴직강사", "수학", "910202-1234567", "ended");
    add_instructor("비활성강사", "과학", "920303-1234567", "inactive");
    // The instructors were stored after the page was built, so it has to be activated to load them
    // into the choice.
    page().on_activated();
    ASSERT_EQ(ui().manual_instructor->count(), 1);
    EXPECT_EQ(ui().manual_instructor->currentData().toLongLong(), active);

    ui().manual_status->setCurrentIndex(1);
    ASSERT_EQ(ui().manual_instructor->count(), 1) << "퇴직 lists only ended instructors, never inactive ones";
    EXPECT_EQ(ui().manual_instructor->currentData().toLongLong(), ended);

    // Index 1 is the personal return here and the industrial insurance on the next line, as the
    // stored values below confirm.
    ui().manual_entry_type->setCurrentIndex(1);
    ui().manual_insurance->setCurrentIndex(1);
    ui().manual_month->setText(QStringLiteral("2025-05"));
    ui().manual_amount->setValue(12000);
    ui().manual_save->click();
    EXPECT_EQ(status_line(page().status()), success("납부·반납액을 저장했습니다."));
    const auto entries = repo().list_manual_insurance_payments();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].instructor_id, ended);
    EXPECT_EQ(entries[0].entry_type, "personal_return");
    EXPECT_EQ(entries[0].insurance_type, "industrial");
    EXPECT_EQ(entries[0].year_month, "2025-05");
    EXPECT_EQ(entries[0].paid_amount, 12000);
    // The amount goes back to zero after a save, so the same sum is not left ready to be entered
    // twice.
    EXPECT_EQ(ui().manual_amount->value(), 0);
    ASSERT_EQ(testing::row_count(ui().manual_table), 1);
    EXPECT_EQ(testing::cell_text(ui().manual_table, 0, 1), QStringLiteral("개인반납"));
    EXPECT_EQ(testing::cell_text(ui().manual_table, 0, 3), QStringLiteral("퇴직강사"));
    EXPECT_EQ(testing::cell_text(ui().manual_table, 0, 4), QStringLiteral("12,000"));

    // As with notices, a question without a queued answer is declined and the entry stays; only
    // the second click, with its answer queued, removes it.
    testing::click_cell_button(ui().manual_table, 0, 5);
    EXPECT_EQ(status_line(page().status()), neutral("납부·반납 입력 취소를 중단했습니다."));
    dialogs_.confirm_answers.push_back(true);
    testing::click_cell_button(ui().manual_table, 0, 5);
    EXPECT_EQ(status_line(page().status()), success("납부·반납 내역 한 건을 취소했습니다."));
    EXPECT_TRUE(repo().list_manual_insurance_payments().empty());
}

TEST_F(NoticeTabTest, ManualSaveWithoutInstructorIsRefused)
{
    page().on_activated();
    // A valid amount is set so that the absent instructor is the only reason left for the refusal.
    ui().manual_amount->setValue(5000);
    ui().manual_save->click();
    EXPECT_EQ(status_line(page().status()), error("먼저 강사를 등록하고 선택하세요."));
    EXPECT_TRUE(repo().list_manual_insurance_payments().empty());
}

TEST_F(NoticeTabTest, DataResetDropsThePreview)
{
    preview(fixtures::employment_notice_sheet(2));
    // Opens an editor on purpose: the reset must also cope with one that is still open on a row
    // about to disappear.
    ASSERT_NE(paid(1), nullptr);
    repo().reset_all_data();
    page().on_data_reset();
    EXPECT_FALSE(page().current_preview().has_value());
    EXPECT_EQ(testing::row_count(ui().preview_table), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ui().preview_table->findChildren<QSpinBox*>().empty()) << "the open editor went with its row";
    EXPECT_EQ(ui().preview_hint->text(), QStringLiteral("미리보기 후 차액이 표시됩니다."));
}

TEST(LinkChoices, NobodyThenTheCandidatesThenTheSharedListWhichTheyFollow)
{
    InstructorChoiceModel shared;
    shared.set_entries(
        {{3, QStringLiteral("가 · 미술")}, {1, QStringLiteral("나 · 체육")}, {2, QStringLiteral("다 · 코딩")}});
    const std::vector<std::int64_t> candidates = {2, 9}; // 9 is no longer registered
    // The model works from a pointer to the shared list, so that list is declared first and
    // outlives it.
    const LinkChoiceModel choices(&shared, candidates);
    const auto listed = [&choices] {
        std::vector<std::pair<QString, QVariant>> rows;
        for (int row = 0; row < choices.rowCount(); ++row) {
            rows.emplace_back(choices.index(row).data().toString(), choices.index(row).data(Qt::UserRole));
        }
        return rows;
    };
    // Candidate 2 moves to the front and is not repeated further down, candidate 9 is skipped
    // because the shared list lacks it, and the rest keep the shared order. The first row carries
    // an empty QVariant, which stands for no link.
    EXPECT_EQ(listed(), (std::vector<std::pair<QString, QVariant>>{
                            {QStringLiteral("연결하지 않음"), QVariant()},
                            {QStringLiteral("다 · 코딩"), QVariant::fromValue<qlonglong>(2)},
                            {QStringLiteral("가 · 미술"), QVariant::fromValue<qlonglong>(3)},
                            {QStringLiteral("나 · 체육"), QVariant::fromValue<qlonglong>(1)},
                        }));

    // A refilled list means other rows: an open editor must not point past it.
    shared.set_entries({{1, QStringLiteral("나 · 체육")}});
    // After the refill candidate 2 is gone as well, so only the "not linked" row and the one
    // remaining instructor are left.
    EXPECT_EQ(listed(), (std::vector<std::pair<QString, QVariant>>{
                            {QStringLiteral("연결하지 않음"), QVariant()},
                            {QStringLiteral("나 · 체육"), QVariant::fromValue<qlonglong>(1)},
                        }));
}

TEST(NoticeTabWithoutStorage, ActionsSayStorageIsNotConnected)
{
    testing::RecordingDialogs dialogs;
    NoticeTab tab(nullptr, dialogs);
    for (QPushButton* button :
         {tab.controls().preview, tab.controls().approve, tab.controls().cancel_latest, tab.controls().manual_save}) {
        button->click();
        EXPECT_EQ(status_line(tab.status()), error("로컬 저장소에 연결되지 않았습니다."))
            << button->text().toStdString();
    }
    // The storage check comes before any question, so cancelling does not ask for a confirmation
    // it could not act on.
    EXPECT_TRUE(dialogs.asked.empty());
}

} // namespace
} // namespace orvane::ui

/*
 * Drives the payment page the way a clerk does, through clicks, keys, the clipboard and file
 * choices, and compares what the input rows, status line, history table and repository hold
 * afterwards. Instructors and payments are normally stored before activate(), which has the page
 * read them; the tests then edit cells through editors that exist only while a cell is current.
 * Answers to dialogs are queued before the action that asks, and the record of asked dialogs grows
 * through a test, so its size tells whether a question came up. The closing test builds a page on
 * a null store instead of using the fixture.
 */
#include "ui/pages/payment_page.h"

#include "excel/monthly_payment.h"
#include "support/page_fixture.h"
#include "ui/theme.h"
#include "workflows/clipboard_paste.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::ui {
namespace {

using testing::error;
using testing::neutral;
using testing::status_line;
using testing::success;

using Column = PaymentInputModel::Column;

// Gives the tests cell access by row and column on a shown page, which they need for checks on
// focus, scrolling and open editors. An editor belongs to the current cell only, so fetch it again
// after a move, a paste or a removed row instead of keeping the pointer.
class PaymentPageTest : public testing::ShownPageTest<PaymentPage> {
  protected:
    PaymentPageTest() : ShownPageTest(QSize(1100, 1200)) {}
    // The bounds check of at() turns a wrong row number into an exception, so the test fails
    // instead of reading past the rows.
    const PaymentInputRow& row(std::size_t index) { return page().input_rows().at(index); }
    QModelIndex cell(int row, int column) { return ui().input_table->model()->index(row, column); }

    // Moves to the cell as a click or a key does, which opens its editor.
    QWidget* edit(int row, int column)
    {
        // Moving onto the cell opens its editor, also when it was current already.
        ui().input_table->setCurrentIndex({});
        // Selecting an invalid index first makes this a real change of the current cell; setting
        // the same index twice would signal nothing and open no editor.
        ui().input_table->setCurrentIndex(cell(row, column));
        QApplication::processEvents();
        return ui().input_table->indexWidget(cell(row, column));
    }
    // Gives null when no editor opened or the cell's editor is not a spin box. A value set on it
    // reaches the page's row at once, so tests read row() straight after setValue() without
    // leaving the cell.
    QSpinBox* amount(int row, int column) { return qobject_cast<QSpinBox*>(edit(row, column)); }
    // Asking for the box also moves the current cell to this row's instructor column, so an editor
    // used before is no longer the open one.
    QComboBox* instructor_box(int row) { return qobject_cast<QComboBox*>(edit(row, Column::INSTRUCTOR)); }
    // The editor open in the table now, if any.
    QWidget* open_editor() { return ui().input_table->indexWidget(ui().input_table->currentIndex()); }

    // Picks an entry of the row's instructor list, as the user does.
    void choose(int row, std::int64_t instructor_id)
    {
        QComboBox* box = instructor_box(row);
        // A failed ASSERT leaves only this helper; the calling test runs on and fails at its next
        // check of the row.
        ASSERT_NE(box, nullptr);
        // std::int64_t may be long, for which QVariant has no constructor of its own, hence the
        // explicit qlonglong. An id that is not in the list gives -1, which leaves nothing chosen.
        const int entry = box->findData(qlonglong{instructor_id});
        box->setCurrentIndex(entry);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so it
        // has to be sent by hand.
        emit box->activated(entry);
    }

    // Shows the page anew, as its navigation button does, with the balance
    // hints it reads from a thread.
    void activate()
    {
        page().on_activated();
        // The wait keeps processing events until the reading ends, and fails the test if it does
        // not end within Qt's default timeout.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !page().is_reading(); }));
    }

    // The literals hold Korean text, so they are decoded as UTF-8 explicitly.
    static void set_clipboard(const char* text) { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); }

    // The hint's text and colour.
    std::pair<QString, QString> hint(int row)
    {
        const QModelIndex index = cell(row, Column::BALANCE_HINT);
        // QColor::name() writes hex digits in lower case; they are raised to match the spelling of
        // the theme's colour constants.
        return {index.data().toString(), index.data(Qt::ForegroundRole).value<QColor>().name().toUpper()};
    }
};

// Two rows with different deductions go in through the editors, and one click must store both.
// Afterwards the form is back to a single row without an instructor while the history already
// lists the two payments.
TEST_F(PaymentPageTest, SavesEveryRowInOneCallAndStartsAgainWithOneEmptyRow)
{
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    const std::int64_t park = add_instructor("박서준", "수학", "910202-1234567");
    activate();
    ui().month->setText(QStringLiteral("2025-04"));
    choose(0, kim);
    amount(0, Column::GROSS)->setValue(300000);
    amount(0, Column::EMPLOYMENT)->setValue(2700);
    ui().add_row->click();
    choose(1, park);
    amount(1, Column::GROSS)->setValue(150000);
    amount(1, Column::INDUSTRIAL)->setValue(1000);
    // The cells draw formatted text while the row keeps the plain number: 300000 is shown with a
    // thousands separator and its unit.
    EXPECT_EQ(testing::cell_text(ui().input_table, 0, Column::INSTRUCTOR), QStringLiteral("김하늘 · 영어"));
    EXPECT_EQ(testing::cell_text(ui().input_table, 0, Column::GROSS), QStringLiteral("300,000 원"));

    ui().save_all->click();
    EXPECT_EQ(status_line(page().status()), success("월 지급·공제 2개 행을 저장했습니다."));
    const auto stored = repo().list_all_monthly_payments();
    // An ASSERT, because the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].instructor_id, kim);
    EXPECT_EQ(stored[0].gross_payment_amount, 300000);
    EXPECT_EQ(stored[0].employment_deduction, 2700);
    EXPECT_EQ(stored[1].year_month, "2025-04");
    EXPECT_EQ(stored[1].industrial_deduction, 1000);
    ASSERT_EQ(page().input_rows().size(), 1u);
    EXPECT_FALSE(row(0).instructor_id);
    EXPECT_EQ(testing::row_count(ui().history), 2);
    // Column 3 of the history is the gross amount, drawn without the unit that the input table
    // adds.
    EXPECT_EQ(testing::cell_text(ui().history, 0, 3), QStringLiteral("300,000"));
    // A dash stands in the hint while the row has no instructor whose balance could be shown.
    EXPECT_EQ(hint(0).first, QStringLiteral("—"));

    // The row is added all the same, with only its instructor left empty; row(1) would throw if
    // the call had been refused.
    page().add_input_row(park + 100, 5);
    EXPECT_FALSE(row(1).instructor_id) << "an id that is not registered is no choice";
}

// Row 0 is complete and could be stored alone, yet nothing may reach the repository while row 1
// lacks an instructor. Messages count rows from 1, so index 1 is reported as row 2.
TEST_F(PaymentPageTest, ARowWithoutInstructorStopsTheWholeSave)
{
    const std::int64_t kim = add_instructor("김하늘");
    activate();
    ui().month->setText(QStringLiteral("2025-04"));
    choose(0, kim);
    amount(0, Column::GROSS)->setValue(300000);
    ui().add_row->click();
    amount(1, Column::GROSS)->setValue(100000);

    ui().save_all->click();
    EXPECT_EQ(status_line(page().status()),
              error("입력 2행에 강사가 없습니다. 강사 칸에서 강사를 고르거나, 필요 없는 행이면 행을 지우세요."));
    EXPECT_EQ(ui().input_table->currentIndex().row(), 1) << "the row at fault is where the clerk lands";
    EXPECT_EQ(cell(1, Column::INSTRUCTOR).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("2행 강사 선택 안 됨"))
        << "named for a screen reader while empty";
    EXPECT_TRUE(cell(1, Column::INSTRUCTOR).data(Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(ui().input_table->currentIndex().column(), static_cast<int>(Column::INSTRUCTOR));
    EXPECT_TRUE(repo().list_all_monthly_payments().empty());
    EXPECT_EQ(page().input_rows().size(), 2u) << "the rows stay as they were";
    EXPECT_EQ(row(0).gross, 300000);
    EXPECT_EQ(row(1).gross, 100000);
}

// Three pastes in turn: the first meets no amounts and goes through unasked, the second meets
// amounts and is refused, the third is confirmed. A confirm dialog with no queued answer counts as
// refused, which is how the cancelled paths in these tests are reached.
TEST_F(PaymentPageTest, PasteAsksOnlyWhenTypedAmountsWouldBeLost)
{
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    activate();
    choose(0, kim); // a chosen instructor alone is nothing to lose
    // With tabs between the cells, a comma inside an amount is a thousands separator, so 300,000
    // is read as 300000.
    set_clipboard("김하늘\t300,000\t2,700\t1,200\n홍길동\t100000\t0\t0\n");
    ui().paste->click();
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(status_line(page().status()),
              success("클립보드에서 2행을 불러왔습니다. 연결되지 않은 행 1개를 확인한 뒤 저장하세요."));
    // The two pasted rows take the place of the row that was there; appending would give three.
    ASSERT_EQ(page().input_rows().size(), 2u);
    EXPECT_EQ(row(0).instructor_id, kim);
    EXPECT_EQ(row(0).gross, 300000);
    EXPECT_EQ(row(0).industrial, 1200);
    EXPECT_FALSE(row(1).instructor_id) << "an unmatched name leaves the instructor cell empty";
    EXPECT_EQ(testing::cell_text(ui().input_table, 1, Column::INSTRUCTOR), QString());

    set_clipboard("김하늘\t1\t0\t0\n");
    ui().paste->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("복사한 표 넣기 확인"));
    EXPECT_EQ(dialogs_.asked[0].text,
              QStringLiteral("지금 입력 중인 2행을 복사한 표로 바꿉니다. 아직 저장하지 않은 값은 사라집니다."));
    EXPECT_EQ(status_line(page().status()), neutral("복사한 표 넣기를 취소했습니다."));
    EXPECT_EQ(page().input_rows().size(), 2u);

    dialogs_.confirm_answers.push_back(true);
    // The key goes to an instructor box, which has no use for pasted text, so the page itself has
    // to handle it.
    QTest::keySequence(instructor_box(0), QKeySequence::Paste);
    EXPECT_EQ(dialogs_.asked.size(), 2u) << "Ctrl+V anywhere in the page pastes too";
    ASSERT_EQ(page().input_rows().size(), 1u);
    EXPECT_EQ(row(0).gross, 1);
    EXPECT_EQ(status_line(page().status()), success("클립보드에서 1행을 불러왔습니다. 확인 후 저장하세요."));
}

// The clipboard's shape decides who handles the key. Several cells are rows for the table,
// whichever editor has the focus; a single cell stays with the focused editor.
TEST_F(PaymentPageTest, CtrlVInsideAnEditorPastesCopiedRowsAndLeavesASingleValueToTheEditor)
{
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    activate();
    // Focus is asserted first, since a key sent without it would not show what the editor and the
    // page do between them. The events processed afterwards let the paste finish before the caller
    // reads the rows.
    const auto press_paste = [](QWidget* editor) {
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(editor->hasFocus());
        QTest::keySequence(editor, QKeySequence::Paste);
        QApplication::processEvents();
    };

    // The tabs mark this as a row although an amount editor is open, and the closing line break
    // must not count as a second, empty row.
    set_clipboard("김하늘\t300,000\t-\t1,200\r\n");
    press_paste(amount(0, Column::GROSS));
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(status_line(page().status()), success("클립보드에서 1행을 불러왔습니다. 확인 후 저장하세요."));
    ASSERT_EQ(page().input_rows().size(), 1u);
    EXPECT_EQ(row(0).instructor_id, kim);
    EXPECT_EQ(row(0).gross, 300000);
    EXPECT_EQ(row(0).employment, 0) << "a lone dash is the accounting zero";
    EXPECT_EQ(row(0).industrial, 1200);

    set_clipboard("5,000\r\n"); // one cell, as a spreadsheet copies it
    press_paste(amount(0, Column::EMPLOYMENT));
    // The editor has to drop both the separator and the line break of the copied cell to arrive at
    // 5000.
    EXPECT_EQ(row(0).employment, 5000);
    set_clipboard(" - ");
    // Industrial held 1200 from the first paste, so the zero below proves that the dash was taken
    // and not ignored.
    press_paste(amount(0, Column::INDUSTRIAL));
    EXPECT_EQ(row(0).industrial, 0);
    ASSERT_EQ(page().input_rows().size(), 1u);
    EXPECT_EQ(row(0).gross, 300000);
    EXPECT_TRUE(dialogs_.asked.empty()) << "a single value is the editor's own paste";

    set_clipboard("김하늘\t1\t0\t0\n홍길동\t2\t0\t0\n");
    ui().month->setText(QStringLiteral("2025-04"));
    dialogs_.confirm_answers = {true};
    // The month is a plain text field, yet copied rows pasted there still go to the table and
    // leave its text alone. The gross of 300000 already entered is why the question comes up this
    // time.
    press_paste(ui().month);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("복사한 표 넣기 확인"));
    ASSERT_EQ(page().input_rows().size(), 2u);
    EXPECT_EQ(row(1).gross, 2);
    EXPECT_EQ(ui().month->text(), QStringLiteral("2025-04"));
}

// The digits are typed with no Enter and no move to another cell, so the amount must reach the row
// while its editor is still open. No answer is queued, so the paste is refused and 4500 stays.
TEST_F(PaymentPageTest, AmountTypedIntoAnOpenEditorCountsBeforeThePasteQuestion)
{
    activate();
    QSpinBox* gross = amount(0, Column::GROSS);
    ASSERT_NE(gross, nullptr);
    QTest::keyClicks(gross, QStringLiteral("4500"));
    set_clipboard("김하늘\t1\t0\t0\n");
    ui().paste->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u) << "the typed amount is not lost without a question";
    EXPECT_EQ(row(0).gross, 4500);
}

TEST_F(PaymentPageTest, APasteOfTheMostRowsIsDrawnNotBuiltAsWidgets)
{
    add_instructor("김하늘");
    activate();
    const int rows = static_cast<int>(workflows::PASTED_PAYMENT_ROW_LIMIT);
    QString text;
    for (int index = 0; index < rows; ++index) {
        // Each row gets its own index as gross, so the last row can be told apart from a repeated
        // or shifted one.
        text += QStringLiteral("김하늘\t%1\t0\t0\n").arg(index);
    }
    QGuiApplication::clipboard()->setText(text);
    ui().paste->click();
    QApplication::processEvents();
    ASSERT_EQ(page().input_rows().size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(row(rows - 1).gross, rows - 1);
    // An open editor may bring child widgets, such as a spin box's line edit, so the bound is
    // above one. A widget for each of the four input cells would already make 2000 at 500 rows.
    EXPECT_LT(ui().input_table->viewport()->findChildren<QWidget*>().size(), 5)
        << "an editor only where one is being edited";
    // The fixed text ties this test to a limit of 500 rows, the last index being 499; changing the
    // limit means changing it too.
    EXPECT_EQ(testing::cell_text(ui().input_table, rows - 1, Column::GROSS), QStringLiteral("499 원"));

    ui().add_row->click();
    QApplication::processEvents();
    // The new row has index rows, one past the pasted ones, so the limit on a paste does not stop
    // rows added by hand. A missing cell would give an empty rectangle, which contains() rejects.
    const QRect added = ui().input_table->visualRect(cell(rows, Column::INSTRUCTOR));
    EXPECT_TRUE(ui().input_table->viewport()->rect().contains(added)) << "the added row comes into view";
}

// Clearing is stricter than pasting: a chosen instructor with no amounts is enough for a question
// here, while a paste replaces such a row unasked.
TEST_F(PaymentPageTest, ClearingTheInputRowsAsksWhileAnythingWasEntered)
{
    const std::int64_t kim = add_instructor("김하늘");
    activate();
    ui().clear_rows->click();
    EXPECT_TRUE(dialogs_.asked.empty()) << "one empty row holds nothing to lose";
    EXPECT_EQ(status_line(page().status()), success("입력 행을 비웠습니다."));
    ASSERT_EQ(page().input_rows().size(), 1u);

    choose(0, kim);
    ui().add_row->click();
    amount(1, Column::GROSS)->setValue(1000);
    ui().clear_rows->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].kind, QStringLiteral("confirm"));
    EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("입력 행 비우기 확인"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("저장하지 않은 입력 행 2개를 모두 지웁니다. 계속하시겠습니까?"));
    EXPECT_EQ(status_line(page().status()), neutral("입력 행 비우기를 취소했습니다."));
    ASSERT_EQ(page().input_rows().size(), 2u);
    EXPECT_EQ(row(1).gross, 1000);

    // Removing one row asks nothing: the dialog count is still 1 here and reaches 2 only with the
    // confirmed clearing below.
    testing::click_cell_button(ui().input_table, 1, Column::REMOVE);
    ASSERT_EQ(page().input_rows().size(), 1u) << "the row's own button removes it";
    EXPECT_EQ(row(0).instructor_id, kim);
    dialogs_.confirm_answers = {true};
    ui().clear_rows->click();
    EXPECT_EQ(dialogs_.asked.size(), 2u) << "a chosen instructor alone is asked about";
    EXPECT_EQ(status_line(page().status()), success("입력 행을 비웠습니다."));
    // Clearing leaves one fresh empty row, not an empty table.
    ASSERT_EQ(page().input_rows().size(), 1u);
    EXPECT_FALSE(row(0).instructor_id);
    EXPECT_EQ(row(0).gross, 0);
    EXPECT_TRUE(repo().list_all_monthly_payments().empty());
}

TEST_F(PaymentPageTest, OneRowWithAnAmountAsksFirst)
{
    activate();
    amount(0, Column::EMPLOYMENT)->setValue(10);
    EXPECT_TRUE(page()._input_rows_need_replace_confirm());
    amount(0, Column::EMPLOYMENT)->setValue(0);
    // The answer follows the amounts as they stand now, not whether a cell was ever edited: 10
    // asks, back at 0 does not.
    EXPECT_FALSE(page()._input_rows_need_replace_confirm());
    page().clear_input_rows();
    EXPECT_FALSE(page()._input_rows_need_replace_confirm());
}

// The 5000 in row 0 would normally bring up the replace question. That none is asked shows the
// clipboard is read and checked first, so a clerk is not asked to give up rows for a paste that
// cannot work.
TEST_F(PaymentPageTest, BadClipboardLeavesTheRowsUntouchedWithoutAQuestion)
{
    activate();
    amount(0, Column::GROSS)->setValue(5000);
    ui().add_row->click();
    struct Case {
        const char* clipboard;
        const char* message;
    };
    const Case cases[] = {
        {"",
         "클립보드에서 불러올 지급·공제 행이 없습니다. 엑셀에서 성명부터 산재공제까지 행을 복사한 뒤 다시 누르세요."},
        {"김하늘\t-5000\t0\t0", "음수 금액은 입력할 수 없습니다. 0원 이상으로 고쳐 입력하세요."},
        {"김하늘\t1.5\t0\t0", "금액은 0 이상의 원 단위 정수로 입력하세요."},
        // More than the money editors hold would be cut silently: refused instead.
        {"김하늘\t2000000001\t0\t0", "금액은 0 이상의 원 단위 정수로 입력하세요."},
    };
    for (const Case& c : cases) {
        set_clipboard(c.clipboard);
        ui().paste->click();
        // The clipboard text is added to a failure, to tell which case of the loop it was.
        EXPECT_EQ(status_line(page().status()), error(c.message)) << c.clipboard;
    }
    EXPECT_TRUE(dialogs_.asked.empty());
    ASSERT_EQ(page().input_rows().size(), 2u);
    EXPECT_EQ(row(0).gross, 5000);
}

// The second instructor owes 1,200 + 300 = 1,500 for employment and nothing for industrial.
// Cancelling the newer payment of 300 must bring the hint down to 1,200.
TEST_F(PaymentPageTest, BalanceHintsFollowTheCacheAndACancelledRow)
{
    const std::int64_t settled = add_instructor("김하늘", "영어", "900101-1234567");
    const std::int64_t owing = add_instructor("박서준", "수학", "910202-1234567");
    add_payment(owing, "2025-03", 100000, 1200, 0);
    add_payment(owing, "2025-04", 100000, 300, 0);
    activate();

    choose(0, settled);
    EXPECT_EQ(hint(0), std::make_pair(QStringLiteral("정산 완료"), QString::fromLatin1(MUTED_TEXT)));
    ui().add_row->click();
    choose(1, owing);
    EXPECT_EQ(hint(1), std::make_pair(QStringLiteral("고용 1,500 / 산재 정산완료"), QString::fromLatin1(AMBER_TEXT)));

    ASSERT_EQ(testing::row_count(ui().history), 2);
    ASSERT_EQ(testing::cell_text(ui().history, 0, 0), QStringLiteral("2025-04"));
    ASSERT_EQ(testing::cell_text(ui().history, 0, 6), QStringLiteral("취소"));
    // The history runs from the newest month down and column 6 holds the cancel button, so this
    // aims at 2025-04. With no answer queued the first click changes nothing.
    testing::click_cell_button(ui().history, 0, 6);
    EXPECT_EQ(status_line(page().status()), neutral("지급·공제 반영 취소를 중단했습니다."));
    EXPECT_EQ(repo().list_all_monthly_payments().size(), 2u);

    dialogs_.confirm_answers.push_back(true);
    testing::click_cell_button(ui().history, 0, 6);
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("지급·공제 반영 취소"));
    EXPECT_EQ(status_line(page().status()), success("지급·공제 내역 한 건을 취소했습니다."));
    EXPECT_EQ(repo().list_all_monthly_payments().size(), 1u);
    // The hint is right without another activate(), so cancelling has to refresh the balances by
    // itself.
    EXPECT_EQ(hint(1).first, QStringLiteral("고용 1,200 / 산재 정산완료"));
    EXPECT_EQ(testing::row_count(ui().history), 1);
}

// The history opens on twelve months and each request adds up to twelve more: 12, 24, then all 30,
// when the button goes away. The balance does not follow what is shown: 30 months at 100 make
// 3,000 from the start.
TEST_F(PaymentPageTest, TheHistoryShowsTheNewestYearAndOlderMonthsOnRequestWhileBalancesCountThemAll)
{
    const std::int64_t id = add_instructor("김하늘", "영어", "900101-1234567");
    // Thirty months, 2023-01 to 2025-06, each with 100 deducted.
    for (domain::YearMonth month(2023, 1); month <= domain::YearMonth(2025, 6); month = month.next()) {
        add_payment(id, month.text(), 100000, 100, 0);
    }
    activate();
    const auto months_shown = [this] {
        QStringList months;
        for (int row = 0; row < testing::row_count(ui().history); ++row) {
            months << testing::cell_text(ui().history, row, 0);
        }
        return months;
    };
    QStringList shown = months_shown();
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.front(), QStringLiteral("2025-06"));
    EXPECT_EQ(shown.back(), QStringLiteral("2024-07"));
    EXPECT_EQ(ui().history_range->text(),
              QStringLiteral("2024-07부터 2025-06까지 보여줍니다. 그 전 달은 더 불러올 수 있습니다."));
    // isHidden() tells whether the button itself was hidden, whatever the state of the widgets
    // around it.
    EXPECT_FALSE(ui().older_history->isHidden());
    choose(0, id);
    EXPECT_EQ(hint(0).first, QStringLiteral("고용 3,000 / 산재 정산완료")) << "every month counts";
    // Shown again, the page reads the balances from a thread and shows none meanwhile.
    page().on_activated();
    // This must be read before events are processed, which is why on_activated() is called
    // directly; activate() would already have waited for the reading to end.
    EXPECT_EQ(hint(0).first, QStringLiteral("잔액 확인 중"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page().is_reading(); }));
    EXPECT_EQ(hint(0).first, QStringLiteral("고용 3,000 / 산재 정산완료"));

    ui().older_history->click();
    EXPECT_EQ(months_shown().size(), 24);
    ui().older_history->click();
    shown = months_shown();
    ASSERT_EQ(shown.size(), 30);
    EXPECT_EQ(shown.back(), QStringLiteral("2023-01"));
    EXPECT_EQ(ui().history_range->text(), QStringLiteral("2023-01부터 2025-06까지 모든 달을 보여줍니다."));
    EXPECT_TRUE(ui().older_history->isHidden());

    // An older line stays within reach for its cancel.
    dialogs_.confirm_answers.push_back(true);
    // Row 29 is the thirtieth and oldest line, 2023-01, reachable only after both requests for
    // older months.
    testing::click_cell_button(ui().history, 29, 6);
    EXPECT_EQ(repo().list_all_monthly_payments().size(), 29u);
    // Redrawing after the cancel keeps the widened range: 29 lines remain, not the first twelve.
    EXPECT_EQ(months_shown().size(), 29);
    EXPECT_EQ(hint(0).first, QStringLiteral("고용 2,900 / 산재 정산완료"));
}

// Up and Down step the value in an ordinary spin box. Here they must move the current cell
// instead, so 700 and 900 have to come through unchanged.
TEST_F(PaymentPageTest, UpAndDownMoveBetweenRowsWithoutChangingAmounts)
{
    activate();
    ui().add_row->click();
    amount(0, Column::EMPLOYMENT)->setValue(700);
    amount(1, Column::EMPLOYMENT)->setValue(900);

    QTest::keyClick(amount(0, Column::EMPLOYMENT), Qt::Key_Down);
    EXPECT_EQ(ui().input_table->currentIndex(), cell(1, Column::EMPLOYMENT));
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_TRUE(open_editor()->hasFocus());
    // The editor is fetched again for each key, since moving to another row opens a different one.
    QTest::keyClick(open_editor(), Qt::Key_Down);
    EXPECT_EQ(ui().input_table->currentIndex(), cell(1, Column::EMPLOYMENT)) << "Down on the last row stays there";
    QTest::keyClick(open_editor(), Qt::Key_Up);
    EXPECT_EQ(ui().input_table->currentIndex(), cell(0, Column::EMPLOYMENT));
    EXPECT_EQ(row(1).employment, 900);
    EXPECT_EQ(row(0).employment, 700);
}

// Walks the table by keys alone: Tab and Backtab pass over the cells without input and continue on
// the neighbouring row, Enter goes down a column, and Escape closes the editor but keeps the cell
// current.
TEST_F(PaymentPageTest, TheKeyboardWalksTheCellsThatTakeInput)
{
    const std::int64_t kim = add_instructor("김하늘");
    activate();
    ui().add_row->click();
    QTableView* table = ui().input_table;

    QTest::keyClick(instructor_box(0), Qt::Key_Down); // the list's first entry
    EXPECT_EQ(row(0).instructor_id, kim);
    QTest::keyClick(open_editor(), Qt::Key_Tab);
    EXPECT_EQ(table->currentIndex(), cell(0, Column::GROSS));
    QTest::keyClicks(open_editor(), QStringLiteral("1234"));
    EXPECT_EQ(row(0).gross, 1234) << "typing replaces the amount shown";
    QTest::keyClick(open_editor(), Qt::Key_Tab);
    // The second Tab passes the employment cell, which lies between gross and industrial.
    QTest::keyClick(open_editor(), Qt::Key_Tab);
    EXPECT_EQ(table->currentIndex(), cell(0, Column::INDUSTRIAL));
    QTest::keyClick(open_editor(), Qt::Key_Tab);
    EXPECT_EQ(table->currentIndex(), cell(1, Column::INSTRUCTOR)) << "the hint and the button take no input";
    QTest::keyClick(open_editor(), Qt::Key_Backtab);
    EXPECT_EQ(table->currentIndex(), cell(0, Column::INDUSTRIAL));
    QTest::keyClick(open_editor(), Qt::Key_Return);
    EXPECT_EQ(table->currentIndex(), cell(1, Column::INDUSTRIAL)) << "Enter goes to the row below";
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_TRUE(open_editor()->hasFocus());

    QTest::keyClick(open_editor(), Qt::Key_Escape);
    ASSERT_EQ(open_editor(), nullptr);
    // The key goes to the table, as no editor is open. It must both open one and count as its
    // first digit, so that the next 7 makes 77.
    QTest::keyClick(table, Qt::Key_7);
    ASSERT_NE(open_editor(), nullptr);
    QTest::keyClick(open_editor(), Qt::Key_7);
    EXPECT_EQ(row(1).industrial, 77) << "typing on a cell starts editing it";
    EXPECT_EQ(open_editor()->accessibleName(), QStringLiteral("2행 산재보험 공제액"));

    QTest::keyClick(open_editor(), Qt::Key_Tab);
    EXPECT_TRUE(ui().add_row->hasFocus()) << "Tab past the last cell leaves the table";
    EXPECT_EQ(row(1).industrial, 77);
}

TEST_F(PaymentPageTest, AnUnmatchedPastedRowStaysEmptyAcrossActivation)
{
    const std::int64_t kim = add_instructor("김하늘");
    activate();
    // Without tabs the comma separates the cells, so the amounts here carry no thousands
    // separators.
    set_clipboard("김하늘,1000,0,0\n모르는사람,2000,0,0");
    ui().paste->click();
    ASSERT_EQ(page().input_rows().size(), 2u);
    ui().save_all->click();
    EXPECT_EQ(status_line(page().status()),
              error("입력 2행에 강사가 없습니다. 강사 칸에서 강사를 고르거나, 필요 없는 행이면 행을 지우세요."));
    EXPECT_TRUE(repo().list_all_monthly_payments().empty());

    // The pasted name now exists, but activation does not match it again: the row keeps its amount
    // and waits for the clerk's choice, while the list grows to two entries.
    add_instructor("모르는사람", "미술", "920303-1234567");
    activate();
    EXPECT_EQ(row(0).instructor_id, kim);
    EXPECT_FALSE(row(1).instructor_id);
    EXPECT_EQ(instructor_box(1)->count(), 2) << "the list itself is refilled";
    EXPECT_EQ(instructor_box(1)->currentIndex(), -1);
    EXPECT_EQ(row(1).gross, 2000);
}

// A filled-in monthly form: rows of (id, name, course, gross, employment, industrial).
std::filesystem::path write_filled_form(const std::filesystem::path& path, const std::string& month,
                                        const std::vector<fixtures::FixtureRow>& rows)
{
    namespace form = excel::monthly_payment;
    // Lays the sheet out as title, month line, blank line and headers, so the data starts on the
    // fifth row.
    std::vector<fixtures::FixtureRow> sheet = {
        {std::string(form::TITLE)}, {std::string("대상월"), month}, {}, testing::text_row(form::HEADERS)};
    sheet.insert(sheet.end(), rows.begin(), rows.end());
    return testing::write_form(path, form::SHEET_NAME, std::move(sheet));
}

// Unlike a paste, an upload replaces typed amounts without a confirm question, and it also sets
// the month from the workbook. The result is only a draft until it is saved.
TEST_F(PaymentPageTest, UploadReplacesRowsAndTakesTheWorkbookMonth)
{
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    const std::int64_t park = add_instructor("박서준", "수학", "910202-1234567");
    activate();
    amount(0, Column::GROSS)->setValue(777); // replaced without a question
    const auto path = write_filled_form(
        dir_ / "filled.xlsx", "2025-05",
        {{kim, std::string("김하늘"), std::string("영어"), std::int64_t{300000}, std::int64_t{2700},
          std::int64_t{1200}},
         {park, std::string("박서준"), std::string("수학"), std::int64_t{150000}, std::int64_t{0}, std::int64_t{0}}});
    dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
    ui().upload->click();

    EXPECT_EQ(status_line(page().status()), success("엑셀에서 2개 행을 불러왔습니다. 확인 후 저장하세요."));
    EXPECT_EQ(dialogs_.asked.size(), 1u) << "only the file was asked for";
    EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("작성한 월 지급·공제 엑셀 선택"));
    EXPECT_EQ(ui().month->text(), QStringLiteral("2025-05"));
    ASSERT_EQ(page().input_rows().size(), 2u);
    EXPECT_EQ(row(0).instructor_id, kim);
    EXPECT_EQ(row(0).employment, 2700);
    EXPECT_EQ(row(1).gross, 150000);
    // The hint is filled for an uploaded row without another activation.
    EXPECT_EQ(hint(1).first, QStringLiteral("정산 완료"));
    EXPECT_TRUE(repo().list_all_monthly_payments().empty()) << "nothing is stored before saving";
}

// The id and name match the register but the course does not, and that one difference refuses the
// whole file. The month and the typed 777 must both survive, so nothing may be taken over before
// every check has passed.
TEST_F(PaymentPageTest, UploadOfAChangedInstructorLeavesThePageAsItWas)
{
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    activate();
    ui().month->setText(QStringLiteral("2025-03"));
    amount(0, Column::GROSS)->setValue(777);
    const auto path = write_filled_form(
        dir_ / "stale.xlsx", "2025-05",
        {{kim, std::string("김하늘"), std::string("영어 심화"), std::int64_t{1}, std::int64_t{0}, std::int64_t{0}}});
    dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
    ui().upload->click();

    EXPECT_EQ(status_line(page().status()),
              error("엑셀의 강사 정보가 현재 등록 정보와 다릅니다. 새 양식을 내려받으세요."));
    EXPECT_EQ(ui().month->text(), QStringLiteral("2025-03"));
    ASSERT_EQ(page().input_rows().size(), 1u);
    EXPECT_EQ(row(0).gross, 777);

    // The only queued path is used up, and a file dialog without an answer counts as cancelled.
    // The earlier error stays on the status line, since cancelling writes no message.
    ui().upload->click(); // cancelled: nothing happens
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusError"));
    EXPECT_EQ(row(0).gross, 777);
}

// The file dialog comes before the check for instructors, so the first try asks for a path and
// then fails without leaving a file. After one is registered the same path works, with no new
// activation.
TEST_F(PaymentPageTest, TemplateDownloadWritesTheRegisterForTheMonth)
{
    activate();
    ui().month->setText(QStringLiteral("2025-06"));
    const auto path = dir_ / "form.xlsx";
    dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
    ui().download_template->click();
    // For a save dialog the recorded text is the suggested file name, which carries the month from
    // the page.
    EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("월지급공제_2025-06.xlsx"));
    EXPECT_EQ(status_line(page().status()), error("먼저 강사를 등록하고 선택하세요."));
    EXPECT_FALSE(std::filesystem::exists(path));

    add_instructor("김하늘", "영어", "900101-1234567");
    dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
    ui().download_template->click();
    EXPECT_EQ(status_line(page().status()), success("엑셀 입력양식을 저장했습니다."));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("월 지급·공제 양식 저장"));
}

// A page on a null store can still be built and starts with its one empty row. Each of the three
// actions reports the missing store before opening any dialog, so the clerk is not asked for a
// file in vain.
TEST(PaymentPageWithoutStorage, ActionsSayStorageIsNotConnected)
{
    testing::RecordingDialogs dialogs;
    PaymentPage page(nullptr, dialogs);
    ASSERT_EQ(page.input_rows().size(), 1u);
    for (QPushButton* button : {page.controls().save_all, page.controls().download_template, page.controls().upload}) {
        button->click();
        EXPECT_EQ(status_line(page.status()), error("로컬 저장소에 연결되지 않았습니다."))
            << button->text().toStdString();
    }
    EXPECT_TRUE(dialogs.asked.empty());
}

} // namespace
} // namespace orvane::ui

/*
 * Drives the instructor page through its own controls and checks both what it shows and what
 * reaches the repository. Most tests store some instructors, refresh the page, act on a control
 * and then compare the status line, the table and the stored record. Questions and file choices go
 * to a recording dialog object: answers are queued before the click, and a question with no answer
 * queued counts as declined. A second fixture near the end swaps in a repository whose protector
 * counts its calls, to bound how many fields the list unprotects.
 */
#include "ui/pages/instructor_page.h"

#include "excel/instructor_bulk.h"
#include "excel/opening_balance.h"
#include "storage/test_protector.h"
#include "support/contrast.h"
#include "support/page_fixture.h"
#include "ui/common/error_messages.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace orvane::ui {
namespace {

using testing::error;
using testing::neutral;
using testing::status_line;
using testing::success;
using testing::today_text;

// Shortcuts for the form and the list. The table is addressed by column number: the tests read the
// name in 1, the course in 3, the status in 8 and the manage action in 9, so a column that moves
// has to be followed here.
class InstructorPageTest : public testing::ShownPageTest<InstructorPage> {
  protected:
    InstructorPageTest() : ShownPageTest(QSize(1100, 1600)) {}

    // The birth date is left out on purpose of the arguments: the page fills it in as soon as the
    // resident number changes.
    void fill_form(const QString& name, const QString& resident, const QString& course)
    {
        ui().name->setText(name);
        ui().resident_number->setText(resident);
        ui().course->setText(course);
    }

    // Looks for an exact name among the rows shown now and gives the first match. -1 means that
    // the name is not listed, which the search test uses as its result. A row number holds only
    // until the view, the search or the data changes, so it is looked up again for each use.
    int row_of(const QString& name)
    {
        for (int row = 0; row < testing::row_count(ui().table); ++row) {
            if (testing::cell_text(ui().table, row, 1) == name) {
                return row;
            }
        }
        return -1;
    }

    // Enter on a row activates it, as a double-click does.
    void activate_row(int row)
    {
        testing::select_row(ui().table, row);
        ui().table->setFocus();
        QTest::keyClick(ui().table, Qt::Key_Return);
    }

    // Gives only the wording of the cell. Whether the cell also acts as a button is told by
    // BUTTON_ROLE and is checked apart from it.
    QString manage_text(int row) { return testing::cell_text(ui().table, row, 9); }
};

TEST_F(InstructorPageTest, NewInstructorIsStoredFromTheFormWithDerivedBirthDate)
{
    // The resident number is typed without its hyphen and stored with it. Its first six digits,
    // 900101, and the century told by the seventh digit, 1, give the birth date 1990-01-01.
    fill_form(QStringLiteral("김하늘"), QStringLiteral("9001011234567"), QStringLiteral("방과후 영어"));
    EXPECT_EQ(ui().birth_date->value(), QStringLiteral("1990-01-01"));
    ui().qualification_date->setText(QStringLiteral("2025-03-02"));
    ui().contract_start->setText(QStringLiteral("2025-03-01"));
    ui().employment_insured->setChecked(true);
    ui().save->click();

    EXPECT_EQ(status_line(page().status()), success("강사 정보를 저장했습니다."));
    const auto stored = repo().list_instructors();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "김하늘");
    EXPECT_EQ(stored[0].resident_number, "900101-1234567");
    EXPECT_EQ(stored[0].birth_date, "1990-01-01");
    EXPECT_EQ(stored[0].qualification_date, "2025-03-02");
    // The box for a contract end was not ticked, so the date is stored as absent and not as an
    // empty text.
    EXPECT_FALSE(stored[0].contract_end.has_value());
    EXPECT_TRUE(stored[0].employment_insured);
    EXPECT_TRUE(stored[0].industrial_insured) << "a new 951 instructor is insured for industrial accidents";
    EXPECT_EQ(ui().name->text(), QString()) << "the form is cleared after saving";
    ASSERT_EQ(testing::row_count(ui().table), 1);
    EXPECT_EQ(testing::cell_text(ui().table, 0, 5), QStringLiteral("연결 전"));
    EXPECT_EQ(testing::cell_text(ui().table, 0, 7), QStringLiteral("취득신고"));
    EXPECT_EQ(testing::cell_text(ui().table, 0, 8), QStringLiteral("재직"));
}

TEST_F(InstructorPageTest, UnderivableResidentNumberEmptiesBirthDateAndRefusesTheSave)
{
    fill_form(QStringLiteral("김하늘"), QStringLiteral("9001011234567"), QStringLiteral("영어"));
    ASSERT_EQ(ui().birth_date->value(), QStringLiteral("1990-01-01"));
    // 901301 would be month 13, so no date can be derived. The birth date found a moment ago must
    // go as well, or the form would pair it with a number it does not belong to.
    ui().resident_number->setText(QStringLiteral("9013011234567"));
    EXPECT_EQ(ui().birth_date->value(), QString());
    ui().save->click();
    EXPECT_EQ(status_line(page().status()),
              error("주민등록번호를 확인하세요. 생년월일은 주민등록번호에서 자동으로 계산합니다."));
    EXPECT_TRUE(repo().list_instructors().empty());
    EXPECT_EQ(ui().name->text(), QStringLiteral("김하늘")) << "a failed save leaves the form as it was";
    EXPECT_TRUE(ui().resident_number->property("fieldError").toBool()) << "the field to correct is marked";

    // A blank required field is the one marked, not the first of the form.
    ui().resident_number->setText(QStringLiteral("9001011234567"));
    // With the resident number valid again, the empty course is all that can stop this save.
    ui().course->clear();
    ui().save->click();
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusError"));
    EXPECT_TRUE(ui().course->property("fieldError").toBool());
    EXPECT_FALSE(ui().name->property("fieldError").toBool());
    EXPECT_FALSE(ui().resident_number->property("fieldError").toBool()) << "the earlier mark is gone";
    EXPECT_TRUE(repo().list_instructors().empty());
}

TEST_F(InstructorPageTest, OccupationSwitchAndWhatA981InstructorStores)
{
    // Both boxes are ticked before the switch, so that the test can tell a box that was cleared
    // from one that was merely disabled. Index 1 of the occupation list is 981 and index 0 is 951.
    ui().employment_insured->setChecked(true);
    ui().employment_loss_reported->setChecked(true);
    ui().occupation->setCurrentIndex(1);
    EXPECT_FALSE(ui().qualification_date->isEnabled());
    EXPECT_FALSE(ui().employment_insured->isEnabled());
    EXPECT_FALSE(ui().employment_loss_reported->isEnabled());
    EXPECT_FALSE(ui().employment_insured->isChecked());
    EXPECT_FALSE(ui().employment_loss_reported->isChecked());
    EXPECT_TRUE(ui().qualification_date->displayText().isEmpty()) << "its hint shows, not the mask's blanks";
    EXPECT_EQ(ui().qualification_date->placeholderText(), QStringLiteral("981 직종은 입력하지 않음"));

    fill_form(QStringLiteral("이수민"), QStringLiteral("9505052234567"), QStringLiteral("유아 체육"));
    ui().save->click();
    ASSERT_EQ(status_line(page().status()), success("강사 정보를 저장했습니다."));
    const auto stored = repo().list_instructors();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].occupation_code, 981);
    EXPECT_FALSE(stored[0].qualification_date.has_value());
    EXPECT_FALSE(stored[0].employment_insured);
    EXPECT_FALSE(stored[0].employment_loss_reported);
    // The industrial flag of a new instructor follows the occupation: 951 was stored as insured in
    // the first test, 981 is not.
    EXPECT_FALSE(stored[0].industrial_insured);

    // Going to 981 and back guarantees a change of index, whichever one the save left behind; a
    // combo box signals nothing when the index stays the same. The return to 951 enables the
    // fields again and puts today into the qualification date, which was emptied for 981.
    ui().occupation->setCurrentIndex(1);
    ui().occupation->setCurrentIndex(0);
    EXPECT_TRUE(ui().qualification_date->isEnabled());
    EXPECT_TRUE(ui().employment_insured->isEnabled());
    EXPECT_EQ(ui().qualification_date->text().toStdString(), today_text());
    EXPECT_EQ(ui().qualification_date->placeholderText(), QStringLiteral("YYYY-MM-DD"));
}

TEST_F(InstructorPageTest, EditingKeepsTheStoredIndustrialFlag)
{
    storage::InstructorCreate value;
    value.name = "박서준";
    value.resident_number = "880303-1234567";
    value.birth_date = "1988-03-03";
    value.course = "코딩";
    value.qualification_date = "2025-03-01";
    value.contract_start = "2025-03-01";
    value.contract_end = "2026-02-28";
    // A new instructor saved from the form with the default occupation gets true. False therefore
    // shows up an edit that works the flag out afresh instead of keeping the stored one.
    value.industrial_insured = false;
    const std::int64_t id = repo().create_instructor(value);
    page().refresh();

    activate_row(row_of(QStringLiteral("박서준")));
    ASSERT_EQ(page().selected_id(), id);
    EXPECT_EQ(status_line(page().status()), neutral("선택한 강사를 편집합니다."));
    EXPECT_EQ(ui().birth_date->value(), QStringLiteral("1988-03-03"));
    // A stored contract end must tick its box as well as fill the date, because the box decides
    // whether the date can be edited.
    EXPECT_TRUE(ui().contract_end_used->isChecked());
    EXPECT_TRUE(ui().contract_end->isEnabled());
    EXPECT_EQ(ui().contract_end->text(), QStringLiteral("2026-02-28"));

    ui().course->setText(QStringLiteral("코딩 심화"));
    ui().save->click();
    ASSERT_EQ(status_line(page().status()), success("강사 정보를 저장했습니다."));
    const auto stored = repo().get_instructor(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->course, "코딩 심화");
    EXPECT_FALSE(stored->industrial_insured);
    EXPECT_EQ(repo().list_instructors().size(), 1u) << "an edit updates, it does not create";
    // The save also ends the edit. If the id stayed selected, the next instructor typed into the
    // form would overwrite this one instead of being created.
    EXPECT_FALSE(page().selected_id().has_value());
}

TEST_F(InstructorPageTest, AnEditKeepsLedgerNumbersLinkedSinceTheFormWasFilled)
{
    const std::int64_t id = add_instructor("박서준");
    page().refresh();
    activate_row(0);
    // The form now holds an empty ledger number, which is out of date as soon as the link below is
    // stored. Writing it back with the other fields would erase the link.
    ASSERT_EQ(ui().employment_ledger_no->value(), QString());

    // Meanwhile a notice approval links the instructor's ledger number.
    domain::InstructorRecord stored = *repo().get_instructor(id);
    // The update takes a whole profile, so the stored values are copied into it and the ledger
    // number is added. The stored dates are texts and have to be parsed; the dereferences rely on
    // add_instructor() having stored valid ones, a qualification date among them.
    domain::InstructorProfile linked;
    linked.name = stored.name;
    linked.resident_number = stored.resident_number;
    linked.birth_date = *parse_date(stored.birth_date);
    linked.course = stored.course;
    linked.qualification_date = parse_date(*stored.qualification_date);
    linked.contract_start = *parse_date(stored.contract_start);
    linked.employment_worker_ledger_no = "12345678901";
    repo().update_instructor_profile(id, linked);

    // There is no refresh before this edit, so the page saves from a form filled before the link.
    // Only the course was changed by hand, and both the new course and the linked number must be
    // in the record afterwards.
    ui().course->setText(QStringLiteral("코딩"));
    ui().save->click();
    ASSERT_EQ(status_line(page().status()), success("강사 정보를 저장했습니다."));
    EXPECT_EQ(repo().get_instructor(id)->employment_worker_ledger_no, "12345678901");
    EXPECT_EQ(repo().get_instructor(id)->course, "코딩");
}

// The darkest colour a field draws inside its frame: its text, when it
// shows any. Glyphs are smoothed, so this is lighter than the text colour.
QColor ink_of(QWidget* field)
{
    const QImage image = field->grab().toImage();
    // Four pixels are cut from each side so that a dark frame is not taken for text: a field of
    // 100 by 30 is searched over 92 by 22.
    const QRect inside = field->rect().adjusted(4, 4, -4, -4);
    // Starts from a corner pixel and keeps whatever is darker, so a field that draws nothing gives
    // its ground colour back.
    QColor ink = image.pixelColor(inside.topLeft());
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence the <= in both
    // loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (const QColor shown = image.pixelColor(x, y); shown.lightness() < ink.lightness()) {
                ink = shown;
            }
        }
    }
    return ink;
}

// The ratio of the field's text colour to its ground.
double text_contrast(const QWidget* field)
{
    // Taken from the palette and not from drawn pixels, so the smoothing that lightens the result
    // of ink_of() plays no part in the ratio.
    const QPalette& palette = field->palette();
    return orvane::testing::contrast(palette.color(QPalette::Text), palette.color(QPalette::Base));
}

// What a screen reader reads as the field's content.
QString read_aloud(QWidget* field)
{
    // Qt owns the interface it returns here, so it must not be deleted.
    return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Value);
}

TEST_F(InstructorPageTest, AFieldTheProgramFillsInShowsItsValueAsTextAndNeverTakesItsExplanation)
{
    // The colours expected below belong to the program's stylesheet, so it is applied before any
    // field is measured.
    page().setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    const QColor muted(QString::fromLatin1(MUTED_TEXT));
    const QColor navy(QString::fromLatin1(INK_NAVY));
    // The order matters: entries 0 and 2 are used again by index further down, for the birth date
    // and the industrial ledger number.
    const std::pair<ReadOnlyField*, QString> explained[] = {
        {ui().birth_date, QStringLiteral("주민등록번호에서 자동 계산")},
        {ui().employment_ledger_no, QStringLiteral("고용 공제내역 연결 시 자동 부여")},
        {ui().industrial_ledger_no, QStringLiteral("산재 공제내역 연결 시 자동 부여")},
    };
    // Runs pending events before colours and pixels are read. The same call follows each later
    // change to the fields for that reason.
    QApplication::processEvents();
    for (const auto& [field, explanation] : explained) {
        const std::string name = explanation.toStdString();
        // value() and the text on display are two things: a field without a value displays its
        // explanation while value() stays empty. The save relies on this, as the empty ledger
        // numbers in the stored record show.
        EXPECT_EQ(field->value(), QString()) << name;
        EXPECT_EQ(read_aloud(field), explanation) << "read as the field's text, not hidden in a placeholder";
        EXPECT_EQ(field->placeholderText(), QString()) << name;
        // Qt::ClickFocus keeps the field out of the Tab order, yet a click can still enter it to
        // select and copy.
        EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus) << name;
        EXPECT_EQ(field->palette().color(QPalette::Text), muted) << name;
        EXPECT_GE(text_contrast(field), 4.5) << name;
        // Lightness runs from 0 to 255. If nothing were drawn, ink_of() would return the light
        // ground and stay above the limit.
        EXPECT_LT(ink_of(field).lightness(), 200) << name << ": the explanation is drawn";
    }
    // Measured now, because the same field is measured again once it holds a value.
    const int explanation_ink = ink_of(ui().birth_date).lightness();

    fill_form(QStringLiteral("김하늘"), QStringLiteral("9001011234567"), QStringLiteral("방과후 영어"));
    QApplication::processEvents();
    EXPECT_EQ(read_aloud(ui().birth_date), QStringLiteral("1990-01-01"));
    EXPECT_EQ(ui().birth_date->palette().color(QPalette::Text), navy) << "a value is drawn as text";
    EXPECT_GE(text_contrast(ui().birth_date), 4.5);
    EXPECT_LT(ink_of(ui().birth_date).lightness(), explanation_ink) << "and darker than an explanation";
    ui().save->click();
    ASSERT_EQ(status_line(page().status()), success("강사 정보를 저장했습니다."));
    const std::int64_t id = repo().list_instructors().at(0).id;
    domain::InstructorRecord stored = *repo().get_instructor(id);
    EXPECT_EQ(stored.birth_date, "1990-01-01");
    EXPECT_EQ(stored.employment_worker_ledger_no, "") << "the explanation shown is not a ledger number";
    EXPECT_EQ(stored.industrial_worker_ledger_no, "");
    QApplication::processEvents();
    EXPECT_EQ(read_aloud(ui().birth_date), explained[0].second) << "the cleared form explains again";
    EXPECT_EQ(ui().birth_date->palette().color(QPalette::Text), muted);

    // A notice approval links the employment ledger number; the form shows it.
    domain::InstructorProfile linked;
    linked.name = stored.name;
    linked.resident_number = stored.resident_number;
    linked.birth_date = *parse_date(stored.birth_date);
    linked.course = stored.course;
    linked.qualification_date = parse_date(*stored.qualification_date);
    linked.contract_start = *parse_date(stored.contract_start);
    linked.employment_worker_ledger_no = "12345678901";
    repo().update_instructor_profile(id, linked);
    // Unlike in the ledger test above, the page reads the register again before the row is opened,
    // so the form gets the linked number.
    page().refresh();
    activate_row(0);
    QApplication::processEvents();
    EXPECT_EQ(ui().employment_ledger_no->value(), QStringLiteral("12345678901"));
    EXPECT_EQ(read_aloud(ui().employment_ledger_no), QStringLiteral("12345678901"));
    EXPECT_EQ(ui().employment_ledger_no->palette().color(QPalette::Text), navy);
    // Only the employment number was linked, so the industrial field still has no value and goes
    // on explaining itself.
    EXPECT_EQ(ui().industrial_ledger_no->value(), QString());
    EXPECT_EQ(read_aloud(ui().industrial_ledger_no), explained[2].second);
    ui().employment_ledger_no->selectAll();
    ui().employment_ledger_no->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12345678901")) << "a value can be copied";
}

TEST_F(InstructorPageTest, ViewsAndTheManageColumn)
{
    // One instructor for each status: active by default, ended and inactive. The view first shown
    // lists only the active one, index 1 only the ended one, and index 2 all three.
    add_instructor("재직강사", "영어", "900101-1234567");
    add_instructor("퇴직강사", "수학", "910202-1234567", "ended");
    add_instructor("비활성강사", "과학", "920303-1234567", "inactive");
    page().refresh();
    ASSERT_EQ(testing::row_count(ui().table), 1);
    EXPECT_EQ(manage_text(0), QStringLiteral("퇴직 처리"));
    // The role decides whether the cell can be clicked, whatever it says: the ended instructor's
    // cell below has a text too, but is no button.
    EXPECT_TRUE(ui().table->model()->index(0, 9).data(BUTTON_ROLE).toBool());
    // The accessible text puts the name in front of the action, so a screen reader can tell the
    // otherwise equal buttons of different rows apart.
    EXPECT_EQ(ui().table->model()->index(0, 9).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("재직강사 강사 퇴직 처리"));

    ui().view->setCurrentIndex(1);
    ASSERT_EQ(testing::row_count(ui().table), 1);
    EXPECT_EQ(testing::cell_text(ui().table, 0, 1), QStringLiteral("퇴직강사"));
    EXPECT_EQ(manage_text(0), QStringLiteral("퇴직 완료"));
    EXPECT_FALSE(ui().table->model()->index(0, 9).data(BUTTON_ROLE).toBool());

    ui().view->setCurrentIndex(2);
    ASSERT_EQ(testing::row_count(ui().table), 3);
    EXPECT_EQ(manage_text(row_of(QStringLiteral("퇴직강사"))), QStringLiteral("퇴직 완료"));
    // An inactive instructor is missing from the active view but can still be retired, unlike one
    // who has ended.
    EXPECT_EQ(manage_text(row_of(QStringLiteral("비활성강사"))), QStringLiteral("퇴직 처리"));
    EXPECT_EQ(testing::cell_text(ui().table, row_of(QStringLiteral("비활성강사")), 8), QStringLiteral("비활성"));
}

TEST_F(InstructorPageTest, RetiringWithoutContractEndUsesToday)
{
    const std::int64_t id = add_instructor("김하늘");
    page().refresh();
    ASSERT_TRUE(ui().table->model()->index(0, 9).data(BUTTON_ROLE).toBool());
    // No answer is queued, so the question is declined and the record must stay as it was.
    testing::click_cell_button(ui().table, 0, 9);
    EXPECT_EQ(status_line(page().status()), neutral("강사 퇴직 처리를 취소했습니다."));
    EXPECT_EQ(repo().get_instructor(id)->status, "active");

    dialogs_.confirm_answers.push_back(true);
    testing::click_cell_button(ui().table, 0, 9);
    // The declined question was recorded too, so the one that was accepted stands at index 1.
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].title, QStringLiteral("강사 퇴직 처리 확인"));
    EXPECT_EQ(dialogs_.asked[1].text.toStdString(), "김하늘 강사를 " + today_text() +
                                                        " 기준으로 퇴직 처리하시겠습니까?\n"
                                                        "지급·공제·신고·고지 이력은 안전하게 보존됩니다.");
    EXPECT_EQ(status_line(page().status()),
              success("강사를 퇴직 처리했습니다. 보기 설정에서 퇴직 강사를 조회할 수 있습니다."));
    const auto stored = repo().get_instructor(id);
    EXPECT_EQ(stored->status, "ended");
    // The date named in the question is also the one stored as the contract end.
    EXPECT_EQ(stored->contract_end, today_text());
    EXPECT_EQ(testing::row_count(ui().table), 0) << "the active view no longer lists a retired instructor";
}

TEST_F(InstructorPageTest, DeleteAsksWithTheImpactAndRemovesOnYes)
{
    const std::int64_t quiet = add_instructor("김하늘", "영어", "900101-1234567");
    const std::int64_t busy = add_instructor("박서준", "수학", "910202-1234567");
    // A single payment is enough to turn the short question into the one that lists what will be
    // lost. It must also be gone after the deletion, which the empty payment list at the end
    // shows.
    add_payment(busy, "2025-04", 300000, 2700, 1200);
    page().refresh();

    ui().delete_selected->click();
    EXPECT_EQ(status_line(page().status()), error("삭제할 강사를 목록에서 선택하세요."));
    EXPECT_TRUE(dialogs_.asked.empty());

    // The row is selected first and then filtered out by a search for the other instructor, so a
    // selection exists that the user cannot see.
    testing::select_row(ui().table, row_of(QStringLiteral("김하늘")));
    ui().search->setText(QStringLiteral("박서준"));
    ui().delete_selected->click();
    EXPECT_EQ(status_line(page().status()), error("삭제할 강사를 목록에서 선택하세요."))
        << "a row hidden by the search is not deleted";
    EXPECT_TRUE(dialogs_.asked.empty());
    // Clearing the search brings the first instructor's row back together with its selection: the
    // next click asks about that instructor without a new select_row().
    ui().search->clear();

    ui().delete_selected->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("강사 삭제 확인"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("김하늘 강사를 삭제하시겠습니까?"));
    EXPECT_EQ(status_line(page().status()), neutral("강사 삭제를 취소했습니다."));
    EXPECT_TRUE(repo().get_instructor(quiet).has_value());

    dialogs_.confirm_answers.push_back(true);
    testing::select_row(ui().table, row_of(QStringLiteral("박서준")));
    ui().delete_selected->click();
    // Once anything is attached to the instructor, every kind of history is listed, those with a
    // count of zero included.
    EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("박서준 강사를 삭제하시겠습니까?\n\n지급·공제 1건\n"
                                                         "수기 납부·반납 0건\n기초잔액: 없음\n고지 연결 0행\n\n"
                                                         "고지 파일은 남고 이 강사와의 연결만 끊깁니다.\n"
                                                         "되돌리려면 백업을 복원하세요."));
    EXPECT_EQ(status_line(page().status()), success("강사를 삭제했습니다."));
    EXPECT_FALSE(repo().get_instructor(busy).has_value());
    EXPECT_TRUE(repo().list_all_monthly_payments().empty());
    EXPECT_EQ(testing::row_count(ui().table), 1);
}

TEST_F(InstructorPageTest, DeleteQuestionCountsUseSeparators)
{
    storage::InstructorDeleteImpact impact;
    impact.payment_count = 1234;
    impact.has_opening_balance = true;
    // Splitting at the line breaks gives the question at index 0 and an empty line at 1, so mid(2,
    // 4) takes the four lines of the impact. 1234 must read 1,234, and the counts left unset read
    // 0.
    EXPECT_EQ(InstructorPage::_delete_confirm_text(QStringLiteral("김"), impact).split(QLatin1Char('\n')).mid(2, 4),
              (QStringList{QStringLiteral("지급·공제 1,234건"), QStringLiteral("수기 납부·반납 0건"),
                           QStringLiteral("기초잔액: 있음"), QStringLiteral("고지 연결 0행")}));
}

TEST_F(InstructorPageTest, OpeningBalanceSavesAfterTheQuestionAndLocksWithHistory)
{
    const std::int64_t id = add_instructor("김하늘");
    page().refresh();
    // The list of instructors for the opening balance starts on the first one, so nothing has to
    // be chosen before saving.
    ASSERT_EQ(ui().opening_instructor->currentText(), QStringLiteral("김하늘 · 방과후 영어"));
    EXPECT_TRUE(ui().opening_save->isEnabled());
    EXPECT_FALSE(ui().opening_delete->isEnabled()) << "nothing stored yet";

    ui().opening_save->click();
    EXPECT_EQ(status_line(page().status()), error("두 보험의 기초잔액이 모두 0원이면 별도로 등록하지 않아도 됩니다."));
    EXPECT_TRUE(dialogs_.asked.empty()) << "zero balances are refused before any question";

    ui().opening_month->setText(QStringLiteral("2025-02"));
    // One balance is negative and both need a separator: the question shows -1,500 and 12,000,
    // while the record keeps the plain numbers.
    ui().opening_employment->setValue(-1500);
    ui().opening_industrial->setValue(12000);
    dialogs_.confirm_answers.push_back(true);
    ui().opening_save->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("2025-02월 말 기준으로 기초잔액을 저장하시겠습니까?\n"
                                                     "고용 -1,500원 · 산재 12,000원\n"
                                                     "이후 월의 공제·납부를 입력하면 기초잔액은 잠깁니다."));
    EXPECT_EQ(status_line(page().status()), success("도입 전 기초잔액을 저장했습니다."));
    const auto stored = repo().get_opening_balance(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->as_of_month, "2025-02");
    EXPECT_EQ(stored->employment_balance, -1500);
    EXPECT_EQ(stored->industrial_balance, 12000);
    EXPECT_TRUE(ui().opening_delete->isEnabled());
    EXPECT_EQ(ui().opening_lock_hint->text(), QString());

    // The payment belongs to 2025-03, after the balance's month of 2025-02. Later history builds
    // on the balance, so from here on it can be neither changed nor deleted.
    add_payment(id, "2025-03", 100000, 900, 400);
    page().refresh();
    EXPECT_FALSE(ui().opening_save->isEnabled());
    EXPECT_FALSE(ui().opening_delete->isEnabled());
    EXPECT_FALSE(ui().opening_employment->isEnabled());
    EXPECT_FALSE(ui().opening_month->isEnabled());
    EXPECT_EQ(ui().opening_lock_hint->text(), QStringLiteral("후속 공제·납부내역이 있어 기초잔액이 잠겼습니다."));
    // A locked field still shows the stored balance; it is not emptied.
    EXPECT_EQ(ui().opening_employment->value(), -1500);
}

TEST_F(InstructorPageTest, HistoryWithoutBalanceLocksNewEntries)
{
    const std::int64_t first = add_instructor("김하늘", "영어", "900101-1234567");
    const std::int64_t second = add_instructor("박서준", "수학", "910202-1234567");
    // Only the second instructor gets history, and neither has a balance, so the checks show that
    // the lock is worked out for the instructor chosen and not for the page as a whole.
    add_payment(second, "2025-04", 100000);
    page().refresh();
    EXPECT_TRUE(ui().opening_save->isEnabled());
    EXPECT_EQ(ui().opening_lock_hint->text(), QString());

    // The entry is found by the id kept as its data and not by its position. The id is turned into
    // a qlonglong because QVariant has no constructor for long, which std::int64_t is on some
    // platforms.
    ui().opening_instructor->setCurrentIndex(ui().opening_instructor->findData(qlonglong{second}));
    EXPECT_FALSE(ui().opening_save->isEnabled());
    EXPECT_FALSE(ui().opening_delete->isEnabled());
    // There are two texts for a locked balance: this one when history exists but no balance was
    // stored, and the one in the test above when a stored balance has later entries.
    EXPECT_EQ(ui().opening_lock_hint->text(),
              QStringLiteral("이미 공제·납부내역이 있어 기초잔액을 새로 등록할 수 없습니다."));
    EXPECT_FALSE(repo().get_opening_balance(first).has_value());
}

TEST_F(InstructorPageTest, DeletingAnOpeningBalanceAsksFirst)
{
    const std::int64_t id = add_instructor("김하늘");
    // Stored straight through the repository, so the page has to load the balance itself on
    // refresh before it can offer to delete it.
    repo().save_opening_balance(id, domain::YearMonth(2025, 2), 3000, 0);
    page().refresh();
    EXPECT_EQ(ui().opening_month->text(), QStringLiteral("2025-02"));
    EXPECT_EQ(ui().opening_employment->value(), 3000);

    ui().opening_delete->click();
    EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("선택한 강사의 기초잔액을 삭제하시겠습니까?"));
    EXPECT_TRUE(repo().get_opening_balance(id).has_value());
    // Declining the retirement or deletion of an instructor reports a cancellation; declining here
    // does not.
    EXPECT_EQ(status_line(page().status()), neutral("준비됨")) << "declining ends silently";

    dialogs_.confirm_answers.push_back(true);
    ui().opening_delete->click();
    EXPECT_EQ(status_line(page().status()), success("기초잔액을 삭제했습니다."));
    EXPECT_FALSE(repo().get_opening_balance(id).has_value());
    // The instructor stays chosen, but with no balance left the field goes back to zero.
    EXPECT_EQ(ui().opening_employment->value(), 0);
}

TEST_F(InstructorPageTest, SearchOverNameAndCourse)
{
    add_instructor("김하늘", "방과후 영어", "900101-1234567");
    add_instructor("박서준", "창의 수학", "910202-1234567");
    page().refresh();
    // Spaces do not count on either side. This text finds a course written with a space inside it,
    // and the next search, typed with a space, finds a name written without one.
    ui().search->setText(QStringLiteral("창의수"));
    EXPECT_EQ(row_of(QStringLiteral("김하늘")), -1);
    EXPECT_NE(row_of(QStringLiteral("박서준")), -1);
    ui().search->setText(QStringLiteral("김 하"));
    EXPECT_NE(row_of(QStringLiteral("김하늘")), -1);
    EXPECT_EQ(row_of(QStringLiteral("박서준")), -1);

    // Coming back to the page drops the search, so both instructors are listed again.
    page().on_activated();
    EXPECT_EQ(ui().search->text(), QString());
    EXPECT_EQ(testing::row_count(ui().table), 2);
}

TEST_F(InstructorPageTest, DataResetClearsFormAndList)
{
    add_instructor("김하늘");
    page().refresh();
    activate_row(0);
    ASSERT_TRUE(page().selected_id().has_value());
    repo().reset_all_data();
    // The reset goes past the page, which still holds the id of an instructor that no longer
    // exists. This call must follow so that a later save does not aim at that id.
    page().on_data_reset();
    EXPECT_FALSE(page().selected_id().has_value());
    EXPECT_EQ(ui().name->text(), QString());
    EXPECT_EQ(testing::row_count(ui().table), 0);
    EXPECT_EQ(ui().opening_instructor->count(), 0);
}

TEST_F(InstructorPageTest, TemplatesAreWrittenWhereTheUserSaysAndRemembered)
{
    ui().opening_template->click();
    EXPECT_EQ(status_line(page().status()), error("먼저 강사를 등록하고 선택하세요."));
    EXPECT_TRUE(dialogs_.asked.empty()) << "no instructors: refused before the save dialog";

    add_instructor("김하늘");
    page().refresh();
    ui().opening_template->click();
    // For a save dialog the recorded text is the file name it suggests.
    EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("보험 기초잔액 양식.xlsx"));
    EXPECT_EQ(ui().opening_path->value(), QString()) << "cancelling the dialog changes nothing";

    const auto opening = dir_ / "opening.xlsx";
    // Paths are queued like the answers to questions; with none queued, as just before, the dialog
    // counts as cancelled.
    dialogs_.path_answers.push_back(QString::fromStdString(opening.string()));
    ui().opening_template->click();
    EXPECT_EQ(status_line(page().status()), success("기초잔액 양식을 저장했습니다."));
    EXPECT_TRUE(std::filesystem::exists(opening));
    // The file just written also becomes the chosen file for the import, so it can be filled in
    // and read back without being picked again.
    EXPECT_EQ(ui().opening_path->value().toStdString(), opening.string());

    // The bulk form keeps a path of its own, apart from the one for opening balances.
    const auto bulk = dir_ / "bulk.xlsx";
    dialogs_.path_answers.push_back(QString::fromStdString(bulk.string()));
    ui().bulk_template->click();
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("강사 일괄등록 양식 저장"));
    EXPECT_EQ(status_line(page().status()), success("강사 일괄등록 양식을 저장했습니다."));
    EXPECT_TRUE(std::filesystem::exists(bulk));
    EXPECT_EQ(ui().bulk_path->value().toStdString(), bulk.string());
}

TEST_F(InstructorPageTest, BulkRegistrationCountsCreatedAndSkipped)
{
    namespace form = excel::instructor_bulk;
    // Follows the layout of the form: a title, an empty row, the headers and then one row for each
    // instructor. The 981 row has std::monostate, an empty cell, for the qualification date that
    // this occupation does not take.
    const auto path =
        testing::write_form(dir_ / "filled.xlsx", form::SHEET_NAME,
                            {{std::string(form::TITLE)},
                             {},
                             testing::text_row(form::HEADERS),
                             {std::string("김하늘"), std::string("900101-1234567"), std::string("영어"),
                              std::int64_t{951}, std::string("2025-03-02"), std::string("2025-03-01")},
                             {std::string("이수민"), std::string("950505-2234567"), std::string("유아 체육"),
                              std::int64_t{981}, std::monostate{}, std::string("2025-03-01")}});
    dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
    ui().bulk_select->click();
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("작성한 강사 일괄등록 양식 선택"));
    ui().bulk_import->click();
    EXPECT_EQ(status_line(page().status()),
              success("강사 2명을 등록했습니다. 이미 등록된 주민번호 0명은 건너뛰었습니다."));
    EXPECT_EQ(repo().list_instructors().size(), 2u);
    EXPECT_EQ(testing::row_count(ui().table), 2);

    // The same file is read a second time without choosing it again. Both resident numbers are
    // registered by now, so nothing is created, two are skipped, and the status is neutral instead
    // of a success.
    ui().bulk_import->click();
    EXPECT_EQ(status_line(page().status()),
              neutral("강사 0명을 등록했습니다. 이미 등록된 주민번호 2명은 건너뛰었습니다."));
    EXPECT_EQ(repo().list_instructors().size(), 2u);
}

TEST_F(InstructorPageTest, BulkOpeningBalancesAskWithTheCountsFirst)
{
    namespace form = excel::opening_balance;
    const std::int64_t kim = add_instructor("김하늘", "영어", "900101-1234567");
    const std::int64_t park = add_instructor("박서준", "수학", "910202-1234567");
    // One balance exists beforehand, so the file holds one new entry and one change, which are the
    // two counts the question must give.
    repo().save_opening_balance(park, domain::YearMonth(2025, 1), 100, 0);
    page().refresh();
    // Each data row begins with the instructor's id, followed by the name, birth date, course and
    // status, then the month and the two amounts.
    const auto path =
        testing::write_form(dir_ / "opening.xlsx", form::SHEET_NAME,
                            {{std::string(form::TITLE)},
                             {},
                             testing::text_row(form::HEADERS),
                             {kim, std::string("김하늘"), std::string("1990-01-01"), std::string("영어"),
                              std::string("재직"), std::string("2025-02"), std::int64_t{-1500}, std::int64_t{3000}},
                             {park, std::string("박서준"), std::string("1991-02-02"), std::string("수학"),
                              std::string("재직"), std::string("2025-02"), std::int64_t{0}, std::int64_t{700}}});
    dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
    ui().opening_select->click();
    // No answer is queued for the question, so this import is declined and must store nothing.
    ui().opening_import->click();
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("기초잔액 일괄 반영 확인"));
    EXPECT_EQ(dialogs_.asked.back().text,
              QStringLiteral("신규 1명 · 수정 1명입니다.\n모든 행을 한 번에 반영하시겠습니까?"));
    EXPECT_EQ(status_line(page().status()), neutral("기초잔액 일괄 반영을 취소했습니다."));
    EXPECT_FALSE(repo().get_opening_balance(kim).has_value());

    dialogs_.confirm_answers.push_back(true);
    ui().opening_import->click();
    EXPECT_EQ(status_line(page().status()), success("기초잔액 2건을 반영했습니다."));
    EXPECT_EQ(repo().get_opening_balance(kim)->employment_balance, -1500);
    // This amount was 0 before the import, so 700 shows that the existing balance was updated.
    EXPECT_EQ(repo().get_opening_balance(park)->industrial_balance, 700);
    EXPECT_EQ(ui().opening_employment->value(), -1500) << "the page reloads the chosen instructor's balance";
}

// Counts what passes through the protector and can play a missing key.
class CountingProtector final : public storage::DataProtector {
  public:
    int version() const override { return inner_.version(); }
    Bytes protect(std::string_view plaintext) const override { return inner_.protect(plaintext); }
    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override
    {
        // Counted before the key is checked, so a failed attempt counts as well.
        ++unprotected;
        if (key_missing) {
            throw storage::DataProtectionError("protected_data_unavailable");
        }
        return inner_.unprotect(ciphertext, version);
    }

    // Mutable because unprotect() is const in the interface.
    mutable int unprotected = 0;
    // Can be set while a page is open: later calls of unprotect() then throw, while protect() goes
    // on working.
    bool key_missing = false;

  private:
    // Does the real conversion, so what is stored through the counter can be read back.
    storage::testing::ReversibleProtector inner_;
};

// Fills a register large enough that unprotecting every row would stand out in the count.
class InstructorListCostTest : public InstructorPageTest {
  protected:
    InstructorListCostTest()
    {
        // Replaces the fixture's repository by one on the same database that uses the counting
        // protector. It is done in the constructor, so the swap is over before a test body asks
        // for the page. protector_ has its value by then, since member initializers run before
        // this body.
        repository_.emplace(paths_.database, protector_, nullptr, clock());
        // All inserts share one session, which makes them a single commit instead of 400.
        storage::WriteSession session = repo().write_session();
        for (int i = 0; i < INSTRUCTORS; ++i) {
            storage::InstructorCreate value;
            value.name = "강사" + std::to_string(i);
            value.resident_number = "900101-1234567";
            value.birth_date = "1990-01-01";
            // Only the last instructor has a different course, so a search for that one can show
            // that the remaining row carries its own data and not that of the row that stood first
            // before.
            value.course = i == INSTRUCTORS - 1 ? "마지막 강좌" : "방과후 영어";
            value.qualification_date = "2025-03-01";
            value.contract_start = "2025-03-01";
            repo().insert_instructor(session, value);
        }
        session.commit();
        // Whatever the setup itself unprotected is left out of the count.
        protector_->unprotected = 0;
    }

    static constexpr int INSTRUCTORS = 400;
    std::shared_ptr<CountingProtector> protector_ = std::make_shared<CountingProtector>();
};

// The counter only grows, so each step compares it with the value before. The first limit is 400 /
// 2 = 200, less than one field for each instructor: a list that unprotected even just every name
// when it opens would fail.
TEST_F(InstructorListCostTest, TheListUnprotectsWhatItShowsAndASearchOnlyNames)
{
    // Called for its effect: building and showing the page is the work being measured.
    page();
    ASSERT_EQ(testing::row_count(ui().table), INSTRUCTORS);
    EXPECT_EQ(ui().opening_instructor->currentText(), QStringLiteral("강사0 · 방과후 영어"));
    // Every instructor's five fields would be 2,000; the rows drawn and
    // measured for column widths are a few dozen.
    EXPECT_LT(protector_->unprotected, INSTRUCTORS / 2);

    const int before_search = protector_->unprotected;
    ui().search->setText(QStringLiteral("강사399"));
    ASSERT_EQ(testing::row_count(ui().table), 1);
    EXPECT_EQ(testing::cell_text(ui().table, 0, 3), QStringLiteral("마지막 강좌"));
    EXPECT_LE(protector_->unprotected - before_search, INSTRUCTORS) << "a search unprotects names only, once";
    const int after_search = protector_->unprotected;
    ui().search->setText(QStringLiteral("강사1"));
    EXPECT_EQ(protector_->unprotected - after_search, 0) << "names once unprotected are kept";
    // The names that contain the text are number 1, the ten from 10 to 19 and the hundred from 100
    // to 199: 1 + 10 + 100 = 111.
    EXPECT_EQ(testing::row_count(ui().table), 111);
}

TEST_F(InstructorListCostTest, AMissingKeyFailsTheReadAndKeepsTheList)
{
    page();
    ASSERT_EQ(testing::row_count(ui().table), INSTRUCTORS);
    // Set only after the list was read, so the read started by on_activated() is the one that
    // fails.
    protector_->key_missing = true;
    page().on_activated();
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusError"));
    // The expected text is made by friendly_error() itself, so the test follows any change of
    // wording.
    EXPECT_EQ(status_line(page().status()).text,
              friendly_error(storage::DataProtectionError("protected_data_unavailable")));
    EXPECT_EQ(testing::row_count(ui().table), INSTRUCTORS);
}

TEST(InstructorPageWithoutStorage, ActionsSayStorageIsNotConnected)
{
    testing::RecordingDialogs dialogs;
    // The page can be built on a null repository; the refusal comes only when an action needs
    // storage. `dialogs` is declared first so that it outlives the page it is given to.
    InstructorPage page(nullptr, dialogs);
    page.controls().save->click();
    EXPECT_EQ(status_line(page.status()), error("로컬 저장소에 연결되지 않았습니다."));
    page.controls().opening_save->click();
    EXPECT_EQ(status_line(page.status()), error("로컬 저장소에 연결되지 않았습니다."));
}

} // namespace
} // namespace orvane::ui

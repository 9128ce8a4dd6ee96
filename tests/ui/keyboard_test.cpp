// The pages worked from the keyboard: Enter in a field runs its section's
// main button, and Tab passes over what only the program fills in.

#include "excel_fixtures/notice_workbooks.h"
#include "support/contrast.h"
#include "support/page_fixture.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_history_dialog.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_preview_model.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/payment_input_view.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

// True also when a descendant of `widget` has the focus, such as an open cell editor in a table.
// When nothing in the application is focused, focusWidget() is null and the answer is false.
bool holds_focus(const QWidget* widget)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused == widget || widget->isAncestorOf(focused);
}

// What Tab reaches in `page` from its first control on, in order.
std::vector<QWidget*> tab_chain(QWidget* page)
{
    // The page has to be on screen when this is called: isVisible() is false for the controls of a
    // page that isn't shown, and the chain would come out empty.
    std::vector<QWidget*> chain;
    // Qt links the widgets of a window in a ring, so the walk ends when it comes back to `page`.
    // On the way it also meets widgets outside the page, which the isAncestorOf test below drops.
    for (QWidget* next = page->nextInFocusChain(); next != page; next = next->nextInFocusChain()) {
        // A widget with a focus proxy hands its focus to another widget. Leaving it out keeps one
        // stop from being listed twice, since the proxy is in the ring itself.
        const bool stop = (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isVisible() &&
                          next->isEnabled() && page->isAncestorOf(next) && next->focusProxy() == nullptr;
        if (stop) {
            chain.push_back(next);
        }
    }
    return chain;
}

// Fixture that holds one real main window over the test repository. Key events and focus checks
// need that window active, so a test calls open_window() before it touches a control, and
// add_register() before that if it needs rows.
class KeyboardTest : public testing::PageTest {
  protected:
    // Three instructors with a month paid, which also brings the dashboard's reminders.
    void add_register()
    {
        // Each pass builds a different resident number, from 900101-1234567 for n = 0 to
        // 900103-1234567 for n = 2. All three payments fall in 2025-03, the month the notice test
        // enters later.
        for (int n = 0; n < 3; ++n) {
            const std::int64_t id =
                add_instructor("강사" + std::to_string(n), "방과후 영어", "90010" + std::to_string(n + 1) + "-1234567");
            add_payment(id, "2025-03", 300'000, 2'700, 1'000);
        }
    }

    // Leaves the window active and its first page loaded. Without an active window focusWidget()
    // stays null and hasFocus() false, so every focus check would fail.
    void open_window()
    {
        window_.emplace(&repo(), paths_, dialogs_);
        window_->show();
        QApplication::setActiveWindow(&*window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&*window_));
        // The first page may still be reading after the window shows. qWaitFor runs the event loop
        // until the reading ends, or fails when its time is up.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->page(0)->is_reading(); }));
    }

    // Brings page `index` to the front before handing out its controls, because a control on a
    // hidden page can't take the focus. The cast is unchecked: `Page` has to be the type that
    // really sits at `index`, for example NoticeTab with 3.
    template <typename Page> const typename Page::Controls& controls(int index)
    {
        window_->show_page(index);
        return static_cast<Page*>(window_->page(index))->controls();
    }
    // Each call also switches the window to page 1, so it is more than a plain getter.
    const InstructorPage::Controls& instructors() { return controls<InstructorPage>(1); }

    // Times `button` is clicked while Enter is pressed in `field`.
    static int clicks_on_enter(QWidget* field, QAbstractButton* button)
    {
        // The focus is moved before the spy exists, so only clicks that come from the Enter key
        // are counted. A field that refuses the focus is reported, but the key is still sent.
        field->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(field->hasFocus()) << field->accessibleName().toStdString();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(field, Qt::Key_Return);
        return static_cast<int>(clicked.count());
    }

    // Optional, so that a test can fill the repository before the window is built. As a member of
    // the derived fixture it is destroyed before the inherited repository, paths and dialogs it
    // was built with.
    std::optional<MainWindow> window_;
};

TEST_F(KeyboardTest, EnterInAFieldRunsItsSectionsMainButton)
{
    open_window();
    // The pair is looked up by a function, not stored, because the lookup also shows the page.
    // Pairs built in advance would leave the last page in front, and the fields of the earlier
    // pages could not take the focus.
    struct Case {
        const char* what;
        std::function<std::pair<QWidget*, QAbstractButton*>()> field_and_button;
    };
    const Case cases[] = {
        {"집계 시작월 → 기간 집계 저장",
         [this] {
             const auto& c = controls<DashboardPage>(0);
             return std::pair<QWidget*, QAbstractButton*>(c.summary_start, c.save_period_summary);
         }},
        {"성명 → 강사 저장",
         [this] { return std::pair<QWidget*, QAbstractButton*>(instructors().name, instructors().save); }},
        {"직종 → 강사 저장",
         [this] { return std::pair<QWidget*, QAbstractButton*>(instructors().occupation, instructors().save); }},
        {"계약 종료일 사용 → 강사 저장",
         [this] { return std::pair<QWidget*, QAbstractButton*>(instructors().contract_end_used, instructors().save); }},
        {"고용 기초잔액 → 기초잔액 저장",
         [this] {
             return std::pair<QWidget*, QAbstractButton*>(instructors().opening_employment, instructors().opening_save);
         }},
        {"고지월 → 반영 미리보기",
         [this] {
             const auto& c = controls<NoticeTab>(3);
             return std::pair<QWidget*, QAbstractButton*>(c.month, c.preview);
         }},
        {"납부·반납액 → 납부·반납액 저장",
         [this] {
             const auto& c = controls<NoticeTab>(3);
             return std::pair<QWidget*, QAbstractButton*>(c.manual_amount, c.manual_save);
         }},
        {"신고월 → 신고 미리보기",
         [this] {
             const auto& c = controls<ReportTab>(4);
             return std::pair<QWidget*, QAbstractButton*>(c.month, c.preview);
         }},
        {"대상월 → 점검 실행",
         [this] {
             const auto& c = controls<MonthlyCheckPage>(5);
             return std::pair<QWidget*, QAbstractButton*>(c.month, c.run);
         }},
        {"기관명 → 기관명 저장",
         [this] {
             const auto& c = controls<SettingsPage>(6);
             return std::pair<QWidget*, QAbstractButton*>(c.organization_name, c.save_organization_name);
         }},
        {"필요경비율 → 필요경비율 추가",
         [this] {
             const auto& c = controls<SettingsPage>(6);
             return std::pair<QWidget*, QAbstractButton*>(c.rate_percent, c.add_rate);
         }},
    };
    // Exactly one click is wanted: 0 means that Enter was ignored, 2 that both the field and its
    // section reacted to the same key. All cases share one window, so what one case changes is
    // still there for the next.
    for (const Case& test : cases) {
        const auto [field, button] = test.field_and_button();
        EXPECT_EQ(clicks_on_enter(field, button), 1) << test.what;
    }
}

TEST_F(KeyboardTest, EnterElsewhereInASectionLeavesItsMainButtonAlone)
{
    open_window();
    const InstructorPage::Controls& c = instructors();
    EXPECT_EQ(clicks_on_enter(c.new_instructor, c.save), 0) << "another button of the section";
    // The birth date is expected to take the focus when it is set directly; it is only Tab that
    // skips it. Enter there must still not save.
    EXPECT_EQ(clicks_on_enter(c.birth_date, c.save), 0) << "a field the program fills in";
    EXPECT_EQ(clicks_on_enter(c.search, c.save), 0) << "a field of another section";
    c.table->setFocus();
    QSignalSpy saved(c.save, &QAbstractButton::clicked);
    QTest::keyClick(c.table, Qt::Key_Return);
    EXPECT_EQ(saved.count(), 0) << "a table";
}

TEST_F(KeyboardTest, TabPassesOverFieldsTheProgramFillsIn)
{
    open_window();
    const InstructorPage::Controls& c = instructors();
    c.resident_number->setFocus(Qt::TabFocusReason);
    // One Tab has to land on the course. If the birth date were a stop, the focus would rest there
    // instead.
    QTest::keyClick(c.resident_number, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.course) << "birth date is passed over";
    c.status->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c.status, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.new_instructor) << "both ledger numbers are passed over";
    // Going back from the new-instructor button checks the same skip in the other direction.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), c.status);
}

TEST_F(KeyboardTest, EveryTableIsOneTabStopWithArrowsInside)
{
    add_register();
    open_window();
    {
        // Fills the notice preview first, so that its table has three rows when the loop below
        // reaches it.
        const NoticeTab::Controls& notices = controls<NoticeTab>(3);
        const auto path = dir_ / "notice.xlsx";
        fixtures::write_fixture_workbook(path, {fixtures::employment_notice_sheet(3)});
        notices.month->setText(QStringLiteral("2025-03"));
        // The answer is queued before the click, because the click is what asks for a path.
        dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
        notices.select_file->click();
        notices.preview->click();
        // Checked right after the click with no wait, so the preview has to be filled by the time
        // click() returns.
        ASSERT_EQ(notices.preview_table->model()->rowCount(), 3);
    }
    int tables = 0;
    for (int index = 0; index < PAGE_COUNT; ++index) {
        window_->show_page(index);
        RepositoryPage* page = window_->page(index);
        for (QTableView* table : page->findChildren<QTableView*>()) {
            // Asks whether the table would show if the page did, so tables in hidden parts of the
            // page are left out.
            if (!table->isVisibleTo(page) || qobject_cast<PaymentInputView*>(table) != nullptr) {
                continue; // the payment rows walk their input cells, then leave
            }
            ++tables;
            const std::string name = std::to_string(index) + " " + table->accessibleName().toStdString();
            // The focus is put back for each key, because the key before has already moved it out
            // of the table.
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
                table->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(holds_focus(table)) << name;
                // The key goes to whatever holds the focus, which may be a child of the table and
                // not the table itself.
                QTest::keyClick(QApplication::focusWidget(), key);
                EXPECT_FALSE(holds_focus(table)) << name << (key == Qt::Key_Tab ? " traps Tab" : " traps Shift+Tab");
            }
            // Down needs a second row to move to. Tables that can open an editor are left out,
            // since there the key could end up in a cell's editor.
            if (table->model()->rowCount() >= 2 && table->editTriggers() == QAbstractItemView::NoEditTriggers) {
                table->setFocus(Qt::TabFocusReason);
                table->setCurrentIndex(table->model()->index(0, 0));
                QTest::keyClick(table, Qt::Key_Down);
                EXPECT_EQ(table->currentIndex().row(), 1) << name << ": Down moves to the next row";
            }
        }
    }
    // Guards against a loop that finds no tables and so passes without checking anything.
    EXPECT_GE(tables, 8);

    // An editor open in the notice preview leaves the table on Tab, too.
    QTableView* preview = controls<NoticeTab>(3).preview_table;
    // By default a Qt view answers Tab in an editor by editing the next cell. That editor would
    // also be a descendant of the table, so holds_focus() would still be true and the check below
    // would fail.
    QWidget* editor = testing::open_cell_editor(preview, 0, NoticePreviewModel::PAID);
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_FALSE(holds_focus(preview));
}

TEST_F(KeyboardTest, EnterOrTheMenuKeyOnARowOpensTheInstructorsHistory)
{
    add_register();
    open_window();
    const DashboardPage::Controls& c = controls<DashboardPage>(0);
    // Row 1 is made current, not the first row, so a dialog that simply opened the top row would
    // show the wrong name.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Menu}) {
        c.table->setFocus(Qt::TabFocusReason);
        c.table->setCurrentIndex(c.table->model()->index(1, 0));
        // A simulated press of the menu key doesn't pass through the window system, so the context
        // menu event is built by hand. Its position is the table's corner, not row 1, so the row
        // has to come from the current index.
        if (key == Qt::Key_Menu) {
            // What the window system makes of the menu key.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), c.table->mapToGlobal(QPoint()));
            QApplication::sendEvent(c.table, &menu);
        } else {
            QTest::keyClick(c.table, key);
        }
        auto* dialog = window_->page(0)->findChild<InstructorHistoryDialog*>();
        ASSERT_NE(dialog, nullptr) << key;
        EXPECT_EQ(dialog->record().name, c.table->model()->index(1, 0).data().toString().toStdString());

        // The history's table is one Tab stop as well.
        dialog->table()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->table(), Qt::Key_Tab);
        EXPECT_FALSE(holds_focus(dialog->table()));
        // Deleted so that findChild() in the next round can only find the dialog that round
        // opened.
        delete dialog;
    }
}

TEST_F(KeyboardTest, CtrlAndANumberOrPageKeysSwitchPagesFromAnywhere)
{
    open_window();
    const InstructorPage::Controls& c = instructors();
    c.name->setFocus(Qt::TabFocusReason);
    // Sent to the window, not to a widget, so that the key takes the usual path through shortcuts
    // while the name field has the focus. The keys count from 1 and the pages from 0: Ctrl+6 gives
    // index 5.
    QTest::keyClick(window_->windowHandle(), Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(window_->stack()->currentIndex(), 5);
    QTest::keyClick(window_->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window_->stack()->currentIndex(), 6);
    QTest::keyClick(window_->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window_->stack()->currentIndex(), 0) << "after the last page comes the first";
    // From index 0 the step back wraps round to the last page, 6.
    QTest::keyClick(window_->windowHandle(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window_->stack()->currentIndex(), 6);
    EXPECT_EQ(window_->nav_buttons()[2]->toolTip(),
              QStringLiteral("월 지급·공제 (Ctrl+3) · 이전·다음 화면 Ctrl+PgUp·Ctrl+PgDn"));
}

TEST_F(KeyboardTest, TabFromTheNavigationGoesToThePagesFirstControl)
{
    open_window();
    window_->show_page(1);
    // The last button is where Tab leaves the navigation, even though page 1 belongs to an earlier
    // one.
    QPushButton* last = window_->nav_buttons().back();
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), instructors().name) << "not the scroll area around the page";
}

TEST_F(KeyboardTest, TabGoesDownEachPage)
{
    add_register();
    open_window();
    for (int index = 0; index < PAGE_COUNT; ++index) {
        window_->show_page(index);
        RepositoryPage* page = window_->page(index);
        // Lets pending layout work finish, so that the positions compared below are final.
        QApplication::processEvents();
        const std::vector<QWidget*> chain = tab_chain(page);
        ASSERT_FALSE(chain.empty()) << index;
        for (std::size_t i = 1; i < chain.size(); ++i) {
            // Both rectangles are mapped to the page, since controls in different containers have
            // positions that can't be compared directly.
            const QRect before(chain[i - 1]->mapTo(page, QPoint()), chain[i - 1]->size());
            const QRect after(chain[i]->mapTo(page, QPoint()), chain[i]->size());
            // Only a step to a control wholly above the last one fails. If the last control starts
            // at y = 100, one spanning 60 to 89 fails, while one spanning 90 to 119 passes, so
            // neighbours of unequal height in a row are accepted.
            EXPECT_GE(after.bottom(), before.top())
                << "page " << index << ": Tab goes up from " << chain[i - 1]->metaObject()->className() << " "
                << chain[i - 1]->accessibleName().toStdString() << " to " << chain[i]->metaObject()->className() << " "
                << chain[i]->accessibleName().toStdString();
        }
    }
    const DashboardPage::Controls& c = controls<DashboardPage>(0);
    ASSERT_FALSE(c.reminder_card->isHidden());
    const std::vector<QWidget*> chain = tab_chain(window_->page(0));
    // Stops the test here if the chain is too short, because chain[1] is read below.
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], c.refresh);
    EXPECT_EQ(chain[1]->property("text").toString(), QStringLiteral("신고 완료"));
}

using orvane::testing::contrast;

// Pixels that the focus changes into a colour standing out 3:1 from both
// light backgrounds a control can sit on (or, on the navigation, from its navy).
int focus_pixels(QWidget* control, QWidget* elsewhere)
{
    // `elsewhere` has to be another widget that can take the focus, so that the first picture
    // shows the control without it. The control keeps the focus when the function returns.
    elsewhere->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage after = control->grab().toImage();
    const bool on_navy = control->objectName() == QStringLiteral("navButton");
    int marked = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QColor shown = after.pixelColor(x, y);
            // Pixels that look the same in both pictures say nothing about the focus, however
            // strong their colour is.
            if (shown == before.pixelColor(x, y)) {
                continue;
            }
            // On a page the colour must reach 3.0 against both backgrounds, so one that stands out
            // from only one of them isn't counted.
            const bool stands_out = on_navy ? contrast(shown, QColor(QString::fromLatin1(INK_NAVY))) >= 3.0
                                            : contrast(shown, QColor(QString::fromLatin1(SURFACE))) >= 3.0 &&
                                                  contrast(shown, QColor(QString::fromLatin1(IVORY))) >= 3.0;
            marked += stands_out ? 1 : 0;
        }
    }
    return marked;
}

TEST_F(KeyboardTest, EveryControlShowsItsFocusAtThreeToOne)
{
    add_register();
    QApplication::setCursorFlashTime(0); // a caret that blinks would come and go between the two pictures
    open_window();
    window_->setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    int controls_checked = 0;
    for (int index = 0; index < PAGE_COUNT; ++index) {
        window_->show_page(index);
        RepositoryPage* page = window_->page(index);
        QApplication::processEvents();
        // The stack holds the scroll area around each page, not the page itself, which is why the
        // current widget is cast here.
        auto* scroll = qobject_cast<QScrollArea*>(window_->stack()->currentWidget());
        for (QWidget* control : tab_chain(page)) {
            scroll->ensureWidgetVisible(control);
            // The caret alone is no focus mark: at least a side's length of the outline.
            EXPECT_GE(focus_pixels(control, window_->nav_buttons()[static_cast<std::size_t>(index)]),
                      std::min(control->width(), control->height()) * 2)
                << "page " << index << ": " << control->metaObject()->className() << " "
                << control->accessibleName().toStdString() << " " << control->property("text").toString().toStdString();
            ++controls_checked;
        }
    }
    // The navigation lies outside the pages, so tab_chain() never returns these buttons and they
    // are checked on their own.
    for (QPushButton* button : window_->nav_buttons()) {
        EXPECT_GE(focus_pixels(button, window_->page(0)->findChild<QLineEdit*>()), button->height() * 2)
            << button->text().toStdString();
    }
    // Fails if the chains come out nearly empty, when the loop above would pass without having
    // tested much.
    EXPECT_GT(controls_checked, 50);
}

} // namespace
} // namespace orvane::ui

// Amounts are typed, never stepped: a wheel turned over any field of any
// page, focused or not, leaves what it holds as it was and scrolls the page
// (or the table under the pointer) instead.

#include "excel_fixtures/notice_workbooks.h"
#include "support/page_fixture.h"
#include "ui/common/inputs.h"
#include "ui/main_window.h"
#include "ui/pages/activity_log_dialog.h"
#include "ui/pages/instructor_history_dialog.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/notice_preview_model.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/payment_page.h"
#include "ui/theme.h"
#include "workflows/balances.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <vector>

namespace orvane::ui {
namespace {

constexpr int NOTCH = 120;

// What a field holds as the clerk reads it: its text (also while it is
// being typed), a combo box's choice.
std::string held(const QWidget* field)
{
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) {
        return spin->text().toStdString();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
        return line->text().toStdString();
    }
    return std::to_string(qobject_cast<const QComboBox*>(field)->currentIndex());
}

bool inside_item_view(const QWidget* widget)
{
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(parent) != nullptr) {
            return true;
        }
    }
    return false;
}

// The vertical scroll bars of the areas around `field`, innermost first.
std::vector<QScrollBar*> bars_around(const QWidget* field)
{
    std::vector<QScrollBar*> bars;
    for (const QWidget* parent = field->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent)) {
            bars.push_back(area->verticalScrollBar());
        }
    }
    return bars;
}

// One notch of a real mouse wheel with the pointer on the field's centre:
// delivered to the widget under the pointer, as the window system does, so
// that Qt passes it on from there.
void turn_wheel(QWidget* field, int delta)
{
    QWidget* window = field->window();
    const QPoint at = field->mapTo(window, field->rect().center());
    QWidget* under = window->childAt(at);
    ASSERT_TRUE(under != nullptr && (under == field || field->isAncestorOf(under)))
        << "the pointer is not over " << field->metaObject()->className() << " "
        << field->accessibleName().toStdString();
    QWheelEvent event(under->mapFrom(window, at), window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent events are marked as the program's own, which Qt never passes on
    // to a parent: this one goes in as the window system's.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(under, &event);
}

// One notch down with the pointer on the middle of a table's rows. A mouse
// wheel's notches come one by one; a touchpad's come in a sequence that
// starts (ScrollBegin), updates and ends, which Qt keeps to the widget the
// sequence started on.
void wheel_down_over(QTableView* table, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    QWidget* viewport = table->viewport();
    QWidget* window = table->window();
    const QPoint at = viewport->mapTo(window, viewport->rect().center());
    const bool moving = phase == Qt::NoScrollPhase || phase == Qt::ScrollUpdate;
    QWheelEvent event(QPointF(viewport->rect().center()), window->mapToGlobal(at), QPoint(0, moving ? -40 : 0),
                      QPoint(0, moving ? -NOTCH : 0), Qt::NoButton, Qt::NoModifier, phase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(viewport, &event);
    QApplication::processEvents();
}

// Scrolls the page so that the field's centre is in the middle of the view,
// or as near as the page goes.
void bring_into_view(QScrollArea* page, const QWidget* field)
{
    QApplication::processEvents();
    const QPoint centre = field->mapTo(page->widget(), field->rect().center());
    page->verticalScrollBar()->setValue(centre.y() - page->viewport()->height() / 2);
    page->horizontalScrollBar()->setValue(centre.x() - page->viewport()->width() / 2);
    QApplication::processEvents();
}

// A valid resident number of its own for instructor `n` (below 162).
std::string resident_number(int n)
{
    return "900" + std::to_string(1 + n / 18) + std::to_string(10 + n % 18) + "-1234567";
}

class WheelTest : public testing::PageTest {
  protected:
    // Turns the wheel over `field` and checks that what it holds stayed and
    // that a scroll area around it moved, when one could. A focused money
    // field holds an amount just typed and not yet taken in.
    void check_wheel_over(QWidget* field, QScrollArea* page, bool focused)
    {
        bring_into_view(page, field);
        const std::vector<QScrollBar*> bars = bars_around(field);
        ASSERT_FALSE(bars.empty());
        // Towards the end of the page the page can still go to.
        const QScrollBar* page_bar = page->verticalScrollBar();
        const bool down = page_bar->value() < page_bar->maximum();
        std::vector<int> before;
        bool can_move = false;
        for (const QScrollBar* bar : bars) {
            before.push_back(bar->value());
            can_move = can_move || (down ? bar->value() < bar->maximum() : bar->value() > bar->minimum());
        }
        auto* spin = qobject_cast<QSpinBox*>(field);
        const bool typed = focused && spin != nullptr && spin->isEnabled();
        if (typed) {
            spin->selectAll();
            QTest::keyClicks(spin, QStringLiteral("1000000"));
        }
        const std::string value = held(field);

        turn_wheel(field, down ? -NOTCH : NOTCH);
        QApplication::processEvents();

        const char* name = field->metaObject()->className();
        EXPECT_EQ(held(field), value) << name << " " << field->accessibleName().toStdString();
        if (typed) {
            spin->interpretText();
            EXPECT_EQ(spin->value(), 1'000'000) << field->accessibleName().toStdString();
        }
        if (!focused) {
            EXPECT_FALSE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()))
                << "the wheel gave focus to " << name << " " << field->accessibleName().toStdString();
        }
        bool moved = false;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            moved = moved || bars[i]->value() != before[i];
        }
        EXPECT_EQ(moved, can_move) << "the wheel over " << name << " " << field->accessibleName().toStdString()
                                   << (can_move ? " scrolled nothing" : " scrolled what could not move");
        scrolled_ += moved ? 1 : 0;
    }

    // Every field of the page outside its tables, first with the focus
    // elsewhere and then focused.
    void check_page_fields(RepositoryPage* page_widget)
    {
        auto* page = qobject_cast<QScrollArea*>(window_->stack()->currentWidget());
        ASSERT_NE(page, nullptr);
        std::vector<QPointer<QWidget>> fields;
        for (QWidget* child : page_widget->findChildren<QWidget*>()) {
            // Date and month fields are line edits; a spin box's or combo box's own line edit is its box's.
            const bool box = qobject_cast<QAbstractSpinBox*>(child) != nullptr || qobject_cast<QComboBox*>(child);
            const bool line = qobject_cast<QLineEdit*>(child) != nullptr &&
                              qobject_cast<QAbstractSpinBox*>(child->parentWidget()) == nullptr &&
                              qobject_cast<QComboBox*>(child->parentWidget()) == nullptr;
            if ((box || line) && child->isVisibleTo(page_widget) && !inside_item_view(child)) {
                fields.emplace_back(child);
            }
        }
        EXPECT_FALSE(fields.empty()) << page_widget->metaObject()->className();
        for (const bool focused : {false, true}) {
            for (const QPointer<QWidget>& field : fields) {
                ASSERT_FALSE(field.isNull());
                if (focused) {
                    field->setFocus(Qt::TabFocusReason);
                } else {
                    window_->setFocus(Qt::OtherFocusReason);
                }
                check_wheel_over(field, page, focused);
            }
        }
    }

    // The editors a table opens in `columns` of its first and last rows.
    void check_table_editors(QTableView* table, std::initializer_list<int> columns)
    {
        auto* page = qobject_cast<QScrollArea*>(window_->stack()->currentWidget());
        const int rows = table->model()->rowCount();
        ASSERT_GT(rows, 1);
        for (const int row : {0, rows - 1}) {
            for (const int column : columns) {
                QWidget* editor = testing::open_cell_editor(table, row, column);
                ASSERT_NE(editor, nullptr) << row << ", " << column;
                table->scrollTo(table->model()->index(row, column));
                check_wheel_over(editor, page, true);
            }
        }
    }

    std::optional<MainWindow> window_;
    int scrolled_ = 0;
};

TEST_F(WheelTest, OverALongTableTheWheelScrollsTheTableAndThenThePage)
{
    for (int n = 0; n < 40; ++n) {
        add_instructor("강사" + std::to_string(n), "방과후 영어", resident_number(n));
    }
    window_.emplace(&repo(), paths_, dialogs_);
    window_->setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    window_->resize(960, 680);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    window_->show_page(1);
    auto* page = qobject_cast<QScrollArea*>(window_->stack()->currentWidget());
    QTableView* table = static_cast<InstructorPage*>(window_->page(1))->controls().table;
    QScrollBar* rows = table->verticalScrollBar();
    QScrollBar* page_bar = page->verticalScrollBar();
    for (const Qt::ScrollPhase phase : {Qt::NoScrollPhase, Qt::ScrollUpdate}) {
        rows->setValue(0);
        bring_into_view(page, table);
        ASSERT_GT(rows->maximum(), 0) << "the table holds more rows than it shows";
        ASSERT_LT(page_bar->value(), page_bar->maximum());
        const int page_before = page_bar->value();
        if (phase == Qt::ScrollUpdate) {
            wheel_down_over(table, Qt::ScrollBegin);
        }
        for (int notch = 0; notch < 100 && rows->value() < rows->maximum(); ++notch) {
            wheel_down_over(table, phase);
            EXPECT_EQ(page_bar->value(), page_before) << "the table scrolls first, phase " << phase;
        }
        ASSERT_EQ(rows->value(), rows->maximum());
        wheel_down_over(table, phase);
        EXPECT_GT(page_bar->value(), page_before)
            << "at its end the table leaves the wheel to the page, phase " << phase;
        if (phase == Qt::ScrollUpdate) {
            wheel_down_over(table, Qt::ScrollEnd);
        }
    }
}

TEST_F(WheelTest, AWheelOverAnyFieldScrollsAndChangesNothing)
{
    std::vector<std::int64_t> instructors;
    for (int n = 0; n < 20; ++n) {
        instructors.push_back(add_instructor("강사" + std::to_string(n), "방과후 영어", resident_number(n)));
        add_payment(instructors.back(), "2025-03", 300'000, 2'700, 1'000);
    }
    window_.emplace(&repo(), paths_, dialogs_);
    window_->setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    window_->resize(960, 680);
    window_->show();
    QApplication::setActiveWindow(&*window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window_));
    // The dashboard's figures arrive from a thread and move its fields as
    // they fill it: the wheel goes over each field once they are in place.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->page(0)->is_reading(); }));

    for (int index = 0; index < PAGE_COUNT; ++index) {
        window_->show_page(index);
        RepositoryPage* page = window_->page(index);
        if (auto* payments = qobject_cast<PaymentPage*>(page)) {
            for (const std::int64_t id : instructors) {
                payments->add_input_row(id, 300'000, 2'700, 1'000);
            }
            check_table_editors(payments->controls().input_table,
                                {PaymentInputModel::INSTRUCTOR, PaymentInputModel::GROSS, PaymentInputModel::EMPLOYMENT,
                                 PaymentInputModel::INDUSTRIAL});
        } else if (auto* notices = qobject_cast<NoticeTab*>(page)) {
            const auto path = dir_ / "notice.xlsx";
            fixtures::write_fixture_workbook(path, {fixtures::employment_notice_sheet(20)});
            notices->controls().month->setText(QStringLiteral("2025-03"));
            dialogs_.path_answers.push_back(QString::fromStdString(path.string()));
            notices->controls().select_file->click();
            notices->controls().preview->click();
            check_table_editors(notices->controls().preview_table,
                                {NoticePreviewModel::PAID, NoticePreviewModel::LINK});
        }
        const int scrolled = scrolled_;
        check_page_fields(page);
        EXPECT_GT(scrolled_, scrolled) << "no wheel scrolled page " << index;
    }
}

// The program's dialogs hold to the same: the activity log's filters keep
// their choice under the wheel, and the history dialog has nothing the
// wheel could change (its table scrolls).
TEST_F(WheelTest, AWheelOverADialogsFieldsChangesNothing)
{
    for (int n = 0; n < 3; ++n) {
        add_instructor("강사" + std::to_string(n), "방과후 영어", resident_number(n));
    }
    ActivityLogDialog log(repo(), [](const storage::RestorePoint&) { return false; });
    log.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    log.show();
    QApplication::setActiveWindow(&log);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&log));
    for (QComboBox* filter : {log.kind_filter(), log.month_filter()}) {
        ASSERT_GT(filter->count(), 1) << filter->accessibleName().toStdString();
        for (const bool focused : {false, true}) {
            if (focused) {
                filter->setFocus(Qt::TabFocusReason);
            } else {
                log.table()->setFocus(Qt::OtherFocusReason);
            }
            const std::string value = held(filter);
            turn_wheel(filter, -NOTCH);
            QApplication::processEvents();
            EXPECT_EQ(held(filter), value) << filter->accessibleName().toStdString() << (focused ? " focused" : "");
            EXPECT_EQ(filter->hasFocus(), focused)
                << "the wheel gave focus to " << filter->accessibleName().toStdString();
        }
    }
    log.hide();

    const workflows::InstructorBalance record = workflows::summarize_instructor_balances(repo()).at(0);
    InstructorHistoryDialog history(repo(), record, dialogs_);
    history.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&history));
    const auto steps_by_wheel = [](const QWidget* child) {
        const bool slider =
            qobject_cast<const QAbstractSlider*>(child) != nullptr && qobject_cast<const QScrollBar*>(child) == nullptr;
        return slider || qobject_cast<const QAbstractSpinBox*>(child) != nullptr ||
               (qobject_cast<const QComboBox*>(child) != nullptr &&
                qobject_cast<const NoWheelComboBox*>(child) == nullptr) ||
               qobject_cast<const QTabBar*>(child) != nullptr;
    };
    for (const QWidget* child : history.findChildren<QWidget*>()) {
        EXPECT_FALSE(steps_by_wheel(child)) << "the wheel would change a " << child->metaObject()->className();
    }
}

} // namespace
} // namespace orvane::ui

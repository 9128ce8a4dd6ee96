// What a screen reader finds on each page, read through Qt's accessibility
// interface as the platform bridges read it: every control it can focus has
// a name of its own, and no label's name hides the text it shows.

#include "support/page_fixture.h"
#include "ui/common/data_table.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_history_dialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

// What the walk of one page found wrong, one line each.
struct Findings {
    std::vector<std::string> unnamed;
    std::vector<std::string> duplicated;
    std::vector<std::string> hidden_text;
    std::vector<std::string> silent_empty_tables;
};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// An input's own name: Qt on Linux gives a combo box its current text as
// name and leaves the label to the "labelled by" relation, so an input is
// named when it has a name set or a label that names it.
QString input_name(QAccessibleInterface* node, const QWidget* widget)
{
    if (!widget->accessibleName().isEmpty()) {
        return widget->accessibleName();
    }
    // The label a buddy gives, which the bridges report as "labelled by".
    for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
        if (relation & QAccessible::Label) {
            return label->text(QAccessible::Name);
        }
    }
    return {};
}

bool is_input(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

void walk(QAccessibleInterface* node, Findings& findings, std::map<QString, std::string>& names)
{
    auto* widget = qobject_cast<QWidget*>(node->object());
    if (widget != nullptr && !widget->isVisibleTo(widget->window())) {
        return;
    }
    const QAccessible::State state = node->state();
    const std::string where =
        widget != nullptr ? utf8(widget->metaObject()->className()) + " '" + utf8(node->text(QAccessible::Name)) + "'"
                          : std::string("?");
    if (widget != nullptr && state.focusable && !state.disabled && !state.invisible) {
        const QString name = is_input(widget) ? input_name(node, widget) : node->text(QAccessible::Name);
        if (name.trimmed().isEmpty()) {
            findings.unnamed.push_back(where);
        } else if (const auto [seen, fresh] = names.emplace(name, where); !fresh) {
            findings.duplicated.push_back(where + " and " + seen->second);
        }
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QString text = label->text();
        const QString name = node->text(QAccessible::Name);
        if (!text.isEmpty() && name != text && !node->text(QAccessible::Description).contains(text)) {
            findings.hidden_text.push_back(utf8(name) + " hides '" + utf8(text) + "'");
        }
    }
    // A table's cells are read through the table; only the widgets matter here.
    if (node->role() == QAccessible::Table) {
        const auto* view = qobject_cast<const QAbstractItemView*>(widget);
        const QLabel* empty = view != nullptr ? empty_state_label(view) : nullptr;
        if (empty != nullptr && view->model()->rowCount() == 0 &&
            node->text(QAccessible::Description) != empty->text()) {
            findings.silent_empty_tables.push_back(where);
        }
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i)) {
            walk(child, findings, names);
        }
    }
}

void report(const std::string& title, const Findings& findings)
{
    for (const std::string& line : findings.unnamed) {
        ADD_FAILURE() << title << ": focusable without a name: " << line;
    }
    for (const std::string& line : findings.duplicated) {
        ADD_FAILURE() << title << ": one name for two controls: " << line;
    }
    for (const std::string& line : findings.hidden_text) {
        ADD_FAILURE() << title << ": label's name hides its text: " << line;
    }
    for (const std::string& line : findings.silent_empty_tables) {
        ADD_FAILURE() << title << ": an empty table does not say so: " << line;
    }
}

class AccessibilityWalk : public testing::PageTest {
  protected:
    void walk_every_page()
    {
        MainWindow window(&repo(), paths_, dialogs_);
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.page(0)->is_reading(); }));
        for (int index = 0; index < PAGE_COUNT; ++index) {
            window.show_page(index);
            RepositoryPage* page = window.pages()[static_cast<std::size_t>(index)];
            Findings findings;
            std::map<QString, std::string> names;
            walk(QAccessible::queryAccessibleInterface(page), findings, names);
            walk(QAccessible::queryAccessibleInterface(page->status()), findings, names);
            report(page->metaObject()->className(), findings);
        }
    }
};

TEST_F(AccessibilityWalk, EveryPageNamesItsControlsOnceAndLetsItsLabelsBeRead)
{
    add_payment(add_instructor("김하늘"), "2025-03", 300'000, 2'700, 1'000);
    walk_every_page();
}

// Empty tables and the pages' first state show widgets of their own.
TEST_F(AccessibilityWalk, AnEmptyRegisterReadsAsWell)
{
    walk_every_page();
}

TEST_F(AccessibilityWalk, TheHistoryDialogNamesItsControlsAndSaysItsTableIsEmpty)
{
    add_instructor("김하늘");
    MainWindow window(&repo(), paths_, dialogs_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto& dashboard = *static_cast<DashboardPage*>(window.pages()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&dashboard] { return !dashboard.is_reading(); }));
    InstructorHistoryDialog dialog(repo(), dashboard.balances().front(), dialogs_);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Findings findings;
    std::map<QString, std::string> names;
    walk(QAccessible::queryAccessibleInterface(&dialog), findings, names);
    report("InstructorHistoryDialog", findings);
    EXPECT_EQ(dialog.table()->accessibleDescription(), QStringLiteral("공제 또는 납부 내역이 없습니다."));
}

} // namespace
} // namespace orvane::ui

#pragma once

// The tables the pages show business rows in: an empty-state text while a
// table has no rows, right-aligned money columns, and cell colours that stay
// readable on a selected row.

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace orvane::ui {

// The business table. While it has no rows, `empty_text` covers its
// viewport. A column becomes a money column the first time a right-aligned
// item is placed in it: its header aligns right and sizes to its contents
// from then on.
QTableWidget* data_table(const QStringList& headers, const QString& empty_text = QStringLiteral("데이터가 없습니다."));

// The business table over a model of records read once, with the look of
// data_table. Columns are sized by fit_view_columns.
QTableView* data_view(QAbstractItemModel* model, const QString& empty_text = QStringLiteral("데이터가 없습니다."));
// The same look on a view of a kind of its own (such as an input table's); returns `view`.
QTableView* data_view(QTableView* view, QAbstractItemModel* model, const QString& empty_text);

// Column widths from the header and the rows in sight, measured again when
// rows or cells change and widened as rows scroll into sight. `grow_columns` share the width left over.
// In a viewport too narrow for every column the widest plain text columns
// give way first, down to their header's width, with the whole text as the cell's tooltip:
// amounts, buttons and edited cells stay whole, and the table scrolls
// sideways only when that is not enough. The user may drag any column to a
// width of their own, which it then keeps. A `wrapped_column` also takes
// spare width, from about fourteen letters up, and wraps its text instead:
// every row is as tall as its longest text needs. The `last_to_give_way`
// (what a clerk reads a row by, such as its name) keep their whole text
// until the other text columns are down to their headers. An open editor
// counts for its cell while it is open.
void fit_view_columns(QTableView* view, std::initializer_list<int> grow_columns, int wrapped_column = -1,
                      std::initializer_list<int> last_to_give_way = {});

// Lets a table take as much of the visible page as its rows need (at least
// its usual height, at most most of the page) instead of a small box
// scrolled inside the scrolled page.
void grow_with_page(QTableView* view);

// How a button column looks: the red of an action that undoes a stored
// record, or the outlined secondary button.
enum class ButtonTone { danger, secondary };

// Draws `column` as a row of buttons; a click on one (or Space on the
// current cell) calls `on_click` with the model index clicked.
void button_column(QTableView* view, int column, std::function<void(const QModelIndex&)> on_click,
                   ButtonTone tone = ButtonTone::danger);

// The row of the records model behind `view` that the user selected; -1
// when none is (a row a filter hides is no longer selected).
int selected_source_row(const QTableView* view);
// The row of the records model behind a view's index, through any proxies.
int source_row(const QModelIndex& index);

// The empty-state label of a table made by data_table or data_view (nullptr otherwise).
QLabel* empty_state_label(const QAbstractItemView* table);
// Makes the empty-state label (and what a screen reader hears of the empty
// table) say `text`: a table whose rows are still being read says so instead
// of claiming there are none.
void set_empty_text(QAbstractItemView* table, const QString& text);

// An item showing `text`; a numeric item is right-aligned, which also marks
// its column as a money column.
QTableWidgetItem* table_item(const QString& text, bool numeric = false);
QTableWidgetItem* table_item(std::int64_t value, bool numeric = false);

} // namespace orvane::ui

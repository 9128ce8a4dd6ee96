/*
 * Arranges label and field pairs in a grid whose columns alternate between the two, and lays the
 * full-width rows out beneath them. The pair and row lists hold the order; place() derives every
 * cell from them, after each addition and when a resize changes how many pairs fit on a line.
 */
#include "ui/common/pair_grid.h"

#include <QResizeEvent>

#include <algorithm>

namespace orvane::ui {

namespace {

// Both the grid's gap and a term in least_width(); the two must agree or the switch between one
// and two pairs comes at the wrong width.
constexpr int PAIR_SPACING = 16;
constexpr int LINE_SPACING = 10;

// A hidden widget takes no room. Otherwise the larger of the hint and the explicit minimum counts,
// which also lifts an invalid hint of -1 to 0.
int least(const QWidget* widget)
{
    return widget->isHidden() ? 0 : widget->minimumSizeHint().expandedTo(widget->minimumSize()).width();
}

} // namespace

PairGrid::PairGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this))
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(PAIR_SPACING);
    grid_->setVerticalSpacing(LINE_SPACING);
}

void PairGrid::add_pair(QWidget* label, QWidget* field)
{
    pairs_.emplace_back(label, field);
    place(columns_);
}

void PairGrid::add_row(QWidget* row)
{
    rows_.emplace_back(row);
    place(columns_);
}

void PairGrid::add_row(QLayout* row)
{
    // Taken in once (which gives its widgets to this one), then only moved.
    grid_->addLayout(row, 0, 0);
    rows_.emplace_back(row);
    place(columns_);
}

int PairGrid::least_width(int columns) const
{
    std::vector<int> widths(static_cast<std::size_t>(2 * columns), 0);
    for (std::size_t index = 0; index < pairs_.size(); ++index) {
        const std::size_t column = 2 * (index % static_cast<std::size_t>(columns));
        widths[column] = std::max(widths[column], least(pairs_[index].first));
        widths[column + 1] = std::max(widths[column + 1], least(pairs_[index].second));
    }
    // Gaps lie between columns, so there is one fewer: 48 for two pairs, 16 for one. With labels
    // of 60 and fields of 200, two pairs need 48 + 520 = 568.
    int width = PAIR_SPACING * (2 * columns - 1);
    for (const int column : widths) {
        width += column;
    }
    for (const Row& row : rows_) {
        // A row spans all the columns, so it competes with their sum instead of adding to it.
        width = std::max(width, std::holds_alternative<QWidget*>(row) ? least(std::get<QWidget*>(row))
                                                                      : std::get<QLayout*>(row)->minimumSize().width());
    }
    return width;
}

QSize PairGrid::minimumSizeHint() const
{
    // Were the width that of two pairs, a parent layout would not shrink the form far enough for
    // resizeEvent to reflow it.
    return {least_width(1), grid_->minimumSize().height()};
}

void PairGrid::resizeEvent(QResizeEvent* event)
{
    // The threshold is worked out for two pairs whatever the present arrangement, so the choice
    // does not depend on the previous one.
    const int columns = event->size().width() >= least_width(2) ? 2 : 1;
    if (columns != columns_) {
        place(columns);
    }
    QWidget::resizeEvent(event);
}

void PairGrid::place(int columns)
{
    columns_ = columns;
    // Taken out and put back in place: the widgets stay where they are in
    // the widget tree, so nothing is polished again.
    for (const auto& [label, field] : pairs_) {
        grid_->removeWidget(label);
        grid_->removeWidget(field);
    }
    for (const Row& row : rows_) {
        if (std::holds_alternative<QWidget*>(row)) {
            grid_->removeWidget(std::get<QWidget*>(row));
        } else {
            grid_->removeItem(std::get<QLayout*>(row));
        }
    }
    for (std::size_t index = 0; index < pairs_.size(); ++index) {
        const int line = static_cast<int>(index) / columns;
        const int column = 2 * (static_cast<int>(index) % columns);
        grid_->addWidget(pairs_[index].first, line, column);
        // A field narrower than its column (a month) sits beside its label
        // instead of giving the label column the width it cannot take.
        QWidget* field = pairs_[index].second;
        const bool bounded = field->maximumWidth() < QWIDGETSIZE_MAX;
        grid_->addWidget(field, line, column + 1, bounded ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment());
    }
    int line = (static_cast<int>(pairs_.size()) + columns - 1) / columns;
    for (const Row& row : rows_) {
        if (std::holds_alternative<QWidget*>(row)) {
            grid_->addWidget(std::get<QWidget*>(row), line++, 0, 1, 2 * columns);
        } else {
            grid_->addItem(std::get<QLayout*>(row), line++, 0, 1, 2 * columns);
        }
    }
    // Goes over all four columns even for one pair, because the grid remembers stretches and
    // column 3 would keep its share after a reflow.
    for (int column = 0; column < 4; ++column) {
        grid_->setColumnStretch(column, column % 2 == 1 && column < 2 * columns ? 1 : 0);
    }
}

} // namespace orvane::ui

#pragma once

// A form of labelled fields, two pairs to a line while they fit and one
// pair to a line below that, as a narrow page (a small screen, doubled text)
// needs; rows of their own (a hint, a row of buttons) follow the pairs
// across the whole width.

#include <QGridLayout>
#include <QLayout>
#include <QSize>
#include <QWidget>

#include <variant>
#include <vector>

namespace orvane::ui {

class PairGrid : public QWidget {
  public:
    explicit PairGrid(QWidget* parent = nullptr);

    // Pairs in reading order: left to right, then down.
    void add_pair(QWidget* label, QWidget* field);
    // A widget or a layout across the whole width, below the pairs.
    void add_row(QWidget* row);
    void add_row(QLayout* row);

    // One pair to a line: a narrower page reflows the form rather than
    // scrolling it sideways.
    QSize minimumSizeHint() const override;
    int columns() const { return columns_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    using Row = std::variant<QWidget*, QLayout*>;

    void place(int columns);
    // The least width of `columns` pairs to a line.
    int least_width(int columns) const;

    QGridLayout* grid_;
    std::vector<std::pair<QWidget*, QWidget*>> pairs_;
    std::vector<Row> rows_;
    int columns_ = 2;
};

} // namespace orvane::ui

#include "ui/common/data_table.h"

#include "ui/common/record_table_model.h"
#include "ui/common/table_item_delegate.h"
#include "ui/theme.h"

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace orvane::ui {

namespace {

constexpr const char* EMPTY_STATE_NAME = "emptyState";
constexpr int BASE_MIN_HEIGHT = 220;

// Keeps the empty-state label over the viewport and the money columns of one
// table. It lives as the label's child, so it is gone (and disconnected)
// before the table's model announces its own teardown.
class DataTableBehaviour : public QObject {
  public:
    DataTableBehaviour(QAbstractItemView* table, QLabel* empty_state)
        : QObject(empty_state), table_(table), widget_table_(qobject_cast<QTableWidget*>(table)),
          viewport_(table->viewport()), empty_(empty_state)
    {
        viewport_->installEventFilter(this);
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { update_empty_state(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { update_empty_state(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { update_empty_state(); });
        if (widget_table_ != nullptr) {
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                        detect_money_columns(top_left, bottom_right);
                    });
        }
        update_empty_state();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Resize) {
            update_empty_state();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void update_empty_state()
    {
        empty_->setGeometry(viewport_->rect());
        // Showing a widget polishes it; one that is not hidden needs no
        // showing and shows with its table.
        const bool empty = table_->model()->rowCount() == 0;
        if (empty_->isHidden() == empty) {
            empty_->setVisible(empty);
        }
        // A screen reader reads the table, not the label drawn over it.
        table_->setAccessibleDescription(empty ? empty_->text() : QString());
    }

    void detect_money_columns(const QModelIndex& top_left, const QModelIndex& bottom_right)
    {
        for (int column = top_left.column(); column <= bottom_right.column(); ++column) {
            if (money_columns_.count(column) != 0) {
                continue;
            }
            for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
                const QTableWidgetItem* item = widget_table_->item(row, column);
                if (item != nullptr && (Qt::Alignment(item->textAlignment()) & Qt::AlignRight)) {
                    mark_money_column(column);
                    break;
                }
            }
        }
    }

    void mark_money_column(int column)
    {
        money_columns_.insert(column);
        if (QTableWidgetItem* header = widget_table_->horizontalHeaderItem(column)) {
            header->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        widget_table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    QAbstractItemView* table_;
    QTableWidget* widget_table_;
    QWidget* viewport_;
    QLabel* empty_;
    std::set<int> money_columns_;
};

// Qt's item views repaint their whole viewport each time their window is
// activated or deactivated (a dialog opening over the window, and again when
// it closes) so that a selection can turn to its inactive colours. A view
// whose palette is the same in both groups would draw the same pixels again:
// its viewport skips that repaint, and what lies in it (an open editor, the
// empty-state text) still hears of the change as Qt would tell it.
class SameLookWhenInactive : public QObject {
  public:
    explicit SameLookWhenInactive(QAbstractItemView* view) : QObject(view), view_(view), viewport_(view->viewport())
    {
        viewport_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool activation = event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
        if (watched != viewport_ || !activation || !view_->palette().isEqual(QPalette::Active, QPalette::Inactive)) {
            return QObject::eventFilter(watched, event);
        }
        for (QObject* child : viewport_->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && widget->isVisible() && !widget->isWindow()) {
                QCoreApplication::sendEvent(widget, event);
            }
        }
        return true;
    }

  private:
    QAbstractItemView* view_;
    QWidget* viewport_;
};

// The look and behaviour data_table and data_view share.
void style_business_table(QTableView* table, const QString& empty_text)
{
    new SameLookWhenInactive(table);
    new SameLookWhenInactive(table->horizontalHeader());
    table->setItemDelegate(new TableItemDelegate(table));
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setHighlightSections(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(TABLE_ROW_HEIGHT);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    // One Tab stop: the arrows move inside, Tab and Shift+Tab go on to the
    // controls around it instead of walking every cell.
    table->setTabKeyNavigation(false);
    table->setMinimumHeight(BASE_MIN_HEIGHT);
    table->setAccessibleName(QStringLiteral("업무 데이터 표"));

    auto* empty_state = new QLabel(empty_text, table->viewport());
    empty_state->setObjectName(QString::fromLatin1(EMPTY_STATE_NAME));
    empty_state->setAlignment(Qt::AlignCenter);
    empty_state->setWordWrap(true);
    new DataTableBehaviour(table, empty_state);
}

// Sizes a view's columns to their header and to the rows in sight: rows
// scrolled into sight are measured as they come and widen their columns, so
// what is on screen is never cut for want of measuring, and a long table
// costs what a screenful does (its cells are formatted, and names
// unprotected, only when shown). When the viewport is too narrow for every
// column, the widest plain text columns give way first, down to their
// header's width, and show the rest as a tooltip, so that the amounts and
// the columns a clerk acts in (buttons, editors) stay whole and in sight;
// when that is not enough, the table scrolls sideways with every text whole. When there is
// width to spare, the grow columns share it. Qt's resize-to-contents
// measures again on every layout pass, which while a page is first laid out
// is half a dozen times for the same rows: here a resize only shares out the
// remembered widths. Row and cell changes are measured once the event loop
// runs, so a filter that removes rows in many runs measures once. A column
// the user drags keeps the width given to it, takes no share and gives none.
class ContentWidths : public QObject {
  public:
    ContentWidths(QTableView* view, std::vector<int> grow_columns, int wrapped_column,
                  std::vector<int> last_to_give_way)
        : QObject(view->horizontalHeader()), view_(view), viewport_(view->viewport()),
          header_viewport_(view->horizontalHeader()->viewport()), grow_columns_(std::move(grow_columns)),
          last_to_give_way_(std::move(last_to_give_way)), wrapped_(wrapped_column)
    {
        if (wrapped_ >= 0 && !grows(wrapped_)) {
            grow_columns_.push_back(wrapped_);
        }
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, [this] { measure(); });
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(model, signal, this, [this] { measure_later(); });
        }
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { measure_later(); });
        // A cell that changes may now be the widest of its column (a
        // difference shown once a row is linked).
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { measure_later(); });
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { measure_in_sight_later(); });
        QHeaderView* header = view->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this](int column) {
            if (dragging_) {
                keep_width_of(column);
            }
        });
        header_viewport_->installEventFilter(this);
        viewport_->installEventFilter(this);
        // Measuring polishes the view, which a view not yet in its page would
        // have to undo and do again when the page takes it in: such a view is
        // measured once it is first shown, in its page's style.
        view->installEventFilter(this);
        if (view->testAttribute(Qt::WA_WState_Polished)) {
            measure();
        }
    }

    // Compares with the widgets remembered at the start: the view sends
    // events while it is destroyed, when it is no longer a view to ask.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view_ && event->type() == QEvent::Show && content_.empty()) {
            measure();
        } else if (watched == view_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
            measured_rows_.clear();
        } else if (watched == viewport_ && event->type() == QEvent::Resize) {
            // A taller viewport brings rows into sight.
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().height() > resize->oldSize().height()) {
                measure_in_sight_later();
            }
            share_width();
        } else if (watched == viewport_ &&
                   (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
            // An editor opening in a cell (or closing) may need a width of
            // its own, wider than the value it shows.
            if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
                measure_later();
            }
        } else if (watched == header_viewport_) {
            // Only a drag on the header is the user's choice of a width: Qt
            // itself resizes sections too, as when the style sets their default.
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
                dragging_ = true;
            } else if (event->type() == QEvent::MouseButtonRelease) {
                dragging_ = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // The least width of a wrapped column, in Hangul letters.
    static constexpr int WRAPPED_LETTERS = 14;
    static constexpr int CELL_PADDING = 6;

    bool grows(int column) const
    {
        return std::find(grow_columns_.begin(), grow_columns_.end(), column) != grow_columns_.end();
    }

    // A left-aligned column drawn by the view's own delegate: plain text,
    // which may be cut short with its whole text as a tooltip. Amounts,
    // buttons and cells with an editor of their own never give way.
    bool yields(int column) const
    {
        const QVariant alignment = view_->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        const Qt::Alignment flags = alignment.metaType() == QMetaType::fromType<Qt::Alignment>()
                                        ? alignment.value<Qt::Alignment>()
                                        : Qt::Alignment::fromInt(alignment.toInt());
        return !(flags & Qt::AlignRight) && view_->itemDelegateForColumn(column) == nullptr;
    }

    void keep_width_of(int column)
    {
        kept_.insert(column);
        share_width();
    }

    bool kept(int column) const { return kept_.count(column) != 0; }

    void measure_later()
    {
        if (!pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { measure(); }, Qt::QueuedConnection);
        }
    }

    void measure_in_sight_later()
    {
        if (!pending_ && !pending_in_sight_) {
            pending_in_sight_ = true;
            QMetaObject::invokeMethod(
                this, [this] { measure_in_sight(); }, Qt::QueuedConnection);
        }
    }

    // The logical rows from the first in sight down to one past the
    // viewport's height.
    std::vector<int> rows_in_sight() const
    {
        const QHeaderView* rows = view_->verticalHeader();
        const int count = rows->count();
        std::vector<int> shown;
        if (count == 0) {
            return shown;
        }
        const int first = std::max(0, rows->visualIndexAt(0));
        const int height = std::max(1, rows->defaultSectionSize());
        const int last = std::min(count - 1, first + viewport_->height() / height + 1);
        for (int visual = first; visual <= last; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (!rows->isSectionHidden(row)) {
                shown.push_back(row);
            }
        }
        return shown;
    }

    // The rows in sight not measured yet, marked measured.
    std::vector<int> newly_in_sight()
    {
        std::vector<int> shown = rows_in_sight();
        measured_rows_.resize(static_cast<std::size_t>(view_->model()->rowCount()), false);
        std::erase_if(shown, [this](int row) {
            const auto at = static_cast<std::size_t>(row);
            if (at >= measured_rows_.size() || measured_rows_[at]) {
                return true;
            }
            measured_rows_[at] = true;
            return false;
        });
        return shown;
    }

    int cell_width(int row, int column) const
    {
        const QModelIndex index = view_->model()->index(row, column);
        // An open editor is what the cell shows.
        if (const QWidget* editor = view_->indexWidget(index)) {
            return std::max(editor->sizeHint().width(), view_->sizeHintForIndex(index).width());
        }
        return view_->sizeHintForIndex(index).width();
    }

    void measure()
    {
        pending_ = false;
        pending_in_sight_ = false;
        QHeaderView* header = view_->horizontalHeader();
        const int columns = header->count();
        content_.assign(static_cast<std::size_t>(columns), 0);
        floor_.assign(static_cast<std::size_t>(columns), 0);
        // Polished here, not by the first cell's size: its style decides every width.
        view_->ensurePolished();
        measured_rows_.clear();
        const std::vector<int> shown = newly_in_sight();
        for (int column = 0; column < columns; ++column) {
            if (kept(column) || header->isSectionHidden(column)) {
                continue;
            }
            const int heading = header->sectionSizeHint(column);
            int width = heading;
            for (const int row : shown) {
                width = std::max(width, cell_width(row, column));
            }
            if (column == wrapped_) {
                wrapped_texts_.clear();
                for (const int row : shown) {
                    wrapped_texts_.insert(view_->model()->index(row, column).data().toString());
                }
                const int least =
                    std::max(heading, view_->fontMetrics().horizontalAdvance(QChar(u'가')) * WRAPPED_LETTERS);
                width = std::min(width, least);
            }
            content_[static_cast<std::size_t>(column)] = width;
            floor_[static_cast<std::size_t>(column)] = yields(column) && column != wrapped_ ? heading : width;
        }
        share_width();
    }

    // Rows scrolled into sight widen their columns; nothing narrows until
    // the rows themselves change.
    void measure_in_sight()
    {
        pending_in_sight_ = false;
        QHeaderView* header = view_->horizontalHeader();
        if (content_.size() != static_cast<std::size_t>(header->count())) {
            return; // not measured yet
        }
        const std::vector<int> shown = newly_in_sight();
        if (shown.empty()) {
            return;
        }
        bool wider = false;
        for (int column = 0; column < header->count(); ++column) {
            if (kept(column) || header->isSectionHidden(column)) {
                continue;
            }
            if (column == wrapped_) {
                for (const int row : shown) {
                    wrapped_texts_.insert(view_->model()->index(row, column).data().toString());
                }
                wider = true;
                continue;
            }
            int& width = content_[static_cast<std::size_t>(column)];
            for (const int row : shown) {
                const int cell = cell_width(row, column);
                if (cell > width) {
                    if (!yields(column)) {
                        floor_[static_cast<std::size_t>(column)] = cell;
                    }
                    width = cell;
                    wider = true;
                }
            }
        }
        if (wider) {
            share_width();
        }
    }

    void share_width()
    {
        QHeaderView* header = view_->horizontalHeader();
        const int columns = header->count();
        if (content_.size() != static_cast<std::size_t>(columns)) {
            return; // not measured yet
        }
        // The header makes no section narrower than its least size (which
        // follows its style): a column of dashes counted at the dashes' width
        // would leave the others too wide by the difference.
        const int least = header->minimumSectionSize();
        for (std::size_t at = 0; at < content_.size(); ++at) {
            content_[at] = std::max(content_[at], least);
            floor_[at] = std::max(floor_[at], least);
        }
        std::vector<int> widths(static_cast<std::size_t>(columns), 0);
        int used = 0;
        int excess = 0; // how far the text columns may give way
        std::vector<int> growing;
        for (int column = 0; column < columns; ++column) {
            const auto at = static_cast<std::size_t>(column);
            if (header->isSectionHidden(column)) {
                continue;
            }
            widths[at] = kept(column) ? header->sectionSize(column) : content_[at];
            used += widths[at];
            if (!kept(column)) {
                excess += content_[at] - floor_[at];
                if (grows(column)) {
                    growing.push_back(column);
                }
            }
        }
        const int spare = view_->viewport()->width() - used;
        // Text is cut only where that brings every column into sight: a table
        // that scrolls sideways anyway shows its texts whole.
        if (spare < 0 && excess >= -spare) {
            give_way(widths, -spare);
        } else if (spare > 0 && !growing.empty()) {
            const int count = static_cast<int>(growing.size());
            for (int i = 0; i < count; ++i) {
                // The first columns take the pixels an even split leaves over.
                widths[static_cast<std::size_t>(growing[static_cast<std::size_t>(i)])] +=
                    spare / count + (i < spare % count ? 1 : 0);
            }
        }
        // Sharing out while the user drags another column keeps the table as
        // wide as its viewport; the other columns are not the user's choice.
        const QScopedValueRollback not_dragged(dragging_, false);
        for (int column = 0; column < columns; ++column) {
            if (!kept(column) && !header->isSectionHidden(column)) {
                header->resizeSection(column, widths[static_cast<std::size_t>(column)]);
            }
        }
        fit_rows_to_wrapped_text();
    }

    // Narrows the text columns, each down to no less than its floor: the
    // ordinary ones first, the last to give way only for what those cannot
    // give. `given` is at most what the columns may give.
    void give_way(std::vector<int>& widths, int given) const
    {
        const QHeaderView* header = view_->horizontalHeader();
        std::vector<int> first;
        std::vector<int> last;
        for (int column = 0; column < header->count(); ++column) {
            const auto at = static_cast<std::size_t>(column);
            if (!kept(column) && !header->isSectionHidden(column) && content_[at] > floor_[at]) {
                const bool late =
                    std::find(last_to_give_way_.begin(), last_to_give_way_.end(), column) != last_to_give_way_.end();
                (late ? last : first).push_back(column);
            }
        }
        given -= give_way_among(widths, first, given);
        give_way_among(widths, last, given);
    }

    // Narrows the widest of `yielding` first: the texts are cut at one
    // common width, found by halving, so a short text stays whole while a
    // long course gives way. Gives at most `given`; returns what it gave.
    int give_way_among(std::vector<int>& widths, const std::vector<int>& yielding, int given) const
    {
        if (given <= 0 || yielding.empty()) {
            return 0;
        }
        const auto total_at = [&](int cut) {
            int total = 0;
            for (const int column : yielding) {
                const auto at = static_cast<std::size_t>(column);
                total += std::min(content_[at], std::max(floor_[at], cut));
            }
            return total;
        };
        int before = 0;
        int widest = 0;
        for (const int column : yielding) {
            before += content_[static_cast<std::size_t>(column)];
            widest = std::max(widest, content_[static_cast<std::size_t>(column)]);
        }
        given = std::min(given, before - total_at(0));
        // The widest cut at which the columns give at least `given`.
        int low = 0;
        int high = widest;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (before - total_at(middle) >= given) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        int left = before - total_at(low) - given; // pixels given beyond need
        for (const int column : yielding) {
            const auto at = static_cast<std::size_t>(column);
            widths[at] = std::min(content_[at], std::max(floor_[at], low));
            // The columns cut at the common width take back what was given beyond need.
            if (left > 0 && widths[at] == low && low < content_[at]) {
                ++widths[at];
                --left;
            }
        }
        return given;
    }

    // Every row takes the height the tallest wrapped text measured needs at
    // its column's width: one height for all rows keeps a long table as
    // cheap to lay out as one of single lines.
    void fit_rows_to_wrapped_text()
    {
        if (wrapped_ < 0 || wrapped_ >= view_->horizontalHeader()->count()) {
            return;
        }
        const QStyle* style = view_->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const int text_width =
            std::max(1, view_->horizontalHeader()->sectionSize(wrapped_) - 2 * (CELL_PADDING + margin));
        const QFontMetrics metrics = view_->fontMetrics();
        int height = TABLE_ROW_HEIGHT;
        for (const QString& text : wrapped_texts_) {
            const QRect lines = metrics.boundingRect(QRect(0, 0, text_width, 1 << 20), Qt::TextWordWrap, text);
            height = std::max(height, lines.height() + 2 * CELL_PADDING);
        }
        if (view_->verticalHeader()->defaultSectionSize() != height) {
            view_->verticalHeader()->setDefaultSectionSize(height);
        }
    }

    QTableView* view_;
    QWidget* viewport_;
    QWidget* header_viewport_;
    std::vector<int> grow_columns_;
    std::vector<int> last_to_give_way_;
    // The column whose text wraps (-1 when none), and the texts of it that
    // decide the rows' height.
    int wrapped_;
    std::set<QString> wrapped_texts_;
    // The logical rows whose cells the widths below include, so that a row
    // still in sight after a resize or a scroll is not measured again. A
    // change of the rows, of their data or of the view's style or font
    // measures every row in sight afresh.
    std::vector<bool> measured_rows_;
    // Each column's content width as last measured; empty until then.
    std::vector<int> content_;
    // The least each column may be given: its header's width for a text
    // column, its content for any other.
    std::vector<int> floor_;
    // The columns the user sized.
    std::set<int> kept_;
    bool pending_ = false;
    bool pending_in_sight_ = false;
    bool dragging_ = false;
};

// Keeps a table's minimum height at what its rows need, from its usual
// height up to a share of the page viewport that holds it. The rows counted
// are the model's before any filter: a search typed above the table leaves
// the page below it where it was. The scroll area is found when the table is
// first shown: pages are put into theirs after they are built.
class PageHeightFollower : public QObject {
  public:
    explicit PageHeightFollower(QTableView* table) : QObject(table), table_(table), rows_(unfiltered(table->model()))
    {
        table->installEventFilter(this);
        // Columns wider than the table bring a sideways scroll bar, which the
        // last row then needs room beside.
        connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { follow(); });
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(rows_, signal, this, [this] { follow(); });
        }
        connect(rows_, &QAbstractItemModel::modelReset, this, [this] { follow(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == table_ && event->type() == QEvent::Show && page_ == nullptr) {
            for (QWidget* parent = table_->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
                    scroll_ = scroll;
                    page_ = scroll->viewport();
                    page_->installEventFilter(this);
                    follow();
                    break;
                }
            }
        } else if (watched == page_ && event->type() == QEvent::Resize) {
            follow();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static constexpr int SHARE_PERCENT = 70;

    static const QAbstractItemModel* unfiltered(const QAbstractItemModel* model)
    {
        while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
            model = proxy->sourceModel();
        }
        return model;
    }

    void follow()
    {
        if (page_ == nullptr) {
            return; // not in its page yet
        }
        // Asked of the range, which changes before the bar is shown for it.
        const QScrollBar* across = table_->horizontalScrollBar();
        const bool scrolls_across = across->maximum() > across->minimum();
        const int rows = table_->horizontalHeader()->sizeHint().height() +
                         rows_->rowCount() * table_->verticalHeader()->defaultSectionSize() + 2 * table_->frameWidth() +
                         (scrolls_across ? across->sizeHint().height() : 0);
        const int share = std::max(BASE_MIN_HEIGHT, page_->height() * SHARE_PERCENT / 100);
        const int height = std::clamp(rows, BASE_MIN_HEIGHT, share);
        if (height == table_->minimumHeight()) {
            return;
        }
        table_->setMinimumHeight(height);
        // Qt invalidates only the box that holds the table at once; each box
        // above hears by a posted request, and only while it is on screen.
        // A page shown after its window was resized has its viewport resized
        // (and this called) after the scroll area sized the page from the
        // old heights, and nothing sized it again: the section kept its old
        // height and the taller table ran over its button. Every box up to
        // the page hears now, and the scroll area sizes the page anew.
        for (QWidget* box = table_->parentWidget(); box != page_; box = box->parentWidget()) {
            box->updateGeometry();
        }
        QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
    }

    QTableView* table_;
    const QAbstractItemModel* rows_;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
};

// Paints a button in each cell of its column and turns a click on it into a
// call. The model stays free of widgets: one delegate per column.
class ButtonDelegate : public QStyledItemDelegate {
  public:
    ButtonDelegate(QTableView* view, std::function<void(const QModelIndex&)> on_click, ButtonTone tone)
        : QStyledItemDelegate(view), on_click_(std::move(on_click)), tone_(tone)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.data(BUTTON_ROLE).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            draw_cell_marks(painter, option, index);
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect button = button_rect(option);
        const bool danger = tone_ == ButtonTone::danger;
        if (danger) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(QString::fromLatin1(MUTED_RED)));
        } else {
            painter->setPen(QPen(QColor(QString::fromLatin1(BORDER_STRONG)), 2));
            painter->setBrush(QColor(QString::fromLatin1(SURFACE)));
        }
        painter->drawRoundedRect(button, 5, 5);
        QFont font = option.font;
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(QColor(QString::fromLatin1(danger ? SURFACE : INK_NAVY)));
        painter->drawText(button, Qt::AlignCenter, text);
        painter->restore();
        draw_cell_marks(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics metrics(option.font);
        return {metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * (BUTTON_PADDING + 6),
                TABLE_ROW_HEIGHT};
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const bool has_button = index.data(BUTTON_ROLE).toBool();
        if (has_button && event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && button_rect(option).contains(mouse->position().toPoint())) {
                on_click_(index);
                return true;
            }
        }
        if (has_button && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            on_click_(index);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

  private:
    static constexpr int BUTTON_PADDING = 10;

    static QRect button_rect(const QStyleOptionViewItem& option) { return option.rect.adjusted(6, 4, -6, -4); }

    std::function<void(const QModelIndex&)> on_click_;
    ButtonTone tone_;
};

} // namespace

QTableWidget* data_table(const QStringList& headers, const QString& empty_text)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    for (int column = 0; column < headers.size(); ++column) {
        table->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Money columns size to every row's figure: these tables hold a few
    // rows each (the expense rates).
    table->horizontalHeader()->setResizeContentsPrecision(-1);
    style_business_table(table, empty_text);
    return table;
}

QTableView* data_view(QAbstractItemModel* model, const QString& empty_text)
{
    return data_view(new QTableView, model, empty_text);
}

QTableView* data_view(QTableView* view, QAbstractItemModel* model, const QString& empty_text)
{
    // A model sizes the visible headers, which polishes them before the view
    // is in its page; the row header is never shown.
    view->verticalHeader()->setVisible(false);
    view->setModel(model);
    if (model->parent() == nullptr) {
        model->setParent(view);
    }
    style_business_table(view, empty_text);
    return view;
}

void fit_view_columns(QTableView* view, std::initializer_list<int> grow_columns, int wrapped_column,
                      std::initializer_list<int> last_to_give_way)
{
    // Every column may be dragged wider; the widths themselves are set by
    // ContentWidths.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    new ContentWidths(view, std::vector<int>(grow_columns), wrapped_column, std::vector<int>(last_to_give_way));
    view->setWordWrap(wrapped_column >= 0);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void grow_with_page(QTableView* view)
{
    new PageHeightFollower(view);
}

void button_column(QTableView* view, int column, std::function<void(const QModelIndex&)> on_click, ButtonTone tone)
{
    view->setItemDelegateForColumn(column, new ButtonDelegate(view, std::move(on_click), tone));
}

int source_row(const QModelIndex& index)
{
    QModelIndex source = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model())) {
        source = proxy->mapToSource(source);
    }
    return source.row();
}

int selected_source_row(const QTableView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return -1;
    }
    return source_row(rows.front());
}

QLabel* empty_state_label(const QAbstractItemView* table)
{
    return table->viewport()->findChild<QLabel*>(QString::fromLatin1(EMPTY_STATE_NAME), Qt::FindDirectChildrenOnly);
}

void set_empty_text(QAbstractItemView* table, const QString& text)
{
    QLabel* empty = empty_state_label(table);
    if (empty == nullptr || empty->text() == text) {
        return;
    }
    empty->setText(text);
    if (table->model()->rowCount() == 0) {
        table->setAccessibleDescription(text);
    }
}

QTableWidgetItem* table_item(const QString& text, bool numeric)
{
    auto* item = new QTableWidgetItem(text);
    if (numeric) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

QTableWidgetItem* table_item(std::int64_t value, bool numeric)
{
    return table_item(QString::number(value), numeric);
}

} // namespace orvane::ui

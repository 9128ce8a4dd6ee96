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
// Rows a column's width is measured on: enough to be representative, few
// enough that 100,000 rows cost what 40 do.
constexpr int WIDTH_SAMPLE_ROWS = 40;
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
    header->setResizeContentsPrecision(WIDTH_SAMPLE_ROWS);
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

// Sizes a view's columns to their header and sampled rows when the rows
// change, and shares the width the viewport has to spare among its grow
// columns, which never get less than their content. Qt's resize-to-contents
// measures again on every layout pass, which while a page is first laid out
// is half a dozen times for the same rows: here a resize only shares out the
// remembered widths. Row changes are measured once the event loop runs, so a
// filter that removes rows in many runs measures once. A column the user
// drags keeps the width given to it and takes no share.
class ContentWidths : public QObject {
  public:
    ContentWidths(QTableView* view, std::vector<int> grow_columns)
        : QObject(view->horizontalHeader()), view_(view), viewport_(view->viewport()),
          header_viewport_(view->horizontalHeader()->viewport()), grow_columns_(std::move(grow_columns))
    {
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, [this] { measure(); });
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(model, signal, this, [this] { measure_later(); });
        }
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { measure_later(); });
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
        if (view->testAttribute(Qt::WA_WState_Polished)) {
            measure();
        } else {
            view->installEventFilter(this);
        }
    }

    // Compares with the widgets remembered at the start: the view sends
    // events while it is destroyed, when it is no longer a view to ask.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view_ && event->type() == QEvent::Show) {
            view_->removeEventFilter(this);
            measure();
        } else if (watched == viewport_ && event->type() == QEvent::Resize) {
            share_spare_width();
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
    bool grows(int column) const
    {
        return std::find(grow_columns_.begin(), grow_columns_.end(), column) != grow_columns_.end();
    }

    void keep_width_of(int column)
    {
        kept_.insert(column);
        share_spare_width();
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

    void measure()
    {
        pending_ = false;
        QHeaderView* header = view_->horizontalHeader();
        // QTableView's override is protected; it is the one the base calls.
        const QAbstractItemView* view = view_;
        content_.assign(header->count(), 0);
        const QScopedValueRollback not_dragged(dragging_, false);
        for (int column = 0; column < header->count(); ++column) {
            if (kept(column) || header->isSectionHidden(column)) {
                continue;
            }
            content_[column] = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
            if (!grows(column)) {
                header->resizeSection(column, content_[column]);
            }
        }
        share_spare_width();
    }

    void share_spare_width()
    {
        QHeaderView* header = view_->horizontalHeader();
        if (content_.size() != static_cast<std::size_t>(header->count())) {
            return; // not measured yet
        }
        std::vector<int> growing;
        int used = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            if (grows(column) && !kept(column)) {
                growing.push_back(column);
                used += content_[column];
            } else {
                used += header->sectionSize(column);
            }
        }
        if (growing.empty()) {
            return;
        }
        const int spare = std::max(0, view_->viewport()->width() - used);
        const int count = static_cast<int>(growing.size());
        // Sharing out while the user drags another column keeps the table as
        // wide as its viewport; the grow columns are not the user's choice.
        const QScopedValueRollback not_dragged(dragging_, false);
        for (int i = 0; i < count; ++i) {
            // The first columns take the pixels an even split leaves over.
            const int share = spare / count + (i < spare % count ? 1 : 0);
            header->resizeSection(growing[i], content_[growing[i]] + share);
        }
    }

    QTableView* view_;
    QWidget* viewport_;
    QWidget* header_viewport_;
    std::vector<int> grow_columns_;
    // Each column's content width as last measured; empty until then.
    std::vector<int> content_;
    // The columns the user sized.
    std::set<int> kept_;
    bool pending_ = false;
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
        table_->setMinimumHeight(std::clamp(rows, BASE_MIN_HEIGHT, share));
    }

    QTableView* table_;
    const QAbstractItemModel* rows_;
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

void fit_view_columns(QTableView* view, std::initializer_list<int> grow_columns)
{
    // Every column may be dragged wider; the widths themselves are set by
    // ContentWidths.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    new ContentWidths(view, std::vector<int>(grow_columns));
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

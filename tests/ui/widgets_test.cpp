/*
 * Checks the shared table, input, status, label and formatting helpers by building real Qt
 * widgets, driving them with resizes, key presses and model changes, and reading back geometry,
 * pixels, text and error codes. Column widths and table heights settle when events are processed,
 * so table tests make a change, call processEvents and then look. Small fixtures build a table,
 * show it and keep raw pointers to children that the view or table owns. Rendering tests grab a
 * widget into an image and compare its pixels with the theme's colours.
 */
#include "ui/common/data_table.h"
#include "ui/common/field_error.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/record_table_model.h"
#include "ui/common/status.h"
#include "ui/common/table_item_delegate.h"
#include "ui/common/wrapped_label.h"
#include "ui/theme.h"

#include "domain/errors.h"
#include "support/coded_errors.h"
#include "support/scoped_time_zone.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace orvane::ui {
namespace {

using orvane::testing::code_of;

// A string Qt can't parse gives an invalid QColor, which equals no pixel read from an image, so a
// bad constant fails the comparison instead of passing unnoticed.
QColor colour(const char* hex)
{
    return QColor(QString::fromLatin1(hex));
}

TEST(DataTable, EmptyStateCoversTheViewportWhileThereAreNoRows)
{
    // The table has no parent, so the unique_ptr is its owner; the empty-state label is found
    // through the table and must not be deleted here.
    std::unique_ptr<QTableWidget> table(
        data_table({QStringLiteral("성명"), QStringLiteral("금액")}, QStringLiteral("없음")));
    table->resize(400, 300);
    table->show();
    // The viewport gets its final size during layout after show(), so the label's geometry is
    // compared once those events have run.
    QApplication::processEvents();
    QLabel* empty = empty_state_label(table.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("없음"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->geometry(), table->viewport()->rect());

    // No events are processed between the row changes and the checks below: the label has to
    // follow the row count directly, not at the next turn of the event loop.
    table->insertRow(0);
    EXPECT_FALSE(empty->isVisible());
    table->removeRow(0);
    EXPECT_TRUE(empty->isVisible());

    table->resize(500, 320);
    QApplication::processEvents();
    EXPECT_EQ(empty->geometry(), table->viewport()->rect());
    table->setRowCount(3);
    // clear() deletes the items and header items of all three rows but not the rows, so visibility
    // must depend on the row count and not on whether cells hold items.
    table->clear();
    EXPECT_FALSE(empty->isVisible()) << "clear() keeps the rows";
    table->setRowCount(0);
    EXPECT_TRUE(empty->isVisible());
}

TEST(DataTable, FirstRightAlignedItemMakesAStickyMoneyColumn)
{
    std::unique_ptr<QTableWidget> table(
        data_table({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    QHeaderView* header = table->horizontalHeader();
    table->setRowCount(2);
    // A plain text item leaves the column as it was built: stretched, with a left-aligned header.
    table->setItem(0, 3, table_item(QStringLiteral("x")));
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::Stretch);
    EXPECT_EQ(Qt::Alignment(table->horizontalHeaderItem(3)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);

    // The right-aligned item sits in row 1 while row 0 still holds text: one such item in a later
    // row is enough to turn the column and its header.
    table->setItem(1, 3, table_item(1500, true));
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::ResizeToContents);
    EXPECT_EQ(Qt::Alignment(table->horizontalHeaderItem(3)->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);

    // This replaces the column's one right-aligned item with text. The column stays a money
    // column, so its layout does not jump while rows are refilled; the neighbouring column 2 was
    // never touched.
    table->setItem(1, 3, table_item(QStringLiteral("y")));
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::ResizeToContents);
    EXPECT_EQ(Qt::Alignment(table->horizontalHeaderItem(3)->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Stretch);
}

TEST(DataView, FittedColumnsFollowTheRowsShown)
{
    using Row = std::pair<QString, QString>;
    QTableView view;
    // The model and the proxy are parented to the view, so they live exactly as long as it does
    // and need no deletion.
    auto* model = new RecordTableModel<Row>({{QStringLiteral("성명"), [](const Row& row) { return row.first; }},
                                             {QStringLiteral("비고"), [](const Row& row) { return row.second; }}},
                                            &view);
    auto* rows = new RecordFilterProxy(model, &view);
    data_view(&view, rows, QStringLiteral("없음"));
    // The set names the columns that grow into spare width; column 0 is not in it and is fitted to
    // its header and contents.
    fit_view_columns(&view, {1});
    // Polishing a view before its page takes it in would have to be undone
    // and done again then: it is measured when it is first shown.
    EXPECT_FALSE(view.testAttribute(Qt::WA_WState_Polished));
    EXPECT_FALSE(empty_state_label(&view)->testAttribute(Qt::WA_WState_Polished));
    view.show();
    QHeaderView* header = view.horizontalHeader();
    // There are no records yet, so this is the width the header alone asks for, and the lower
    // bound for the checks that follow.
    const int header_only = header->sectionSize(0);
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive) << "the user may drag a grow column";

    // Forty syllables against one. The margin of 100 px below keeps a difference of a few pixels
    // from passing as a fitted column.
    model->set_records({{QString(40, QChar(u'가')), QStringLiteral("긴 이름")}, {QStringLiteral("김"), QString()}});
    QCoreApplication::processEvents();
    const int long_name = header->sectionSize(0);
    EXPECT_GT(long_name, header_only + 100);

    // Only record 1, the one-syllable name, passes the filter. The long name is still in the
    // model, so the width can shrink only if measuring goes through the proxy.
    rows->set_filter([](int row) { return row == 1; });
    QCoreApplication::processEvents();
    EXPECT_LT(header->sectionSize(0), long_name) << "the width follows the rows a filter leaves";
    EXPECT_GE(header->sectionSize(0), header_only);
}

// Counts how often the view asks for a cell's size, which is what measuring
// a column costs.
class SizeHintCounter : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Mutable because sizeHint is const in the base class and still has to count.
    mutable int calls = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++calls;
        return QStyledItemDelegate::sizeHint(option, index);
    }
};

// A name, a course that takes the spare width and an amount.
struct CourseRow {
    QString name;
    QString course;
    QString amount;
};

// A ready three-column table: a name, a growing course and an amount. The model and the delegate
// are children of `view`, and `header` belongs to it, so the raw pointers are good for as long as
// the struct lives.
struct CourseTable {
    QTableView view;
    RecordTableModel<CourseRow>* model = nullptr;
    SizeHintCounter* sizing = nullptr;
    QHeaderView* header = nullptr;
    std::vector<int> content; // each column's width at its header and rows

    CourseTable()
    {
        // ColumnKind::number marks the amount as a figure, which keeps its content width where
        // text columns may shrink.
        model = new RecordTableModel<CourseRow>(
            {{QStringLiteral("성명"), [](const CourseRow& row) { return row.name; }},
             {QStringLiteral("강좌"), [](const CourseRow& row) { return row.course; }},
             {QStringLiteral("고용 잔액"), [](const CourseRow& row) { return row.amount; }, ColumnKind::number}},
            &view);
        data_view(&view, model, QStringLiteral("없음"));
        // Set after data_view so that this delegate is the one in use, and before the records
        // arrive so that their measuring is counted. A view does not own its delegate; the parent
        // given here deletes it.
        sizing = new SizeHintCounter(&view);
        view.setItemDelegate(sizing);
        fit_view_columns(&view, {1});
        // Thirty syllables make the course by far the widest column, which the narrowing test
        // relies on and asserts.
        model->set_records({{QStringLiteral("김하늘"), QString(30, QChar(u'강')), QStringLiteral("1,234,567")},
                            {QStringLiteral("이"), QStringLiteral("방과후 영어"), QStringLiteral("-860")}});
        header = view.horizontalHeader();
        // QTableView declares sizeHintForColumn protected while QAbstractItemView has it public.
        // Calling through the base pointer is allowed and still reaches QTableView's override.
        const QAbstractItemView* base = &view;
        for (int column = 0; column < model->columnCount(); ++column) {
            // A column needs the wider of its cells and its header. Measuring here also raises the
            // delegate's count, so tests compare counts taken later and never expect zero.
            content.push_back(std::max(base->sizeHintForColumn(column), header->sectionSizeHint(column)));
        }
    }

    // The width is that of the whole view; the viewport is narrower by whatever frame there is.
    // After the events have run, the columns have been measured and shared out.
    void show_at(int width)
    {
        view.resize(width, 240);
        view.show();
        QCoreApplication::processEvents();
    }
};

TEST(DataView, AGrowColumnTakesTheSpareWidthAndTextColumnsGiveWayWhenNarrow)
{
    CourseTable table;
    QHeaderView* header = table.header;
    const std::vector<int>& content = table.content;
    // The viewport width at which each column has exactly what its contents need: above it there
    // is spare width, below it text must give way.
    const int content_width = content[0] + content[1] + content[2];
    ASSERT_GT(content[1], content[0] + content[2]) << "the fixture's course is its widest column";
    // The narrowest viewport that needs no sideways scrolling: both text columns at their header
    // widths and the amount at its full content width.
    const int floors = header->sectionSizeHint(0) + header->sectionSizeHint(1) + content[2];
    table.show_at(content_width + 400);
    // Taken after the first showing, when the cells have been measured. The loop must leave this
    // number unchanged.
    const int measured = table.sizing->calls;

    // Narrow, wide, narrow and wide again: a resize shares the remembered
    // widths out again, both ways.
    for (const int width : {content_width / 2, content_width + 300, content_width - 40, content_width + 600}) {
        SCOPED_TRACE(width);
        table.view.resize(width, 240);
        QCoreApplication::processEvents();
        // The branch below goes by the real viewport and not by the requested width, since a frame
        // takes a few pixels and could tip a width near the limit to the other side.
        const int viewport = table.view.viewport()->width();
        // Guards the fixture: were half the content width below the floors, the table would scroll
        // and the checks after this would test the wrong case.
        ASSERT_GT(viewport, floors);
        EXPECT_FALSE(table.view.horizontalScrollBar()->isVisible());
        // The sections must fill the viewport to the pixel, with neither a gap at the right nor an
        // overflow.
        EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), viewport);
        EXPECT_EQ(header->sectionSize(2), content[2]) << "the money column keeps its content width";
        if (viewport >= content_width) {
            EXPECT_EQ(header->sectionSize(0), content[0]);
            // With contents of, say, 80, 400 and 90 px and a viewport of 870 px, the name stays at
            // 80, the amount at 90 and the course gets 870 - 80 - 90 = 700.
            EXPECT_EQ(header->sectionSize(1), viewport - content[0] - content[2]);
        } else {
            // The text columns give way, never below their headers.
            EXPECT_LE(header->sectionSize(0), content[0]);
            // The name may keep its full width or shrink, so it is held between its header and its
            // content width.
            EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
            // The course must really shrink, hence the strict comparison, while its header still
            // has to fit.
            EXPECT_LT(header->sectionSize(1), content[1]);
            EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1));
        }
    }
    EXPECT_EQ(table.sizing->calls, measured) << "a resize measures no cell";
    EXPECT_EQ(table.model->index(0, 1).data(Qt::ToolTipRole).toString(), QString(30, QChar(u'강')))
        << "a text cut short stays at hand";

    // Narrower than the headers and the amounts: the table scrolls sideways
    // and cuts nothing.
    table.view.resize(floors / 2, 240);
    QCoreApplication::processEvents();
    EXPECT_TRUE(table.view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(header->sectionSize(0), content[0]);
    EXPECT_EQ(header->sectionSize(1), content[1]);
    EXPECT_EQ(header->sectionSize(2), content[2]);
}

// A register of `count` names, with `long_name` at `long_row`.
std::vector<QString> names_with(int count, int long_row, const QString& long_name)
{
    // For example, a count of 3 with the long name at row 1 gives 강사0, the long name, 강사2. A
    // long_row outside the range leaves ordinary names throughout.
    std::vector<QString> names;
    for (int row = 0; row < count; ++row) {
        names.push_back(row == long_row ? long_name : QStringLiteral("강사%1").arg(row));
    }
    return names;
}

// A shown table of names and a constant amount, used to see which rows are measured. It starts
// without records; the test sets them afterwards.
struct NameTable {
    QTableView view;
    RecordTableModel<QString>* model = nullptr;

    NameTable()
    {
        model = new RecordTableModel<QString>(
            {{QStringLiteral("성명"), [](const QString& row) { return row; }},
             {QStringLiteral("금액"), [](const QString&) { return QStringLiteral("1,000"); }, ColumnKind::number}},
            &view);
        data_view(&view, model, QStringLiteral("없음"));
        // An empty set: no column grows, so the name column's width reflects what was measured and
        // not spare space.
        fit_view_columns(&view, {});
        view.resize(900, 240);
        view.show();
        QCoreApplication::processEvents();
    }

    // Asks the view for the size of one name cell, whether or not it is in sight, so a test can
    // know the width row 2500 needs before the view has measured it.
    int width_of(int row) const { return view.sizeHintForIndex(model->index(row, 0)).width(); }
};

TEST(DataView, RowsScrolledIntoSightWidenTheirColumns)
{
    NameTable table;
    const QString long_name = QStringLiteral("제니퍼 앤더슨 크리스토퍼");
    table.model->set_records(names_with(3000, 2500, long_name));
    QCoreApplication::processEvents();
    // rowAt on the viewport's lowest pixel gives the last row in sight. With row 2500 far below
    // it, any width that fits the long name would mean hidden rows had been measured.
    ASSERT_LT(table.view.rowAt(table.view.viewport()->height() - 1), 100) << "the long name is out of sight";
    // Makes sure the long name needs clearly more than an ordinary one; otherwise the next check
    // could hold or fail by a pixel or two.
    ASSERT_GT(table.width_of(2500), table.width_of(0) + 40);
    EXPECT_LT(table.view.columnWidth(0), table.width_of(2500)) << "only what is shown is measured";

    table.view.scrollTo(table.model->index(2500, 0));
    QCoreApplication::processEvents();
    // At least the needed width and not exactly it, since the header or another row in sight may
    // ask for more.
    EXPECT_GE(table.view.columnWidth(0), table.width_of(2500));
    table.view.scrollToTop();
    QCoreApplication::processEvents();
    // Widths only go up while scrolling, so columns do not jitter as long and short rows pass by.
    EXPECT_GE(table.view.columnWidth(0), table.width_of(2500)) << "scrolling back keeps the width";
}

TEST(DataView, ACellThatChangesIsMeasuredAgain)
{
    QTableView view;
    // A QStandardItemModel is used because setText on one item reports a change to that cell
    // alone, with no reset or new rows that would cause measuring anyway.
    auto* model = new QStandardItemModel(2, 2, &view);
    for (int row = 0; row < 2; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("김")));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("—")));
    }
    data_view(&view, model, QStringLiteral("없음"));
    fit_view_columns(&view, {0});
    view.resize(600, 240);
    view.show();
    QCoreApplication::processEvents();
    // The width with a single dash in each row, to be outgrown by the new text.
    const int dash = view.columnWidth(1);

    model->item(1, 1)->setText(QStringLiteral("정산 완료 -1,234,567"));
    QCoreApplication::processEvents();
    // Two conditions: the new text fits, and the column became wider than before, so a column that
    // had been wide enough from the start cannot pass.
    EXPECT_GE(view.columnWidth(1), view.sizeHintForIndex(model->index(1, 1)).width());
    EXPECT_GT(view.columnWidth(1), dash);
}

TEST(DataView, AColumnTheUserDragsKeepsItsWidth)
{
    CourseTable table;
    QHeaderView* header = table.header;
    const std::vector<int>& content = table.content;
    // The 300 px of spare width sit in the course column, which can therefore give up 60 px
    // without reaching its content width.
    table.show_at(content[0] + content[1] + content[2] + 300);

    // Drag the name column's right edge 60 px to the right.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QWidget* handle = header->viewport();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
    // Six moves of 10 px bring the pointer to edge + 60. The header resizes on the moves, so a
    // press and a release alone would not drag anything.
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(handle, QPoint(edge + 10 * step, y));
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(edge + 60, y));
    const int dragged = header->sectionSize(0);
    // Asserted because the later checks compare with this width and mean nothing if the drag did
    // not take hold.
    ASSERT_EQ(dragged, content[0] + 60);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), table.view.viewport()->width())
        << "the course gave up what the name took";

    // The 200 px added go to the course; the dragged name and the amount keep their widths.
    table.view.resize(table.view.width() + 200, 240);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), dragged);
    EXPECT_EQ(header->sectionSize(2), content[2]);
    EXPECT_EQ(header->sectionSize(1), table.view.viewport()->width() - dragged - content[2]);

    // The new name is a single syllable, so fitting to contents would make the column narrower
    // than the user set it.
    table.model->set_records({{QStringLiteral("박"), QStringLiteral("미술"), QStringLiteral("0")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), dragged) << "new rows leave the user's width alone";
}

TEST(DataView, AGrowingTableTakesWhatItsRowsNeedUpToMostOfThePage)
{
    QScrollArea scroll;
    // The page is resized with the scroll area and grows past its viewport when its layout needs
    // more height, so a larger table minimum makes the page scroll.
    scroll.setWidgetResizable(true);
    scroll.resize(600, 800);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The name is also shown as a figure, which never gives way: long names
    // make the table wider than the page.
    auto* model = new RecordTableModel<QString>(
        {{QStringLiteral("성명"), [](const QString& row) { return row; }},
         {QStringLiteral("강좌"), [](const QString&) { return QStringLiteral("영어"); }},
         {QStringLiteral("표시"), [](const QString& row) { return row; }, ColumnKind::number}},
        page);
    auto* rows = new RecordFilterProxy(model, page);
    QTableView* view = data_view(rows, QStringLiteral("없음"));
    fit_view_columns(view, {0});
    // The view is not inside the scroll area yet: it joins the page next, and setWidget comes
    // last. The page's height therefore has to be looked up later than this call.
    grow_with_page(view);
    layout->addWidget(view);
    // Takes up the height left over below the table, so a short list does not stretch to fill the
    // page.
    layout->addStretch(1);
    scroll.setWidget(page);
    // The minimum before any rows exist, which a short list must come back to.
    const int usual = view->minimumHeight();
    scroll.show();
    // Replaces the records with `count` names, each followed by `name_length` letters W;
    // show_rows(12, 120) gives twelve names too wide for the page. The default of 0 leaves the
    // names short.
    const auto show_rows = [&](int count, int name_length = 0) {
        std::vector<QString> names;
        for (int row = 0; row < count; ++row) {
            names.push_back(QStringLiteral("강사%1").arg(row) + QString(name_length, QChar(u'W')));
        }
        model->set_records(std::move(names));
        // The columns are measured, then the view lays itself out again.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // Worked out at each call because the scroll area is resized later on. The division drops the
    // remainder: a viewport 798 px high gives 55860 / 100 = 558.
    const auto most_of_page = [&] { return scroll.viewport()->height() * 70 / 100; };

    show_rows(2);
    EXPECT_EQ(view->minimumHeight(), usual) << "a short list keeps the usual height";

    // Twelve rows fall between the two limits: more than the usual height, less than the cap.
    show_rows(12);
    EXPECT_GT(view->minimumHeight(), usual);
    EXPECT_LT(view->minimumHeight(), most_of_page());
    EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << "every row shows without a scroll bar of its own";
    show_rows(12, 120);
    // Without a sideways scroll bar the next check would not show that its height is added; a bar
    // laid over the last row would bring up the vertical one.
    ASSERT_TRUE(view->horizontalScrollBar()->isVisible()) << "names wider than the page";
    EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << "the rows make room for the sideways scroll bar";

    // Five hundred rows need far more than the cap, so the height stops there and the table
    // scrolls by itself.
    show_rows(500);
    EXPECT_EQ(view->minimumHeight(), most_of_page());
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());

    // Three rows would fit the usual height, yet the minimum stays at the cap. The model still
    // holds 500 records; only the proxy shows fewer.
    rows->set_filter([](int row) { return row < 3; });
    QCoreApplication::processEvents();
    EXPECT_EQ(view->minimumHeight(), most_of_page()) << "a search leaves the page below the table where it was";

    scroll.resize(600, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->minimumHeight(), most_of_page()) << "the share follows the page";
}

// Counts the events of one type a widget receives.
class EventCounter : public QObject {
  public:
    // Parented to the watched widget, so the counter is deleted with it and the tests can leave it
    // alone.
    EventCounter(QWidget* widget, QEvent::Type type) : QObject(widget), type_(type)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

    // Returning false lets the event go on to the widget: counting must not change the behaviour
    // being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == type_ ? 1 : 0;
        return false;
    }

  private:
    QEvent::Type type_;
};

TEST(DataView, ADialogOverTheWindowRepaintsTheTableOnlyWhenItLooksDifferent)
{
    QWidget host;
    QPalette same = host.palette();
    // Copies each active brush over its inactive one, so that a window losing its activation
    // changes no colour and has nothing to redraw.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colour_role = static_cast<QPalette::ColorRole>(role);
        same.setBrush(QPalette::Inactive, colour_role, same.brush(QPalette::Active, colour_role));
    }
    host.setPalette(same);
    auto* layout = new QVBoxLayout(&host);
    using Row = QString;
    auto* model = new RecordTableModel<Row>({{QStringLiteral("성명"), [](const Row& row) { return row; }}});
    model->set_records({QStringLiteral("김하늘"), QStringLiteral("이서준")});
    QTableView* view = data_view(model);
    layout->addWidget(view);
    // Stands in for a cell editor: a child of the viewport, two levels below the view's parent,
    // that must still get window events.
    auto* editor = new QLineEdit(view->viewport());
    host.resize(300, 200);
    host.show();
    // Paint events arrive only for an exposed window; without this wait the zero counts below
    // could come from a window that never painted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    // The selection is there for the second half, where the highlight colour is the one that
    // differs. Its own repaint is flushed before the counters exist.
    view->selectRow(0);
    QApplication::processEvents();

    // sendEvent reaches the host before it returns, while repaints it triggers are queued;
    // processing events here means the counts are complete when the helper comes back.
    const auto deliver = [&host](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(&host, &event);
        QApplication::processEvents();
    };
    auto* cells = new EventCounter(view->viewport(), QEvent::Paint);
    auto* header = new EventCounter(view->horizontalHeader()->viewport(), QEvent::Paint);
    // QWidget passes activation events down to its children. Sparing the table a repaint must not
    // cut that path.
    auto* told = new EventCounter(editor, QEvent::WindowDeactivate);
    deliver(QEvent::WindowDeactivate);
    EXPECT_EQ(cells->count, 0);
    EXPECT_EQ(header->count, 0);
    EXPECT_EQ(told->count, 1) << "an editor in the table still hears of it";

    // Now the inactive highlight differs from the active one, so the selected row does look
    // different when the activation changes.
    QPalette inactive_grey = view->palette();
    inactive_grey.setColor(QPalette::Inactive, QPalette::Highlight, Qt::gray);
    view->setPalette(inactive_grey);
    QApplication::processEvents();
    // Setting the palette repaints the cells by itself. Those paints are flushed and the count is
    // reset, so what follows is due to the activation event alone.
    cells->count = 0;
    deliver(QEvent::WindowActivate);
    EXPECT_GT(cells->count, 0) << "a selection with an inactive colour of its own is drawn again";
}

// The colour a cell's text is drawn in: its darkest pixel, where a glyph's
// stem covers it whole.
QColor text_colour(const QImage& image, const QRect& cell)
{
    // White is the starting point, so an empty rectangle or a cell with no darker pixel gives
    // white. The rectangle must be in the image's coordinates, as visualItemRect is for a grab of
    // the viewport.
    QColor darkest = Qt::white;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() < darkest.lightness()) {
                darkest = pixel;
            }
        }
    }
    return darkest;
}

TEST(DataTable, ASelectedRowKeepsTheColoursOfItsBalances)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    auto* layout = new QVBoxLayout(&host);
    QTableWidget* table = data_table({QStringLiteral("성명"), QStringLiteral("고용 잔액")});
    layout->addWidget(table);
    table->setRowCount(2);
    table->setItem(0, 0, table_item(QStringLiteral("김하늘")));
    // Row 0 gets a negative balance and will be selected; row 1 gets a positive one and stays
    // unselected for comparison.
    for (const auto& [row, balance] : {std::pair{0, -1500}, std::pair{1, 2000}}) {
        QTableWidgetItem* item = table_item(format_balance(balance), true);
        // The colour is a foreground set on the item. Qt's standard drawing would use the
        // palette's highlighted-text colour for a selected cell instead.
        item->setForeground(balance_colour(balance));
        table->setItem(row, 1, item);
    }
    table->setItem(1, 0, table_item(QStringLiteral("이서준")));
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    table->selectRow(0);
    QApplication::processEvents();

    const QImage image = table->viewport()->grab().toImage();
    const QRect overpaid = table->visualItemRect(table->item(0, 1));
    const QColor red = text_colour(image, overpaid);
    // Channels are compared with a margin instead of an exact colour, since smoothed glyphs may
    // not reach the full text colour in any pixel.
    EXPECT_GT(red.red(), red.blue() + 60) << red.name().toStdString() << ": still red while selected";
    const QColor owed = text_colour(image, table->visualItemRect(table->item(1, 1)));
    EXPECT_GT(owed.red(), owed.blue() + 40) << owed.name().toStdString();
    const QColor name = text_colour(image, table->visualItemRect(table->item(0, 0)));
    // The name carries no foreground of its own, so the body colour, bluer than it is red, must
    // come through even in the selected row.
    EXPECT_GT(name.blue(), name.red()) << name.name().toStdString() << ": plain text keeps the body colour";
    // One pixel inside the cell's left edge at mid-height lies before the text and shows bare
    // background. Column 1 is sampled because the first cell of a selected row has a mark at that
    // edge.
    EXPECT_EQ(image.pixelColor(overpaid.left() + 1, overpaid.center().y()), colour(SOFT_TEAL))
        << "on the selection's background";
}

// Qt's own delegate with the marks every business cell carries.
class QtCellWithMarks : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The marks go on last, over Qt's drawing. With them on both sides of the comparison, a
        // difference can only come from how the cells themselves are drawn.
        QStyledItemDelegate::paint(painter, option, index);
        draw_cell_marks(painter, option, index);
    }
};

// Cells are drawn faster than Qt's own delegate draws them, never otherwise:
// text that fits, right-aligned amounts, a selected row and text too wide
// for its column (which Qt elides) come out pixel for pixel as Qt draws them.
TEST(DataTable, CellsLookAsQtDrawsThem)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    auto* layout = new QVBoxLayout(&host);
    QTableWidget* table = data_table({QStringLiteral("성명"), QStringLiteral("강좌"), QStringLiteral("지급액")});
    layout->addWidget(table);
    table->setRowCount(3);
    // One text that fits, one far wider than the 120 px its column gets below, an empty string and
    // a single letter.
    const QString cells[3][2] = {
        {QStringLiteral("김하늘"), QStringLiteral("방과후 미술")},
        {QStringLiteral("이서준"), QStringLiteral("방과후 로봇 코딩과 드론 비행 심화반 (토요일 오전, 2학기)")},
        {QString(), QStringLiteral("A")},
    };
    for (int row = 0; row < 3; ++row) {
        table->setItem(row, 0, table_item(cells[row][0]));
        table->setItem(row, 1, table_item(cells[row][1]));
        // The amounts are 0, 1,234,500 and 2,469,000.
        table->setItem(row, 2, table_item(format_amount(1'234'500 * row), true));
    }
    host.resize(420, 260);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Fixed mode comes first because a stretched section ignores resizeSection. It also keeps the
    // widths the same when the delegate is swapped, without which the two images could not be
    // compared.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(1, 120);
    table->selectRow(1);
    QApplication::processEvents();
    const QImage ours = table->viewport()->grab().toImage();

    table->setItemDelegate(new QtCellWithMarks(table));
    QApplication::processEvents();
    const QImage qt = table->viewport()->grab().toImage();
    // QImage equality covers size and pixels, so a single differing pixel fails the test.
    EXPECT_EQ(ours, qt);
}

TEST(WrappedLabel, RemembersHeightsOnlyWhileNothingTheyDependOnChanges)
{
    // An ordinary QLabel with the same text and word wrap gives the expected height at each step,
    // so no heights depending on the font have to be written down.
    WrappedLabel remembering(QStringLiteral("강사·지급·신고·고지·필요경비율을 모두 지우고 빈 상태로 시작합니다."));
    QLabel plain(remembering.text());
    plain.setWordWrap(true);
    // Each change goes to both labels; the remembering one must notice it and drop the heights it
    // has kept.
    const auto both = [&](const std::function<void(QLabel&)>& change) {
        change(remembering);
        change(plain);
    };
    const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes = {
        {"as built", [](QLabel&) {}},
        {"longer text", [](QLabel& label) { label.setText(label.text().repeated(3)); }},
        {"larger font",
         [](QLabel& label) {
             QFont font = label.font();
             font.setPointSize(font.pointSize() + 6);
             label.setFont(font);
         }},
        {"padding from a style sheet", [](QLabel& label) { label.setStyleSheet(QStringLiteral("padding: 12px;")); }},
        {"margin", [](QLabel& label) { label.setMargin(9); }},
        {"indent", [](QLabel& label) { label.setIndent(40); }},
    };
    // The changes add up: the margin, for example, is tested with the longer text, larger font and
    // padding still in place. Each of them can alter the height at a width already asked for.
    for (const auto& [name, change] : changes) {
        both(change);
        // The width 180 comes twice with 600 in between, so the second answer may come from memory
        // and must still be the one for 180 and not for the last width asked.
        for (const int width : {60, 180, 600, 180}) {
            EXPECT_EQ(remembering.heightForWidth(width), plain.heightForWidth(width)) << name << " at " << width;
        }
    }
}

// A table with a money editor in each of three rows, shown in an active window so that keyboard
// focus can move between the editors.
class MoneyEditorTable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        table.reset(data_table({QStringLiteral("성명"), QStringLiteral("지급액")}));
        table->setRowCount(3);
        for (int row = 0; row < 3; ++row) {
            // The values are 1000, 2000 and 3000, so a value that stepped or moved to another row
            // shows up. setCellWidget hands each editor to the table, which leaves the array with
            // plain pointers.
            editors[row] = _money_editor(1000 * (row + 1));
            table->setCellWidget(row, 1, editors[row]);
        }
        table->resize(400, 400);
        table->show();
        // QApplication::focusWidget() reports a widget in the active window, so the focus checks
        // need this window to be the active one.
        QApplication::setActiveWindow(table.get());
        QApplication::processEvents();
    }

    void press(int row, Qt::Key key)
    {
        // Focus is set again for each key, which makes a press independent of where the previous
        // one left it.
        editors[row]->setFocus();
        QTest::keyClick(editors[row], key);
    }

    std::unique_ptr<QTableWidget> table;
    QSpinBox* editors[3] = {};
};

TEST_F(MoneyEditorTable, UpAndDownMoveBetweenRowsWithoutChangingValues)
{
    press(1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), editors[2]);
    // The whole number is selected, ready to be typed over, without the suffix an editor's text
    // ends with.
    EXPECT_EQ(editors[2]->findChild<QLineEdit*>()->selectedText(), QStringLiteral("3,000"));

    press(1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), editors[0]);

    // At the last row Down has nowhere to go, and at the first row neither has Up. The focus
    // stays, and the key must not fall back to stepping the value, as the loop below confirms.
    press(2, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), editors[2]);
    press(0, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), editors[0]);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(editors[row]->value(), 1000 * (row + 1));
    }
}

// Without a table around it the editor keeps the spin box's usual keys, so Up takes 5 to 6.
TEST(MoneyEditor, OutsideATableUpStillSteps)
{
    std::unique_ptr<QSpinBox> editor(_money_editor(5));
    editor->show();
    QTest::keyClick(editor.get(), Qt::Key_Up);
    EXPECT_EQ(editor->value(), 6);
    // QSpinBox holds an int, whose largest 32-bit value is 2,147,483,647; both limits of
    // 2,000,000,000 stay within it.
    EXPECT_EQ(editor->maximum(), 2'000'000'000);
    editor->setValue(1234567);
    EXPECT_EQ(editor->text(), QStringLiteral("1,234,567 원"));
    std::unique_ptr<QSpinBox> signed_editor(_signed_money_editor());
    EXPECT_EQ(signed_editor->minimum(), -2'000'000'000);
}

TEST(Formatting, BalanceTextAndColour)
{
    struct Case {
        std::int64_t balance;
        const char* text;
        const char* colour;
    };
    // The sign decides: zero reads as settled in the muted colour, a negative balance is red and a
    // positive one amber.
    const Case cases[] = {
        {0, "정산 완료", MUTED_TEXT},
        {-1500, "-1,500", RED_TEXT},
        {1234567, "1,234,567", AMBER_TEXT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_balance(c.balance), QString::fromUtf8(c.text));
        EXPECT_EQ(balance_colour(c.balance), colour(c.colour)) << c.text;
    }
}

TEST(Formatting, PaymentBalanceHint)
{
    struct Case {
        std::int64_t employment;
        std::int64_t industrial;
        const char* text;
        const char* colour;
    };
    // Two zeros collapse into one phrase; otherwise each part is written out. For the colour a
    // positive part wins, so 2000 with -500 is amber, and red is left for a negative part with no
    // positive one beside it.
    const Case cases[] = {
        {0, 0, "정산 완료", MUTED_TEXT},
        {0, 3000, "고용 정산완료 / 산재 3,000", AMBER_TEXT},
        {-100, 0, "고용 -100 / 산재 정산완료", RED_TEXT},
        {2000, -500, "고용 2,000 / 산재 -500", AMBER_TEXT},
        {-1, -2, "고용 -1 / 산재 -2", RED_TEXT},
    };
    for (const Case& c : cases) {
        const auto [text, hint_colour] = format_payment_balance_hint(c.employment, c.industrial);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(hint_colour, colour(c.colour)) << c.text;
    }
    // The lowest 64-bit value has no positive counterpart, so formatting by negating first and
    // adding the sign afterwards would overflow.
    EXPECT_EQ(format_amount(INT64_MIN), QStringLiteral("-9,223,372,036,854,775,808"));
}

TEST(Formatting, ExpenseRatePercentBothWays)
{
    // The reading is divided by 100 exactly: 16.5 becomes 0.165 and .5 becomes 0.005. One percent
    // sign, surrounding spaces, an exponent and full-width digits are accepted.
    const std::pair<const char*, const char*> readings[] = {
        {"16.5", "0.165"}, {"16.5%", "0.165"}, {" 16.5 % ", "0.165"}, {"0", "0"},           {"100", "1"},
        {"7", "0.07"},     {".5", "0.005"},    {"1.65e1", "0.165"},   {"１６.５", "0.165"},
    };
    for (const auto& [text, rate] : readings) {
        EXPECT_EQ(_expense_rate_from_percent(QString::fromUtf8(text)).storage_text(), rate) << text;
    }
    // None of these is a number as written: a second percent sign, a space between digits and a
    // decimal comma are refused, not repaired.
    for (const char* text : {"", "%", "abc", "16.5%%", "1 6", "NaN", "16,5"}) {
        EXPECT_EQ(code_of([&] { _expense_rate_from_percent(QString::fromUtf8(text)); }), "invalid_expense_rate")
            << text;
    }
    // These do parse but lie outside 0 to 100, which has a code of its own so the caller can tell
    // a typing error from an impossible rate. The limits 0 and 100 themselves are accepted above.
    EXPECT_EQ(code_of([] { _expense_rate_from_percent(QStringLiteral("100.1")); }), "expense_rate_out_of_range");
    EXPECT_EQ(code_of([] { _expense_rate_from_percent(QStringLiteral("-5")); }), "expense_rate_out_of_range");

    // Trailing zeros go, so 0.2 and 0.200 both read 20%. Eighteen decimal places become sixteen,
    // written out in full without rounding or an exponent.
    const std::pair<const char*, const char*> shown[] = {
        {"0.165", "16.5%"}, {"0.2", "20%"}, {"0.200", "20%"},
        {"0", "0%"},        {"1", "100%"},  {"0.000000000000000001", "0.0000000000000001%"},
    };
    for (const auto& [rate, text] : shown) {
        EXPECT_EQ(_format_expense_rate_percent(QString::fromLatin1(rate)), QString::fromLatin1(text)) << rate;
    }
}

TEST(Formatting, StoredUtcTimesAreShownInTheLocalZone)
{
    const QTimeZone seoul("Asia/Seoul");
    const QTimeZone new_york("America/New_York");
    // The zones come from the time zone data available to Qt; if it lacks them the test stops here
    // instead of reporting wrong times.
    ASSERT_TRUE(seoul.isValid() && new_york.isValid());
    // Seoul is nine hours ahead, so 20:00 on 31 December becomes 05:00 on 1 January. New York is
    // four hours behind in July and five in January. Text without an offset, or that is no time at
    // all, comes back unchanged.
    const std::tuple<const char*, const QTimeZone*, const char*> cases[] = {
        {"2025-03-14T00:30:05+00:00", &seoul, "2025-03-14 09:30:05"},
        {"2025-12-31T20:00:00+00:00", &seoul, "2026-01-01 05:00:00"},    // the local day is the next one
        {"2025-07-01T12:00:00+00:00", &new_york, "2025-07-01 08:00:00"}, // summer time
        {"2025-01-01T12:00:00+00:00", &new_york, "2025-01-01 07:00:00"},
        {"2025-03-14T00:30:05", &seoul, "2025-03-14T00:30:05"}, // no offset: no instant to convert
        {"not a time", &seoul, "not a time"},
    };
    for (const auto& [stored, zone, shown] : cases) {
        EXPECT_EQ(format_local_time(stored, *zone), QString::fromLatin1(shown)) << stored;
    }
    const orvane::testing::ScopedTimeZone machine("Asia/Seoul");
    EXPECT_EQ(format_local_time("2025-03-14T00:30:05+00:00"), QStringLiteral("2025-03-14 09:30:05"))
        << "the machine's zone unless told otherwise";
}

TEST(Formatting, CompactSearchFoldsCaseAndDropsSpaces)
{
    // The ideographic space U+3000 and the tab are dropped like ordinary spaces, inside the text
    // as well as at its ends.
    EXPECT_EQ(_compact_search_text(QStringLiteral(" 김 민\u3000수 ABC\t")), QStringLiteral("김민수abc"));
    // Folding both sides lets a search match across spacing and case: 민 수py becomes 민수py, which is
    // found in 김민수python.
    EXPECT_TRUE(_compact_search_text(QStringLiteral("김민수 Python"))
                    .contains(_compact_search_text(QStringLiteral("민 수py"))));
}

TEST(Inputs, MonthAndDateEditors)
{
    const Date today{std::chrono::year{2031}, std::chrono::February, std::chrono::day{28}};
    std::unique_ptr<QLineEdit> month(month_edit(today));
    EXPECT_EQ(selected_month(month.get()).text(), "2031-02");
    // A thirteenth month, nothing at all and a one-digit month: the last is refused and not read
    // as January.
    for (const char* text : {"2025-13", "", "2025-1"}) {
        month->setText(QString::fromLatin1(text));
        EXPECT_EQ(code_of([&] { selected_month(month.get()); }), "invalid_year_month") << text;
    }
    month->setText(QStringLiteral("2025-03"));
    EXPECT_EQ(selected_month(month.get()).text(), "2025-03");

    std::unique_ptr<QLineEdit> date(_form_date(QStringLiteral("퇴직일"), today));
    EXPECT_EQ(date->accessibleName(), QStringLiteral("퇴직일"));
    EXPECT_EQ(_date_from_editor(date.get()), today);
    // Well formed but not in the calendar, so checking the digits alone would let it through.
    date->setText(QStringLiteral("2025-02-30"));
    EXPECT_EQ(code_of([&] { _date_from_editor(date.get()); }), "invalid_date");
}

TEST(Inputs, AnEmptyMaskedEditorShowsItsHintUntilItIsEdited)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* month = month_edit(Date{std::chrono::year{2031}, std::chrono::February, std::chrono::day{28}});
    // A second field to hold the focus, because the month editor shows its mask or its hint
    // depending on whether it is being edited.
    auto* elsewhere = new QLineEdit;
    layout->addWidget(month);
    layout->addWidget(elsewhere);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto focus = [](QWidget* widget) {
        widget->setFocus();
        QApplication::processEvents();
    };
    focus(elsewhere);

    EXPECT_EQ(month->displayText(), QStringLiteral("2031-02"));
    month->clear();
    // An input mask normally fills an empty field with its blanks and separator, and QLineEdit
    // draws a placeholder only when the displayed text is empty.
    EXPECT_TRUE(month->displayText().isEmpty()) << "the placeholder shows";
    EXPECT_EQ(month->placeholderText(), QStringLiteral("YYYY-MM"));
    EXPECT_EQ(code_of([&] { selected_month(month); }), "invalid_year_month");

    focus(month);
    EXPECT_EQ(month->displayText(), QStringLiteral("____-__")) << "the mask guides the typing";
    // The mask puts in the hyphen after four digits; the x fits no digit position and is dropped,
    // which leaves 2025-03.
    QTest::keyClicks(month, QStringLiteral("2025x03"));
    focus(elsewhere);
    EXPECT_EQ(month->text(), QStringLiteral("2025-03"));
    EXPECT_EQ(selected_month(month).text(), "2025-03");

    focus(month);
    month->selectAll();
    QTest::keyClick(month, Qt::Key_Delete);
    // Emptied by hand and then left, the field has to return to its hint just as it did after
    // clear().
    focus(elsewhere);
    EXPECT_TRUE(month->displayText().isEmpty());

    month->setText(QStringLiteral("2024-11")); // filled by the program while idle
    EXPECT_EQ(month->displayText(), QStringLiteral("2024-11"));
    // Setting text while the field is idle must bring the mask back too, or the next edit would
    // run without its digit check.
    EXPECT_EQ(month->inputMask(), QStringLiteral("0000-00;_"));
}

TEST(Inputs, AComboListIsAsWideAsItsLongestEntry)
{
    NoWheelComboBox box;
    const QString longest = QStringLiteral("김하늘 · 방과후 로봇과학 심화반 (월수금 오후)");
    box.addItems({QStringLiteral("이서준 · 축구"), longest});
    // Far narrower than the longest entry, so a list that simply took the field's width would cut
    // it.
    box.setFixedWidth(90);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    EXPECT_GT(box.view()->width(), QFontMetrics(box.view()->font()).horizontalAdvance(longest));
    box.hidePopup();
}

// Pixels of `image` inside `area` that `wanted` picks.
int count_pixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& wanted)
{
    int count = 0;
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence the inclusive
    // loops. The area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += wanted(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

TEST(Inputs, AComboArrowLiesFlatOnTheFieldAndACheckedBoxShowsATick)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    auto* layout = new QVBoxLayout(&host);
    auto* box = new NoWheelComboBox;
    box->addItems({QStringLiteral("재직"), QStringLiteral("퇴직")});
    auto* checked = new TickCheckBox(QStringLiteral("계약 종료일 사용"));
    checked->setChecked(true);
    layout->addWidget(box);
    layout->addWidget(checked);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QStyleOptionComboBox combo_option;
    // initFrom fills in the widget's rectangle and state, from which the style works out where the
    // arrow sits.
    combo_option.initFrom(box);
    const QImage combo = box->grab().toImage();
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &combo_option, QStyle::SC_ComboBoxArrow, box);
    // Qt's bevel shades its lower corner in neutral greys; the field's
    // colours are white, the warm border and the arrow's navy.
    const auto bevel_grey = [](const QColor& c) {
        // A pixel counts when its channels are within 4 of each other and it is not light: (120,
        // 120, 122) does, white fails the second condition.
        return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) <= 4 &&
               c.red() < 180;
    };
    const auto navy = [](const QColor& c) { return c == colour(INK_NAVY); };
    EXPECT_EQ(count_pixels(combo, arrow, bevel_grey), 0);
    // Only pixels of exactly the ink colour count, and smoothed edges do not match, so a small
    // minimum is enough to prove an arrow.
    EXPECT_GE(count_pixels(combo, arrow, navy), 3) << "the arrow is drawn";

    QStyleOptionButton check_option;
    check_option.initFrom(checked);
    const QImage check = checked->grab().toImage();
    // Three pixels come off each side to leave out the border, so the area holds just the box's
    // fill and its tick.
    const QRect indicator =
        checked->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &check_option, checked).adjusted(3, 3, -3, -3);
    const auto white = [](const QColor& c) { return c.lightness() > 200; };
    EXPECT_GE(count_pixels(check, indicator, white), 6) << "a tick shows on the filled box";
    checked->setChecked(false);
    QApplication::processEvents();
    const QImage unchecked = checked->grab().toImage();
    // Each pixel of the area must be light, which rules out a leftover tick or fill.
    EXPECT_EQ(count_pixels(unchecked, indicator, white), indicator.width() * indicator.height())
        << "an unchecked box is empty";
}

TEST(DataTable, TheFocusedCellAndTheSelectedRowAreMarked)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    auto* layout = new QVBoxLayout(&host);
    QTableWidget* table = data_table({QStringLiteral("성명"), QStringLiteral("강좌")});
    table->setRowCount(3);
    for (int row = 0; row < 3; ++row) {
        table->setItem(row, 0, table_item(QStringLiteral("강사%1").arg(row)));
        table->setItem(row, 1, table_item(QStringLiteral("영어")));
    }
    layout->addWidget(table);
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Focus needs an active window, and the mark on the focused cell needs the focus.
    QApplication::setActiveWindow(&host);
    table->setFocus();
    // Making a cell current selects its row as well, so row 1 shows both marks: the selection's in
    // column 0 and the focus's in column 1.
    table->setCurrentCell(1, 1);
    QApplication::processEvents();

    const QImage shown = table->viewport()->grab().toImage();
    const QRect current = table->visualItemRect(table->item(1, 1));
    const QRect start = table->visualItemRect(table->item(1, 0));
    // One pixel in from the left edge and, below, one from the top: the focus mark has to run
    // along both sides, not just one.
    EXPECT_EQ(shown.pixelColor(current.left() + 1, current.center().y()), colour(INK_NAVY)) << "the focused cell";
    EXPECT_EQ(shown.pixelColor(current.center().x(), current.top() + 1), colour(INK_NAVY));
    EXPECT_EQ(shown.pixelColor(start.left() + 1, start.center().y()), colour(SAGE_TEAL)) << "the selected row";
    const QRect other = table->visualItemRect(table->item(2, 0));
    EXPECT_NE(shown.pixelColor(other.left() + 1, other.center().y()), colour(SAGE_TEAL)) << "a row not selected";

    auto* box = new TickCheckBox(QStringLiteral("계약 종료일 사용"));
    layout->addWidget(box);
    box->show();
    box->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    QStyleOptionButton option;
    option.initFrom(box);
    // initFrom copies only what widgets have in common. The focus rectangle is laid around the
    // label, so the style needs the text as well.
    option.text = box->text();
    const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, box);
    EXPECT_EQ(box->grab().toImage().pixelColor(label.center().x(), label.top() + 1), colour(SAGE_TEAL))
        << "the focused check box";
}

TEST(Status, KindRestylesAtOnce)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    QLabel* label = status_label(&host);
    EXPECT_EQ(label->text(), QStringLiteral("준비됨"));
    // The object name carries the kind, and the style sheet picks the colours by it.
    EXPECT_EQ(label->objectName(), QStringLiteral("statusNeutral"));
    host.show();
    QApplication::processEvents();
    // Qt does not restyle a widget just because its object name changed, so set_status must see to
    // it. No events are processed before the checks, which would otherwise show the neutral
    // colours.
    set_status(label, QStringLiteral("확인하세요"), StatusKind::warning);
    EXPECT_EQ(label->objectName(), QStringLiteral("statusWarning"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), colour(AMBER_TEXT));
    label->resize(200, 40);
    const QImage image = label->grab().toImage();
    // Four pixels from the right edge at mid-height lies past the short text and shows the
    // background.
    EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() / 2), colour(AMBER_SOFT));
}

TEST(Status, AScreenReaderHearsTheLineByItsNameAndWhatItSays)
{
    // (The announcement of a change reaches the platform's bridge only; the
    // offscreen platform has none to observe.)
    QWidget host;
    QLabel* label = status_label(&host);
    EXPECT_EQ(label->accessibleName(), QStringLiteral("작업 상태"));
    EXPECT_EQ(label->accessibleDescription(), QStringLiteral("준비됨"));
    // The message goes into the accessible description as well as the text; the accessible name
    // stays fixed, so a reader can tell which line is speaking.
    set_status(label, QStringLiteral("강사 정보를 저장했습니다."), StatusKind::success);
    EXPECT_EQ(label->accessibleDescription(), QStringLiteral("강사 정보를 저장했습니다."));
}

TEST(ComboAccessible, AComboIsNamedByItsNameOrLabelAndValuedByItsEntry)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* named = new NoWheelComboBox;
    named->addItems({QStringLiteral("재직"), QStringLiteral("퇴직")});
    named->setAccessibleName(QStringLiteral("강사 보기 설정"));
    auto* labelled = new NoWheelComboBox;
    labelled->addItem(QStringLiteral("고용보험"));
    auto* label = new QLabel(QStringLiteral("보험"));
    // The buddy link ties the label to the combo, and it is the only source of a name for this
    // one, which has no accessible name set.
    label->setBuddy(labelled);
    layout->addWidget(named);
    layout->addWidget(label);
    layout->addWidget(labelled);
    host.show();

    // Qt's own interface would name both by their entry on Linux.
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(named);
    EXPECT_EQ(first->role(), QAccessible::ComboBox);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("강사 보기 설정"));
    EXPECT_EQ(first->text(QAccessible::Value), QStringLiteral("재직"));
    named->setCurrentIndex(1);
    // The same interface is asked again after the change, so the value has to be read from the
    // combo each time and not kept from the first query.
    EXPECT_EQ(first->text(QAccessible::Value), QStringLiteral("퇴직"));
    // Asserted because the next line uses child 0 without a null check.
    ASSERT_EQ(first->childCount(), 1);
    EXPECT_EQ(first->child(0)->object(), named->view()) << "its list is still reachable";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(labelled)->text(QAccessible::Name), QStringLiteral("보험"));
}

TEST(FieldMark, AMarkedFieldIsDrawnInTheErrorColoursUntilTheClerkChangesIt)
{
    QWidget host;
    host.setStyleSheet(build_stylesheet(QStringLiteral("Sans")));
    auto* field = new QLineEdit(&host);
    field->resize(200, 36);
    host.show();
    QApplication::processEvents();
    // Samples the field's background 6 px from the right edge, clear of the border and of any
    // short text. Each call grabs anew, so it shows the current state without waiting for a paint
    // event.
    const auto inside = [field] {
        const QImage image = field->grab().toImage();
        return image.pixelColor(image.width() - 6, image.height() / 2);
    };
    EXPECT_EQ(inside(), colour(SURFACE));

    mark_field(field, QStringLiteral("대상월을 YYYY-MM 형식으로 입력하세요."));
    EXPECT_EQ(inside(), colour(RED_SOFT));
    const QImage marked = field->grab().toImage();
    // The top row of pixels is the border; the middle of it keeps clear of the corners.
    EXPECT_EQ(marked.pixelColor(marked.width() / 2, 0), colour(RED_TEXT)) << "the border";
    EXPECT_EQ(field->accessibleDescription(), QStringLiteral("대상월을 YYYY-MM 형식으로 입력하세요."));

    // Typing one character is enough: both the colour and the error description must go, so the
    // old message is not read out for a value that has changed.
    QTest::keyClick(field, Qt::Key_2);
    EXPECT_EQ(inside(), colour(SURFACE)) << "the first change takes the mark away";
    EXPECT_TRUE(field->accessibleDescription().isEmpty());
}

} // namespace
} // namespace orvane::ui

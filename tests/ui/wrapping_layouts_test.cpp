/*
 * Checks how three wrapping containers place their items at widths on either side of a line break.
 * Widgets of a fixed size fill them, so the expected positions follow from arithmetic on size
 * hints and gaps. The flow and card layouts are asked for a height at a width and then given a
 * rectangle, without a window being shown. The pair grid sits in a shown page instead, and each
 * resize has to pass through the event loop before positions are read.
 */
#include "ui/common/card_grid_layout.h"
#include "ui/common/flow_layout.h"
#include "ui/common/pair_grid.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace orvane::ui {
namespace {

// A widget of one fixed size hint, as a button or a card is.
class Block : public QWidget {
  public:
    explicit Block(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    // The minimum equals the hint, so a layout finds no smaller size to squeeze the block into and
    // has to wrap instead.
    QSize minimumSizeHint() const override { return hint_; }

  private:
    QSize hint_;
};

TEST(FlowLayout, ARowWrapsWhereItsWidthRunsOutAndEndsAtTheRight)
{
    QWidget host;
    auto* row = new FlowLayout(&host, Qt::AlignRight);
    row->setSpacing(8);
    std::vector<Block*> blocks;
    for (const int width : {120, 200, 90}) {
        blocks.push_back(new Block(QSize(width, 30)));
        row->addWidget(blocks.back());
    }
    EXPECT_EQ(row->sizeHint(), QSize(120 + 8 + 200 + 8 + 90, 30)) << "all on one line";
    EXPECT_EQ(row->minimumSize(), QSize(200, 30)) << "the widest item";

    EXPECT_EQ(row->heightForWidth(430), 30);
    // The first two blocks need 120 + 8 + 200 = 328 and fit, while the third would bring the line
    // to 426, so it starts a second line. At 430 above, all three fit.
    EXPECT_EQ(row->heightForWidth(330), 30 + 8 + 30);
    EXPECT_EQ(row->heightForWidth(200), 3 * 30 + 2 * 8);

    row->setGeometry(QRect(0, 0, 330, row->heightForWidth(330)));
    // The first line uses 328 of 330 pixels, so right alignment leaves 2 on the left and puts the
    // second block at 2 + 120 + 8 = 130. The third ends at the same edge: 330 - 90 = 240.
    EXPECT_EQ(blocks[0]->geometry(), QRect(2, 0, 120, 30)) << "the first line ends at the right edge";
    EXPECT_EQ(blocks[1]->geometry(), QRect(130, 0, 200, 30));
    EXPECT_EQ(blocks[2]->geometry(), QRect(240, 38, 90, 30)) << "the rest on the next line";

    blocks[1]->hide();
    // Without the middle block and its gap the line needs 120 + 8 + 90 = 218, which fits in 220.
    EXPECT_EQ(row->heightForWidth(220), 30) << "a hidden item takes no room";
}

TEST(CardGridLayout, AllCardsOnALineThenTwoByTwoThenOneByOne)
{
    QWidget host;
    auto* grid = new CardGridLayout(&host, 160);
    std::vector<Block*> cards;
    for (int n = 0; n < 4; ++n) {
        cards.push_back(new Block(QSize(100, 80)));
        grid->addWidget(cards.back());
    }
    const int gap = grid->spacing();
    ASSERT_EQ(gap, CARD_GAP);
    struct Case {
        int width;
        int columns;
        int height;
    };
    // Each width sits on a limit: one pixel less than four cards need gives two columns, not
    // three, and one pixel less than two cards need gives one.
    const Case cases[] = {
        {4 * 160 + 3 * gap, 4, 80},
        {4 * 160 + 3 * gap - 1, 2, 2 * 80 + gap},
        {2 * 160 + gap - 1, 1, 4 * 80 + 3 * gap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(grid->columns_at(c.width), c.columns);
        EXPECT_EQ(grid->heightForWidth(c.width), c.height);
        grid->setGeometry(QRect(0, 0, c.width, c.height));
        // Cards share the full width, and the division drops an odd pixel: in the second case each
        // cell is 319 + gap wide.
        const int cell = (c.width - (c.columns - 1) * gap) / c.columns;
        for (int n = 0; n < 4; ++n) {
            EXPECT_EQ(cards[static_cast<std::size_t>(n)]->geometry(),
                      QRect((n % c.columns) * (cell + gap), (n / c.columns) * (80 + gap), cell, 80))
                << n;
        }
    }
    EXPECT_EQ(grid->minimumSize().width(), 160) << "a narrow page shows the cards one below the other";
}

TEST(PairGrid, TwoPairsToALineWhileTheyFitThenOne)
{
    // In a page, as the form always is: a window of its own is held at its layout's minimum.
    QWidget page;
    // Created without a parent; adding it to the page's layout makes the page its owner.
    auto* form = new PairGrid;
    (new QVBoxLayout(&page))->addWidget(form);
    // With no margins the form gets the whole page width, so the limits below are exact to the
    // pixel.
    page.layout()->setContentsMargins(0, 0, 0, 0);
    std::vector<std::pair<Block*, Block*>> pairs;
    for (int n = 0; n < 3; ++n) {
        pairs.emplace_back(new Block(QSize(80, 30)), new Block(QSize(150, 30)));
        form->add_pair(pairs.back().first, pairs.back().second);
    }
    auto* hint = new Block(QSize(100, 20));
    form->add_row(hint);
    const int one_line = 80 + 16 + 150;
    EXPECT_EQ(form->minimumSizeHint().width(), one_line) << "a narrow page may take the form to one pair a line";

    // Two pairs need 246 + 16 + 246 = 508 pixels; the resize to 507 further down is the first
    // width that must fall back to one pair a line.
    page.resize(2 * one_line + 16, 400);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(form->columns(), 2);
    EXPECT_EQ(pairs[1].first->y(), pairs[0].first->y()) << "the second pair beside the first";
    EXPECT_GT(pairs[2].first->y(), pairs[0].first->y());
    EXPECT_GT(pairs[1].first->x(), pairs[0].second->x());

    page.resize(2 * one_line + 15, 400);
    QApplication::processEvents();
    EXPECT_EQ(form->columns(), 1);
    for (int n = 1; n < 3; ++n) {
        EXPECT_EQ(pairs[static_cast<std::size_t>(n)].first->x(), pairs[0].first->x()) << n;
        EXPECT_GT(pairs[static_cast<std::size_t>(n)].first->y(), pairs[static_cast<std::size_t>(n - 1)].first->y())
            << "in reading order";
    }
    EXPECT_GT(hint->y(), pairs[2].first->y()) << "rows of their own follow the pairs";
}

} // namespace
} // namespace orvane::ui

/*
 * Exercises the main window with no repository behind it: navigation, lazy page building, icon
 * colours, focus, button spacing, and the layout on small screens or with enlarged text. Most
 * tests share a fixture that builds a fresh window per test, so a page shown or a stylesheet set
 * in one does not reach the next. The layout tests show or resize the window, let Qt process its
 * queued events, and only then measure. Two plain tests call the window-size and brand-image
 * functions directly, without a window.
 */
#include "ui/main_window.h"

#include "support/recording_dialogs.h"
#include "support/source_tree.h"
#include "ui/common/figure_label.h"
#include "ui/common/flow_layout.h"
#include "ui/pages/dashboard_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace orvane::ui {
namespace {

QString brand_image()
{
    return QString::fromStdString(orvane::testing::source_file("resources/brand-robot.png").string());
}

class MainWindowTest : public ::testing::Test {
  protected:
    // Declared before the window that receives it: members are destroyed in reverse order, so the
    // dialogs outlive the window.
    testing::RecordingDialogs dialogs;
    // The null first argument takes the place of the repository.
    MainWindow window{nullptr, {}, dialogs, brand_image()};

    // Counts rather than stopping at the first checked button, so that none checked and two
    // checked at once both differ from the expected 1.
    int checked_count() const
    {
        return static_cast<int>(std::count_if(window.nav_buttons().begin(), window.nav_buttons().end(),
                                              [](const QPushButton* b) { return b->isChecked(); }));
    }
};

TEST_F(MainWindowTest, ShowPageSwitchesEverythingTogether)
{
    // Heading i belongs to page i; reordering the navigation means reordering this list.
    const char* headings[] = {"강사별 보험 현황", "강사 관리",    "월 지급·공제", "납부 반납내역",
                              "월보수 신고",      "월 업무 점검", "설정"};
    // Fatal, because the loop below indexes seven entries without a bounds check.
    ASSERT_EQ(window.pages().size(), 7u);
    ASSERT_EQ(window.nav_buttons().size(), 7u);
    EXPECT_EQ(window.heading()->text(), QString::fromUtf8(headings[0])) << "the dashboard opens first";
    // Index 0 is clicked while it is already shown, so clicking the current button must leave it
    // checked rather than toggle it off.
    for (int index = 0; index < 7; ++index) {
        window.nav_buttons()[static_cast<std::size_t>(index)]->click();
        EXPECT_EQ(window.stack()->currentIndex(), index);
        EXPECT_EQ(window.status_bar()->currentIndex(), index);
        EXPECT_EQ(window.status_bar()->currentWidget(), window.pages()[static_cast<std::size_t>(index)]->status());
        // The stack holds scroll areas, not pages, so the page has to be taken out of its scroll
        // area before comparing.
        EXPECT_EQ(qobject_cast<QScrollArea*>(window.stack()->currentWidget())->widget(),
                  window.pages()[static_cast<std::size_t>(index)]);
        EXPECT_EQ(window.heading()->text(), QString::fromUtf8(headings[index]));
        EXPECT_TRUE(window.nav_buttons()[static_cast<std::size_t>(index)]->isChecked());
        EXPECT_EQ(checked_count(), 1);
    }
    // An index outside 0 to 6 is ignored. The loop above ended on page 6, so the settings must
    // still be in front after 7, just past the end, and after -1 and 100.
    for (const int outside : {7, -1, 100}) {
        window.show_page(outside);
        EXPECT_EQ(window.stack()->currentIndex(), 6);
        EXPECT_EQ(window.heading()->text(), QStringLiteral("설정"));
        EXPECT_EQ(checked_count(), 1);
    }
}

TEST_F(MainWindowTest, APageIsBuiltWhenFirstShown)
{
    // A page counts as built once its scroll area holds a widget; the areas themselves are in the
    // stack from the start.
    const auto built = [this](int index) {
        return qobject_cast<QScrollArea*>(window.stack()->widget(index))->widget() != nullptr;
    };
    EXPECT_TRUE(built(0)) << "the dashboard opens first";
    for (int index = 1; index < 7; ++index) {
        EXPECT_FALSE(built(index)) << index;
    }
    // Jumps over page 2, to show that only the requested page is built and not those before it.
    window.show_page(3);
    EXPECT_TRUE(built(3));
    EXPECT_FALSE(built(2));
    EXPECT_EQ(window.stack()->currentIndex(), 3);
    EXPECT_EQ(window.status_bar()->currentWidget(), window.page(3)->status());
    window.show_page(0);
    EXPECT_EQ(window.status_bar()->currentWidget(), window.page(0)->status());
    // One status entry per page, although only pages 0 and 3 have been shown.
    EXPECT_EQ(window.status_bar()->count(), 7);
}

TEST_F(MainWindowTest, NavigationIconsAreRecolouredOnToggle)
{
    // Scans row by row and takes the first fully opaque pixel, since pixels blended at an edge
    // have a lower alpha and a mixed colour. The name is upper-cased because QColor gives
    // lower-case hex digits.
    const auto centre_colour = [](const QPushButton* button) {
        const QImage image = button->icon().pixmap(QSize(36, 36)).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255) {
                    return image.pixelColor(x, y).name(QColor::HexRgb).toUpper();
                }
            }
        }
        return QString();
    };
    // Goes to page 2 and back, so both icons are seen checked and unchecked; an icon coloured once
    // at start-up would fail one half.
    window.show_page(2);
    EXPECT_EQ(centre_colour(window.nav_buttons()[2]), QString::fromLatin1(SURFACE));
    EXPECT_EQ(centre_colour(window.nav_buttons()[0]), QString::fromLatin1(NAV_TEXT));
    window.show_page(0);
    EXPECT_EQ(centre_colour(window.nav_buttons()[2]), QString::fromLatin1(NAV_TEXT));
    EXPECT_EQ(centre_colour(window.nav_buttons()[0]), QString::fromLatin1(SURFACE));
    EXPECT_EQ(window.nav_buttons()[5]->accessibleName(), QStringLiteral("월 점검 화면 열기"));
}

TEST_F(MainWindowTest, WithoutRepositoryThePillSaysScreenCheckMode)
{
    EXPECT_EQ(window.connection_status()->text(), QStringLiteral("화면 점검 모드"));
    EXPECT_EQ(window.connection_status()->objectName(), QStringLiteral("statusPill"));
    // The window has not been shown yet, so these are the sizes it was constructed with, before
    // any fitting to a screen.
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_EQ(window.minimumSize(), QSize(960, 680));
}

TEST_F(MainWindowTest, EscapeMovesFocusAndKeepsTheText)
{
    auto* field = new QLineEdit;
    // Adding the field to the layout makes the page its parent, which then deletes it.
    window.pages()[0]->layout()->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    // A widget has keyboard focus only while its window is active, so the focus checks would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Setting the text leaves the cursor at its end, so the typed letters are appended.
    field->setText(QStringLiteral("김민수"));
    QTest::keyClicks(field, QStringLiteral("ab"));
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    // Focus goes to the window itself, not on to the next control.
    EXPECT_EQ(QApplication::focusWidget(), &window);
    EXPECT_EQ(field->text(), QStringLiteral("김민수ab"));
}

TEST_F(MainWindowTest, EveryRowOfButtonsUsesTheOneButtonSpacing)
{
    int rows = 0;
    for (const RepositoryPage* page : window.pages()) {
        // The search is recursive, so rows nested inside other layouts are found too.
        for (const QLayout* row : page->findChildren<QLayout*>()) {
            // A row of buttons side by side, or wrapping onto further lines.
            if (qobject_cast<const QHBoxLayout*>(row) == nullptr && dynamic_cast<const FlowLayout*>(row) == nullptr) {
                continue;
            }
            int buttons = 0;
            for (int index = 0; index < row->count(); ++index) {
                // Spacers and nested layouts have no widget, and the cast of a null pointer is
                // null, so they count as 0. Labels or fields in the row do not rule it out.
                buttons += qobject_cast<QPushButton*>(row->itemAt(index)->widget()) != nullptr ? 1 : 0;
            }
            if (buttons >= 2) {
                ++rows;
                EXPECT_EQ(row->spacing(), BUTTON_SPACING) << page->metaObject()->className();
            }
        }
    }
    // Keeps the test from passing because the search matched nothing.
    EXPECT_GE(rows, 8);
}

TEST_F(MainWindowTest, CardFiguresShowWholeAtTheMinimumWidth)
{
    // The cards are drawn in the program's own font: a system's fallback
    // (Wine's is far wider than Linux's) is not what a clerk sees.
    const int font_id = QFontDatabase::addApplicationFont(
        QString::fromStdString(orvane::testing::source_file("resources/PretendardVariable.ttf").string()));
    // Qt returns -1 when the font cannot be loaded.
    ASSERT_GE(font_id, 0);
    window.setStyleSheet(build_stylesheet(QFontDatabase::applicationFontFamilies(font_id).value(0)));
    window.resize(window.minimumSize());
    window.show();
    const DashboardPage::Controls& ui = static_cast<DashboardPage*>(window.page(0))->controls();
    // Set after the window is shown, so the labels must fit their font again when the text
    // changes, not just when first laid out.
    ui.employment.balance->setText(QStringLiteral("-11,228,720원"));
    ui.industrial.balance->setText(QStringLiteral("-1,234,567,890원"));
    ui.instructors.value->setText(QStringLiteral("5,000명"));
    QApplication::processEvents();
    // In a wider window the long figures might fit anyway and the checks below would prove little.
    ASSERT_EQ(window.width(), window.minimumWidth());

    for (QLabel* label : {ui.employment.balance, ui.industrial.balance, ui.instructors.value}) {
        const auto* figure = dynamic_cast<FigureLabel*>(label);
        ASSERT_NE(figure, nullptr);
        // Measured in the font the label really draws with, which may be smaller than the one the
        // theme gives it.
        const QFontMetrics shown(figure->shown_font());
        EXPECT_LE(shown.horizontalAdvance(label->text()), label->contentsRect().width()) << label->text().toStdString();
        EXPECT_GE(label->height(), shown.height()) << "the whole line is tall enough";
    }
    // Both directions matter: the long amount must shrink, and the short count must not shrink
    // along with it.
    EXPECT_LT(static_cast<FigureLabel*>(ui.employment.balance)->shown_font().pointSizeF(), FONT_METRIC)
        << "the long figure is wider than its card in the metric size";
    EXPECT_EQ(static_cast<FigureLabel*>(ui.instructors.value)->shown_font().pointSizeF(), FONT_METRIC)
        << "a figure that fits keeps the theme's size";
}

TEST(WindowSizes, NeverLargerThanTheScreenLessItsFrame)
{
    // Left, top, right, bottom: the frame takes 16 across and 39 down, so 1920x1040 leaves
    // 1904x1001. The minimum is 960x680 cut on each axis separately: 1093x566 leaves 1077x527 and
    // gives 960x527, while 700x450 gives 684x411 for both sizes.
    const QMargins frame(8, 31, 8, 8);
    struct Case {
        const char* screen;
        // In scaled pixels: 1366x708 at 125 % is 1092.8x566.4, written as 1093x566.
        QSize available;
        QSize minimum;
        QSize largest;
    };
    const Case cases[] = {
        {"1920x1080 at 100%", {1920, 1040}, {960, 680}, {1904, 1001}},
        // 1366x768 at 125 %: a work area of 1366x708 pixels.
        {"1366x768 at 125%", {1093, 566}, {960, 527}, {1077, 527}},
        // 1920x1080 at 150 %: 1920x1040 pixels.
        {"1920x1080 at 150%", {1280, 693}, {960, 654}, {1264, 654}},
        // Text doubled on 1400x900.
        {"1400x900 at 200%", {700, 450}, {684, 411}, {684, 411}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const WindowSizes sizes = fitted_window_sizes(c.available, frame);
        EXPECT_EQ(sizes.minimum, c.minimum);
        EXPECT_EQ(sizes.largest, c.largest);
    }
}

TEST_F(MainWindowTest, OnASmallScreenTheWindowFitsAndEveryControlStaysReachable)
{
    // The 700x450 screen less 8 + 8 across and 31 + 8 down.
    const QSize room(684, 411);
    ASSERT_EQ(window.size(), USUAL_FIRST_SIZE);
    window.fit_to_screen(QSize(700, 450), QMargins(8, 31, 8, 8));
    EXPECT_EQ(window.minimumSize(), room);
    EXPECT_EQ(window.size(), room) << "the first size is cut to the screen";
    window.show();
    // Showing the window fits it to the real screen of the test machine, so the small screen has
    // to be applied again.
    window.fit_to_screen(QSize(700, 450), QMargins(8, 31, 8, 8)); // as when it moved to this screen
    QApplication::processEvents();
    ASSERT_EQ(window.size(), room);

    // Gives the y just below the widget's last pixel row, so a widget flush with the window's edge
    // equals its height and still passes.
    const auto bottom_in_window = [this](const QWidget* widget) {
        return widget->mapTo(&window, QPoint(0, widget->height())).y();
    };
    for (int index = 0; index < PAGE_COUNT; ++index) {
        SCOPED_TRACE(index);
        window.show_page(index);
        QApplication::processEvents();
        EXPECT_LE(bottom_in_window(window.status_bar()), window.height()) << "the status line stays in the window";
        const auto* scroll = qobject_cast<QScrollArea*>(window.stack()->currentWidget());
        EXPECT_GE(scroll->viewport()->height(), 100) << "room is left for the page";
        // A maximum above 0 means the page is taller than its viewport and the rest can be
        // scrolled to.
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the page scrolls instead of being cut";
        EXPECT_LE(bottom_in_window(scroll), bottom_in_window(window.status_bar()));
    }
    // The navigation scrolls too: its last button can be brought into view.
    auto* navigation = window.findChild<QScrollArea*>(QStringLiteral("navigationScroll"));
    ASSERT_NE(navigation, nullptr);
    QPushButton* last = window.nav_buttons().back();
    navigation->ensureWidgetVisible(last, 0, 0);
    QApplication::processEvents();
    EXPECT_LE(bottom_in_window(last), bottom_in_window(navigation));
    EXPECT_LE(bottom_in_window(navigation), window.height());
}

TEST_F(MainWindowTest, WithTheTextDoubledTheReflowedPagesNeedNoSidewaysScroll)
{
    // 200 % on 1400x900 is this window at 100 %, in the program's own font.
    const int font_id = QFontDatabase::addApplicationFont(
        QString::fromStdString(orvane::testing::source_file("resources/PretendardVariable.ttf").string()));
    ASSERT_GE(font_id, 0);
    window.setStyleSheet(build_stylesheet(QFontDatabase::applicationFontFamilies(font_id).value(0)));
    // After the first show, which fits the window to the test's own (large) screen.
    window.show();
    // One pixel of frame on each side leaves 698x448.
    window.fit_to_screen(QSize(700, 450), QMargins(1, 1, 1, 1));
    // If the contents held the window wider than the screen, the absent sideways scroll below
    // would mean nothing.
    ASSERT_LE(window.width(), 700);
    for (int index = 0; index < window.stack()->count(); ++index) {
        SCOPED_TRACE(index);
        window.show_page(index);
        QApplication::processEvents();
        const auto* scroll = qobject_cast<QScrollArea*>(window.stack()->currentWidget());
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the page reflows to its width";
    }
}

TEST(BrandSymbol, ScaledToTheDisplayRatio)
{
    // The edge is 48 times the ratio, as in 48 x 1.25 = 60.
    const std::pair<double, int> cases[] = {{1.0, 48}, {1.25, 60}, {2.0, 96}};
    for (const auto& [ratio, edge] : cases) {
        const QPixmap pixmap = brand_symbol_pixmap(brand_image(), ratio);
        EXPECT_EQ(pixmap.size(), QSize(edge, edge)) << ratio;
        // Device pixels divided by the pixmap's own ratio, 60 / 1.25 = 48, so this fails if the
        // ratio is not set on the pixmap.
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(48, 48)) << ratio;
    }
    EXPECT_TRUE(brand_symbol_pixmap(QStringLiteral("/nonexistent/brand.png"), 1.0).isNull());
}

} // namespace
} // namespace orvane::ui

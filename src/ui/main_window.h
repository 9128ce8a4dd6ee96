#pragma once

// The main window: navigation on the left, the seven pages stacked on the
// right with the status line of the current page below them, and the brand
// symbol drawn for the screen it is shown on. A page is built the first time
// it is shown.

#include "storage/paths.h"
#include "ui/common/dialogs.h"
#include "ui/common/repository_page.h"

#include <QLabel>
#include <QMainWindow>
#include <QMargins>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QStackedWidget>

#include <vector>

namespace orvane::ui {

inline constexpr const char* APP_DISPLAY_NAME = "Orvane";
inline constexpr int PAGE_COUNT = 7;
inline constexpr int BRAND_SYMBOL_EDGE = 48;

// The usual least and first size of the window's client area.
inline constexpr QSize USUAL_MINIMUM_SIZE{960, 680};
inline constexpr QSize USUAL_FIRST_SIZE{1180, 760};

struct WindowSizes {
    QSize minimum;
    // The most the window may take: the free area less the frame.
    QSize largest;
};

// The window's least and largest client size on a screen whose free area
// (without its taskbars) is `available`, for a window frame of `frame`: the
// usual minimum, made smaller where the screen is smaller, so that a
// maximized window never reaches behind a taskbar. Below the usual minimum
// the pages scroll.
WindowSizes fitted_window_sizes(QSize available, QMargins frame);

// The brand image scaled for a display of `ratio` so that it covers 48
// logical pixels sharply; null when the image cannot be read.
QPixmap brand_symbol_pixmap(const QString& image_path, double ratio);

// The one top-level window: the navigation panel on the left and, on the
// right, the heading row, the privacy notice, the page stack and the status
// line of the current page (kept visible below the scrolling page).
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `repository` may be null: the window then runs without storage (self-test).
    // `paths` is the data folder the repository's database lies in.
    // `report_template_path` is the monthly report form shipped with the program.
    MainWindow(storage::InsuranceRepository* repository, storage::AppDataPaths paths, Dialogs& dialogs,
               const QString& brand_image_path = {}, const QString& report_template_path = {},
               QWidget* parent = nullptr);

    storage::InsuranceRepository* repository() const { return repository_; }
    Dialogs& dialogs() const { return dialogs_; }
    // Page `index` (0 to 6), built now if it was not yet: a page is built
    // when it is first shown, not with the window.
    RepositoryPage* page(int index);
    // All seven pages, building those not built yet.
    const std::vector<RepositoryPage*>& pages();
    const std::vector<QPushButton*>& nav_buttons() const { return nav_buttons_; }
    QLabel* heading() const { return heading_; }
    QLabel* connection_status() const { return connection_status_; }
    QStackedWidget* stack() const { return stack_; }
    QStackedWidget* status_bar() const { return status_bar_; }

    // Shows page `index` (0 to 6), which reloads when it is out of date; any
    // other index is ignored.
    void show_page(int index);

    // Lets every page drop its state after all business data was erased.
    void reset_pages();

    // Sizes the window for a screen of `available` free area and a frame of
    // `frame` (fitted_window_sizes): its minimum, and its size where it is
    // larger than the screen allows. Done for the window's own screen when
    // it is first shown and when it moves to another.
    void fit_to_screen(QSize available, QMargins frame);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* build_navigation(const QString& brand_image_path);
    QWidget* build_workspace();
    void build_page_slots();
    // Ctrl+1 to Ctrl+7 show a page, Ctrl+PgUp and Ctrl+PgDn the one before or after.
    void add_page_shortcuts();
    void fit_to_own_screen();

    storage::InsuranceRepository* repository_;
    storage::AppDataPaths paths_;
    Dialogs& dialogs_;
    QString report_template_path_;
    std::vector<RepositoryPage*> pages_; // null until built
    std::vector<QPushButton*> nav_buttons_;
    QLabel* heading_ = nullptr;
    QLabel* connection_status_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QStackedWidget* status_bar_ = nullptr;
    bool shown_before_ = false;
};

} // namespace orvane::ui

/*
 * Builds the window's shell once and fills in its pages on demand. The constructor lays out
 * navigation and workspace, adds an empty scroll area and a status placeholder per slot, then
 * shows slot 0. Clicks, Ctrl shortcuts and the report page's request for a rate all end in
 * show_page, which lets page() build what is missing before it switches stack, status line,
 * heading and checked button. One index ties together PAGE_SLOTS, make_page, pages_, nav_buttons_,
 * stack_ and status_bar_, so a slot that moves in one must move in the others. Built pages hear of
 * changed or erased data through signals connected in page().
 */
#include "ui/main_window.h"

#include "ui/common/sections.h"
#include "ui/common/wrapped_label.h"
#include "ui/icons.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"
#include "ui/paint_threads.h"
#include "ui/theme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <array>

namespace orvane::ui {

namespace {

// The two Korean texts are decoded as UTF-8 and the icon name as Latin-1, so an icon name has to
// stay plain ASCII.
struct PageSlot {
    const char* button_label;
    const char* icon;
    const char* heading;
};

// Row order is navigation order and must match the cases of make_page. Settings has to stay last,
// because page() addresses it as PAGE_COUNT - 1. Raising PAGE_COUNT without adding a row still
// compiles and leaves null pointers in the last slot.
constexpr std::array<PageSlot, PAGE_COUNT> PAGE_SLOTS = {{
    {"대시보드", "ledger", "강사별 보험 현황"},
    {"강사 관리", "people", "강사 관리"},
    {"월 지급·공제", "wallet", "월 지급·공제"},
    {"납부 반납내역", "sheet", "납부 반납내역"},
    {"월보수 신고", "audit", "월보수 신고"},
    {"월 점검", "info", "월 업무 점검"},
    {"설정", "calculator", "설정"},
}};

QLabel* named_label(const QString& text, const char* object_name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

// One case per navigation slot, in navigation order.
RepositoryPage* make_page(int index, storage::InsuranceRepository* repository, const storage::AppDataPaths& paths,
                          Dialogs& dialogs, const QString& report_template_path, QWidget* parent)
{
    // The default stands for slot 6. An index out of range does not get here, since page() has
    // already passed it through pages_.at(), which throws.
    switch (index) {
    case 0:
        return new DashboardPage(repository, dialogs, parent);
    case 1:
        return new InstructorPage(repository, dialogs, parent);
    case 2:
        return new PaymentPage(repository, dialogs, parent);
    case 3:
        return new NoticeTab(repository, dialogs, parent);
    case 4:
        return new ReportTab(repository, dialogs, report_template_path, parent);
    case 5:
        return new MonthlyCheckPage(repository, dialogs, parent);
    default:
        return new SettingsPage(repository, paths, dialogs, parent);
    }
}

} // namespace

WindowSizes fitted_window_sizes(QSize available, QMargins frame)
{
    // A free area of 1024 x 600 with a frame of 8, 31, 8 and 8 (left, top, right, bottom) leaves
    // room for 1008 x 561, and the minimum becomes 960 x 561: each dimension is capped separately.
    // The floor of 1 x 1 keeps a frame larger than the area from giving a zero or negative size.
    const QSize room = available.shrunkBy(frame).expandedTo(QSize(1, 1));
    return {USUAL_MINIMUM_SIZE.boundedTo(room), room};
}

QPixmap brand_symbol_pixmap(const QString& image_path, double ratio)
{
    const QPixmap image(image_path);
    if (image.isNull()) {
        return {};
    }
    // In device pixels: at ratio 1.25 the edge is 60, at 1.5 it is 72. Tagging the result with the
    // ratio below brings it back to 48 logical pixels; without that it would be drawn too large
    // for its fixed-size label. An image that is not square keeps its proportions and falls short
    // on one side.
    const int edge = round_half_even(BRAND_SYMBOL_EDGE * ratio);
    QPixmap scaled = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

// The order of the calls matters: build_navigation fills nav_buttons_ and build_workspace creates
// heading_, stack_ and status_bar_, which the page slots, the shortcuts and show_page then use.
// Showing page 0 comes last because it touches all of them.
MainWindow::MainWindow(storage::InsuranceRepository* repository, storage::AppDataPaths paths, Dialogs& dialogs,
                       const QString& brand_image_path, const QString& report_template_path, QWidget* parent)
    : QMainWindow(parent), repository_(repository), paths_(std::move(paths)), dialogs_(dialogs),
      report_template_path_(report_template_path), pages_(PAGE_COUNT, nullptr)
{
    keep_painting_on_one_pool_thread();
    setWindowTitle(QString::fromLatin1(APP_DISPLAY_NAME));
    resize(USUAL_FIRST_SIZE);
    setMinimumSize(USUAL_MINIMUM_SIZE);

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("appRoot"));
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // On a short screen the navigation scrolls as the pages do.
    auto* navigation_scroll = new QScrollArea;
    navigation_scroll->setObjectName(QStringLiteral("navigationScroll"));
    navigation_scroll->setWidgetResizable(true);
    navigation_scroll->setFrameShape(QFrame::NoFrame);
    navigation_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navigation_scroll->setFocusPolicy(Qt::NoFocus); // its buttons take the focus
    QWidget* navigation = build_navigation(brand_image_path);
    navigation_scroll->setWidget(navigation);
    // The scroll area takes over the panel's width limits, as the layout sizes the scroll area and
    // not the panel inside it. With the horizontal bar switched off, a narrower column would cut
    // the buttons off.
    navigation_scroll->setMinimumWidth(navigation->minimumWidth());
    navigation_scroll->setMaximumWidth(navigation->maximumWidth());
    layout->addWidget(navigation_scroll);
    layout->addWidget(build_workspace(), 1);
    setCentralWidget(root);

    build_page_slots();
    add_page_shortcuts();
    // Installed on the application, the filter sees events bound for any widget, whichever control
    // has the focus; eventFilter narrows them down to this window.
    qApp->installEventFilter(this);
    show_page(0);
}

QWidget* MainWindow::build_navigation(const QString& brand_image_path)
{
    auto* navigation = new QFrame;
    navigation->setObjectName(QStringLiteral("navigation"));
    navigation->setMinimumWidth(190);
    navigation->setMaximumWidth(216);
    auto* layout = new QVBoxLayout(navigation);
    layout->setContentsMargins(18, 20, 18, 20);
    layout->setSpacing(6);

    auto* symbol = new QLabel;
    symbol->setPixmap(brand_symbol_pixmap(brand_image_path, screen_pixel_ratio()));
    symbol->setFixedSize(BRAND_SYMBOL_EDGE, BRAND_SYMBOL_EDGE);
    symbol->setAccessibleName(QStringLiteral("Orvane 로봇 심벌"));
    layout->addWidget(symbol);

    auto* brand_name = new WrappedLabel(QString::fromLatin1(APP_DISPLAY_NAME));
    brand_name->setObjectName(QStringLiteral("brandName"));
    layout->addWidget(brand_name);
    layout->addWidget(named_label(QStringLiteral("정확하고 조용한 업무 파트너"), "brandCaption"));
    layout->addSpacing(12);
    layout->addWidget(named_label(QStringLiteral("업무 영역"), "navCaption"));

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int index = 0; index < PAGE_COUNT; ++index) {
        const PageSlot& slot = PAGE_SLOTS[static_cast<std::size_t>(index)];
        const QString label = QString::fromUtf8(slot.button_label);
        const QString icon = QString::fromLatin1(slot.icon);
        auto* button = new QPushButton(label);
        button->setObjectName(QStringLiteral("navButton"));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setIconSize(QSize(18, 18));
        button->setAccessibleName(label + QStringLiteral(" 화면 열기"));
        button->setToolTip(
            QStringLiteral("%1 (Ctrl+%2) · 이전·다음 화면 Ctrl+PgUp·Ctrl+PgDn").arg(label).arg(index + 1));
        button->setIcon(app_icon(icon, QString::fromLatin1(NAV_TEXT)));
        // Follows toggled rather than clicked, so the icon also changes colour on the button that
        // loses its check and when show_page checks one from a shortcut.
        connect(button, &QPushButton::toggled, button, [button, icon](bool checked) {
            button->setIcon(app_icon(icon, QString::fromLatin1(checked ? SURFACE : NAV_TEXT)));
        });
        // setChecked does not emit clicked, so the check show_page sets at its end does not call
        // it again.
        connect(button, &QPushButton::clicked, this, [this, index] { show_page(index); });
        group->addButton(button, index);
        layout->addWidget(button);
        nav_buttons_.push_back(button);
    }
    layout->addStretch(1);
    return navigation;
}

QWidget* MainWindow::build_workspace()
{
    auto* workspace = new QWidget;
    auto* layout = new QVBoxLayout(workspace);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* heading_row = new QHBoxLayout;
    heading_ = named_label(QString(), "pageTitle");
    heading_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    heading_row->addWidget(heading_);
    connection_status_ = named_label(
        repository_ != nullptr ? QStringLiteral("로컬 저장소 연결") : QStringLiteral("화면 점검 모드"), "statusPill");
    heading_row->addWidget(connection_status_, 0, Qt::AlignTop);
    layout->addLayout(heading_row);

    auto* privacy = new WrappedLabel(QStringLiteral("외부 전송 없음 · 선택한 업무자료는 이 PC 안에서만 처리됩니다."));
    privacy->setObjectName(QStringLiteral("privacyNotice"));
    layout->addWidget(privacy);

    stack_ = new QStackedWidget;
    layout->addWidget(stack_, 1);
    status_bar_ = new QStackedWidget;
    layout->addWidget(status_bar_);
    return workspace;
}

void MainWindow::add_page_shortcuts()
{
    // Window-wide, so they work whichever control has the focus.
    for (int index = 0; index < PAGE_COUNT; ++index) {
        // Qt's digit keys have consecutive codes, so index 0 gives Ctrl+1 and index 6 gives
        // Ctrl+7. This holds for nine pages at most.
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + index)), this);
        connect(shortcut, &QShortcut::activated, this, [this, index] { show_page(index); });
    }
    // Wraps at both ends. PAGE_COUNT is added first because % keeps the sign of a negative number
    // in C++: from page 0 back is (0 - 1 + 7) % 7 = 6, from page 6 on is (6 + 1 + 7) % 7 = 0.
    const auto step = [this](int by) { show_page((stack_->currentIndex() + by + PAGE_COUNT) % PAGE_COUNT); };
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated, this,
            [step] { step(1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated, this,
            [step] { step(-1); });
}

// Gives both stacks one entry per page up front, so a page's index is valid in them before the
// page exists and pages can be built in any order.
void MainWindow::build_page_slots()
{
    for (int index = 0; index < PAGE_COUNT; ++index) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // It shows nothing of its own when focused: the first Tab into a page
        // goes to the page's first control.
        scroll->setFocusPolicy(Qt::NoFocus);
        stack_->addWidget(scroll);
        // Holds the place of the page's status line until the page is built.
        status_bar_->addWidget(new QWidget);
    }
}

RepositoryPage* MainWindow::page(int index)
{
    // A reference into pages_, so assigning it records the page. The vector gets its full size in
    // the constructor and must not grow while this is held.
    RepositoryPage*& slot = pages_.at(static_cast<std::size_t>(index));
    if (slot != nullptr) {
        return slot;
    }
    // Built inside the scroll area that shows it: a page moved there after
    // it was built would be unpolished and polished again, widget by widget.
    auto* scroll = qobject_cast<QScrollArea*>(stack_->widget(index));
    slot = make_page(index, repository_, paths_, dialogs_, report_template_path_, scroll->viewport());
    RepositoryPage* built = slot;
    scroll->setWidget(built);
    QWidget* placeholder = status_bar_->widget(index);
    // Inserting and removing entries shifts the stack's current index or picks another widget, so
    // the index is noted here and set again at the end. Building page 2 while page 0 is shown thus
    // leaves page 0's status line visible.
    const int shown_status = status_bar_->currentIndex();
    built->status()->show();
    // Inserting at index pushes the placeholder to index + 1, and removing it puts the later
    // entries back in their places. The stack becomes the status line's parent, which keeps it out
    // of the scrolling page. removeWidget does not delete, hence the explicit delete.
    status_bar_->insertWidget(index, built->status());
    status_bar_->removeWidget(placeholder);
    delete placeholder;
    status_bar_->setCurrentIndex(shown_status);

    if (auto* report = qobject_cast<ReportTab*>(built)) {
        connect(report, &ReportTab::expense_rate_requested, this, [this](const QString& month) {
            show_page(PAGE_COUNT - 1);
            // The cast holds because make_page creates a SettingsPage for the last slot. show_page
            // has built it by now, so page() just returns it.
            static_cast<SettingsPage*>(page(PAGE_COUNT - 1))->show_rate_section(month);
        });
    }
    if (index == PAGE_COUNT - 1) {
        // The settings page is the one that erases or restores the register.
        connect(built, &RepositoryPage::data_reset, this, &MainWindow::reset_pages);
    }
    // Pages not built yet read the register when they are first shown anyway.
    connect(built, &RepositoryPage::data_changed, this, [this, built] {
        // The page that made the change is left out and is not marked stale by its own edit.
        for (RepositoryPage* other : pages_) {
            if (other != nullptr && other != built) {
                other->mark_stale();
            }
        }
    });
    return built;
}

const std::vector<RepositoryPage*>& MainWindow::pages()
{
    for (int index = 0; index < PAGE_COUNT; ++index) {
        page(index);
    }
    return pages_;
}

void MainWindow::show_page(int index)
{
    if (index < 0 || index >= PAGE_COUNT) {
        return;
    }
    // Comes before the switch, so that the real page and status line are in place when their index
    // becomes current.
    page(index);
    stack_->setCurrentIndex(index);
    status_bar_->setCurrentIndex(index);
    heading_->setText(QString::fromUtf8(PAGE_SLOTS[static_cast<std::size_t>(index)].heading));
    nav_buttons_[static_cast<std::size_t>(index)]->setChecked(true);
}

void MainWindow::reset_pages()
{
    for (RepositoryPage* page : pages_) {
        if (page != nullptr) {
            page->on_data_reset();
        }
    }
}

void MainWindow::fit_to_screen(QSize available, QMargins frame)
{
    const WindowSizes sizes = fitted_window_sizes(available, frame);
    // The minimum goes first, because Qt holds a resize to the minimum in force: under the old 960
    // x 680 a window could not shrink to a height of 561. The resize only ever shrinks, so a size
    // the user chose that fits is kept.
    setMinimumSize(sizes.minimum);
    resize(size().boundedTo(sizes.largest));
}

void MainWindow::fit_to_own_screen()
{
    const QScreen* own = screen();
    if (own == nullptr) {
        return;
    }
    // The frame is known once the native window exists; before the window
    // manager says, none is assumed.
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    fit_to_screen(own->availableSize(), frame);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // First show only. Fitting again on a later show could change the size the user had set, and
    // connecting again would run the fit twice per screen change.
    if (!shown_before_) {
        fit_to_own_screen();
        shown_before_ = true;
        if (QWindow* native = windowHandle()) {
            connect(native, &QWindow::screenChanged, this, [this] { fit_to_own_screen(); });
        }
    }
    QMainWindow::showEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        // Escape takes the focus off the current control and goes no further. Dialogs and popups
        // are windows of their own, so window() differs and they still receive their Escape. The
        // key also passes through the native QWindow, which is not a widget and is let by.
        if (widget != nullptr && widget->window() == this) {
            setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace orvane::ui

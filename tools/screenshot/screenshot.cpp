// Starts the program's window without a display and writes one PNG per page
// and window size, to review the look from a terminal. By default the window
// works on a fresh data folder that disappears afterwards; --data points it
// at a prepared one (the LOCALAPPDATA folder that holds Kestrine/Orvane) and
// --sample fills the fresh one with a few fictional instructors first.
// --screen gives the screen the window opens on (by default 1920x1080, in
// pixels; QT_SCALE_FACTOR scales it as a display setting would); with it and
// no --size the window keeps the size it takes on that screen, without
// either the sizes are 1180x760 and 960x680. --notice opens the notice
// page's preview on a notice whose first rows are the register's first
// instructors, to see the preview's columns filled; --month previews the
// report and runs the monthly check of that month (and gives the notice
// that month).

#include "app/application.h"
#include "excel_fixtures/notice_workbooks.h"
#include "sample_register.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/report_tab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Nobody is there to answer: every question is cancelled.
class UnansweredDialogs : public orvane::ui::Dialogs {
  public:
    // Answering no keeps an unattended run from going ahead with an action that asks for
    // confirmation.
    bool confirm(QWidget*, const QString&, const QString&, orvane::ui::ConfirmTone) override { return false; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, orvane::ui::TextEcho) override
    {
        return std::nullopt;
    }
    std::optional<QString> open_file(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> save_file(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    // Messages are dropped without a box, since a modal one would wait forever for a click.
    void warn(QWidget*, const QString&, const QString&) override {}
    void critical(QWidget*, const QString&, const QString&) override {}
};

struct Options {
    QString out;
    QString data;
    bool sample = false;
    bool notice = false;
    QString month;
    std::optional<QSize> screen;
    std::vector<QSize> sizes;
};

// Accepts two positive integers joined by a lower-case x: "960x680" becomes 960 by 680. "960" and
// "960X680" fail on the number of parts, "960x" on the conversion and "0x680" on the range check.
std::optional<QSize> parse_size(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool width_ok = false;
    bool height_ok = false;
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const int width = parts[0].toInt(&width_ok);
    const int height = parts[1].toInt(&height_ok);
    if (!width_ok || !height_ok || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return QSize(width, height);
}

std::optional<Options> parse_options(int argc, char** argv)
{
    Options options;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sample") {
            options.sample = true;
        } else if (std::string(argv[i]) == "--notice") {
            options.notice = true;
        } else {
            arguments.emplace_back(argv[i]);
        }
    }
    if (arguments.size() % 2 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& flag = arguments[i];
        const QString value = QString::fromStdString(arguments[i + 1]);
        if (flag == "--out") {
            options.out = value;
        } else if (flag == "--data") {
            options.data = value;
        } else if (flag == "--month") {
            options.month = value;
        } else if (flag == "--screen") {
            const auto size = parse_size(value);
            if (!size) {
                return std::nullopt;
            }
            options.screen = *size;
        } else if (flag == "--size") {
            const auto size = parse_size(value);
            if (!size) {
                return std::nullopt;
            }
            options.sizes.push_back(*size);
        } else {
            return std::nullopt;
        }
    }
    if (options.out.isEmpty() || (options.sample && !options.data.isEmpty())) {
        return std::nullopt;
    }
    if (options.sizes.empty() && !options.screen) {
        options.sizes = {QSize(1180, 760), QSize(960, 680)};
    }
    return options;
}

bool save_image(const QPixmap& image, const QString& folder, const QString& name)
{
    // Qt picks the image format from the file suffix, so the name must carry its ".png".
    if (!image.save(QDir(folder).filePath(name))) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(name));
        return false;
    }
    return true;
}

// Qt's own dialogs as the program opens them, to see that their buttons and
// labels read Korean and that the start-up failure box draws its Korean in
// the bundled font. The file dialog is Qt's own, opened on `folder`.
bool save_dialogs(QWidget& window, const QString& folder)
{
    QMessageBox yes_no(QMessageBox::Question, QStringLiteral("복사한 표 넣기 확인"),
                       QStringLiteral("지금 입력 중인 3행을 복사한 표로 바꿉니다. 아직 저장하지 않은 값은 사라집니다."),
                       QMessageBox::Yes | QMessageBox::No, &window);
    yes_no.setDefaultButton(QMessageBox::No);
    QMessageBox ok_cancel(QMessageBox::Warning, QStringLiteral("백업 복원 확인"),
                          QStringLiteral("현재 데이터베이스를 자동 보존한 뒤 선택한 백업으로 교체합니다."),
                          QMessageBox::Ok | QMessageBox::Cancel, &window);
    QInputDialog prompt(&window);
    prompt.setWindowTitle(QStringLiteral("앱 잠금 해제"));
    prompt.setLabelText(QStringLiteral("앱 비밀번호를 입력하세요. 취소하면 앱이 종료됩니다."));
    prompt.setTextEchoMode(QLineEdit::Password);
    QFileDialog files(&window, QStringLiteral("작성한 월 지급·공제 엑셀 선택"), folder,
                      QStringLiteral("Excel (*.xlsx)"));
    // A native dialog is drawn by the platform and not by this widget, so grabbing the widget
    // would not show it.
    files.setOption(QFileDialog::DontUseNativeDialog);
    const std::unique_ptr<QMessageBox> failure = orvane::app::start_up_failure_box("local_app_data_unavailable");

    // Holds plain pointers; the dialogs themselves belong to the locals above, which outlive the
    // loop.
    const std::pair<QString, QWidget*> dialogs[] = {
        {QStringLiteral("dialog-yes-no.png"), &yes_no},
        {QStringLiteral("dialog-ok-cancel.png"), &ok_cancel},
        {QStringLiteral("dialog-text-prompt.png"), &prompt},
        {QStringLiteral("dialog-file.png"), &files},
        {QStringLiteral("dialog-start-up-failure.png"), failure.get()},
    };
    for (const auto& [name, dialog] : dialogs) {
        // Uses show() because exec() would block until somebody answers. Handling the pending
        // events lets the layout settle before the grab, and hiding the dialog closes it before
        // the next one opens.
        dialog->show();
        QCoreApplication::processEvents();
        const bool saved = save_image(dialog->grab(), folder, name);
        dialog->hide();
        if (!saved) {
            return false;
        }
    }
    return true;
}

// A page that reads on a thread (the dashboard's figures of a large
// register) is taken once its figures are in, not while it still says it is
// reading.
void wait_for_read(const orvane::ui::RepositoryPage& page)
{
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents();
    while (page.is_reading() && waited.elapsed() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// The report's preview and the monthly check of a month with payments, to
// see their tables filled.
void check_month(orvane::ui::MainWindow& window, const QString& month)
{
    for (int index = 0; index < orvane::ui::PAGE_COUNT; ++index) {
        if (auto* report = qobject_cast<orvane::ui::ReportTab*>(window.page(index))) {
            window.show_page(index);
            report->controls().month->setText(month);
            report->controls().preview->click();
        } else if (auto* check = qobject_cast<orvane::ui::MonthlyCheckPage*>(window.page(index))) {
            window.show_page(index);
            check->controls().month->setText(month);
            check->controls().run->click();
        }
        QCoreApplication::processEvents();
    }
}

// An employment notice whose first rows are the register's first
// instructors by name and birth date (so they are offered for a link) and
// whose last rows are nobody's (unregistered), previewed on the notice page.
bool preview_notice(orvane::ui::MainWindow& window, const orvane::storage::InsuranceRepository& repository,
                    const QString& folder, const QString& month)
{
    constexpr std::size_t ROWS = 12;
    orvane::fixtures::FixtureSheet sheet = orvane::fixtures::employment_notice_sheet(ROWS);
    const std::vector<orvane::domain::InstructorRecord> instructors = repository.list_instructors();
    const std::size_t linked = std::min(instructors.size(), ROWS - 3);
    for (std::size_t i = 0; i < linked; ++i) {
        // Rows 1 and 2 are the headers; a notice gives the birth date as yy.mm.dd.
        orvane::fixtures::FixtureRow& row = sheet.rows[2 + i];
        const std::string& birth = instructors[i].birth_date; // yyyy-mm-dd
        row[2] = instructors[i].name;
        row[3] = birth.size() == 10 ? birth.substr(2, 2) + "." + birth.substr(5, 2) + "." + birth.substr(8, 2) : birth;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("notice.xlsx"));
    orvane::fixtures::write_fixture_workbook(path.toStdString(), {sheet});
    for (int index = 0; index < orvane::ui::PAGE_COUNT; ++index) {
        if (auto* tab = qobject_cast<orvane::ui::NoticeTab*>(window.page(index))) {
            window.show_page(index);
            const orvane::ui::NoticeTab::Controls& controls = tab->controls();
            if (!month.isEmpty()) {
                controls.month->setText(month);
            }
            controls.path->setText(path);
            controls.preview->click();
            QCoreApplication::processEvents();
            return tab->current_preview().has_value();
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(
            stderr,
            "usage: screenshot --out <folder> [--data <LOCALAPPDATA folder> | --sample] [--notice] [--month YYYY-MM] "
            "[--screen WIDTHxHEIGHT] [--size WIDTHxHEIGHT ...]\n");
        return 2;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "screenshot: no temporary folder\n");
        return 1;
    }
    // The offscreen platform's screen, from a description of it in the
    // current folder: Qt reads a colon as the end of the platform's argument,
    // and a path into another folder may hold a drive's.
    QTemporaryFile description(QStringLiteral("orvane-screen-XXXXXX.json"));
    const QByteArray json = QStringLiteral(R"({"screens":[{"name":"screen","x":0,"y":0,"width":%1,"height":%2}]})")
                                .arg(options->screen.value_or(QSize(1920, 1080)).width())
                                .arg(options->screen.value_or(QSize(1920, 1080)).height())
                                .toUtf8();
    if (!description.open() || description.write(json) != json.size() || !description.flush()) {
        std::fprintf(stderr, "screenshot: cannot describe the screen in the current folder\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" + QDir::current().relativeFilePath(description.fileName()).toLocal8Bit());
    if (options->data.isEmpty()) {
        // A fresh data folder and a key of its own, so nothing of the user's
        // is read or created.
        qputenv("LOCALAPPDATA", QDir(scratch.path()).filePath(QStringLiteral("local")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(scratch.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    } else {
        qputenv("LOCALAPPDATA", options->data.toLocal8Bit());
    }

    try {
        const orvane::storage::AppDataPaths paths = orvane::storage::resolve_app_data_paths();
        const auto repository = orvane::app::create_default_repository(paths);
        if (options->sample) {
            orvane::tools::fill_sample_register(*repository);
        }
        UnansweredDialogs dialogs;
        orvane::app::Application application =
            orvane::app::create_application({argv[0]}, repository.get(), paths, dialogs);
        orvane::ui::MainWindow& window = *application.window;
        window.show();
        QDir().mkpath(options->out);
        QCoreApplication::processEvents();
        if (!options->month.isEmpty()) {
            check_month(window, options->month);
        }
        if (options->notice && !preview_notice(window, *repository, scratch.path(), options->month)) {
            std::fprintf(stderr, "screenshot: the notice preview did not open\n");
            return 1;
        }
        const std::vector<QSize> sizes = options->sizes.empty() ? std::vector<QSize>{window.size()} : options->sizes;
        for (const QSize& size : sizes) {
            window.resize(size);
            for (int index = 0; index < orvane::ui::PAGE_COUNT; ++index) {
                window.show_page(index);
                wait_for_read(*window.page(index));
                // The window as it looks, and the whole page as it scrolls.
                const QString stem = QStringLiteral("page-%1-%2x%3").arg(index).arg(size.width()).arg(size.height());
                const std::pair<QString, QPixmap> images[] = {
                    {stem + QStringLiteral(".png"), window.grab()},
                    {stem + QStringLiteral("-full.png"), window.page(index)->grab()},
                };
                for (const auto& [name, image] : images) {
                    if (!save_image(image, options->out, name)) {
                        return 1;
                    }
                }
            }
        }
        if (!save_dialogs(window, options->out)) {
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: start-up failed: %s\n", error.what());
        return 1;
    }
    return 0;
}

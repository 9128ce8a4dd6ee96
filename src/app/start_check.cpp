#include "app/start_check.h"

#include "ui/common/error_messages.h"

#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

namespace orvane::app {

void report_damaged_database(ui::MainWindow& window)
{
    constexpr const char* CODE = "database_damaged";
    std::fprintf(stderr, "orvane: %s\n", CODE);
    const std::string_view message = ui::error_message(CODE).value_or("");
    window.dialogs().critical(&window, QStringLiteral("데이터 손상"),
                              QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())) +
                                  QStringLiteral("\n오류 코드: %1").arg(QString::fromLatin1(CODE)));
}

StartCheck::StartCheck(const storage::InsuranceRepository& repository, ui::MainWindow& window, storage::FileCheck check)
    : repository_(repository), window_(window), file_check_(std::move(check))
{
    start();
    repository_.write_gate().set_check_hold(
        {.stop = [this] { return check_->stop(); }, .restart = [this] { start(); }});
}

StartCheck::~StartCheck()
{
    // Waits for a replacement that is stopping or restarting the check.
    repository_.write_gate().set_check_hold({});
}

void StartCheck::start()
{
    const storage::InsuranceRepository& repository = repository_;
    ui::MainWindow& window = window_;
    repository.write_gate().begin_check();
    check_ = std::make_unique<storage::BackgroundQuickCheck>(
        repository.database_path(),
        [&repository, &window](bool sound) {
            if (sound && repository.restore_points() != nullptr) {
                try {
                    repository.restore_points()->make_daily_if_due(repository.database_path(), repository.now());
                } catch (const std::exception&) {
                    // A point that cannot be made (a full disk, a folder that
                    // cannot be written) does not stop the program: the next
                    // large change makes a point before it runs, or says why
                    // it cannot. Nothing may leave the check's thread.
                }
            }
            QMetaObject::invokeMethod(
                &window,
                [&repository, &window, sound] {
                    repository.write_gate().settle_check(sound);
                    if (!sound && repository.write_gate().state() == storage::WriteGate::State::damaged) {
                        report_damaged_database(window);
                    }
                },
                Qt::QueuedConnection);
        },
        start_thread, file_check_);
}

} // namespace orvane::app

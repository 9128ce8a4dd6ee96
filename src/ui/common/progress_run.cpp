#include "ui/common/progress_run.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace orvane::ui {

namespace {

// How often the dialog looks at the work: often enough to read as moving,
// rarely enough to cost the work nothing.
constexpr int POLL_MS = 30;
// How long the work may take before the dialog shows.
constexpr int SHOW_AFTER_MS = 150;

// The dialog stays until the work ends: Esc and the window's close button
// ask the work to stop where it may, and do nothing where it may not.
class WorkProgressDialog : public QDialog {
  public:
    WorkProgressDialog(QWidget* parent, const ProgressTask& task, Progress& progress)
        : QDialog(parent), progress_(progress), task_(task)
    {
        setObjectName(QStringLiteral("work_progress"));
        setWindowTitle(task.title);
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(task.label, this);
        layout->addWidget(label_);
        bar_ = new QProgressBar(this);
        bar_->setMinimumWidth(360);
        bar_->setRange(0, 0);
        layout->addWidget(bar_);
        if (task.cancellable) {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            cancel_ = new QPushButton(QStringLiteral("취소"), this);
            row->addWidget(cancel_);
            layout->addLayout(row);
            connect(cancel_, &QPushButton::clicked, this, [this] { ask_to_stop(); });
        }
    }

    // Shows the step running, the count once the work knows its total, and
    // that the work can no longer stop once it is finishing.
    void follow()
    {
        if (progress_.finishing()) {
            show_finishing();
        } else if (!progress_.cancelled()) {
            label_->setText(step_label());
        }
        const std::size_t total = progress_.total();
        if (total == 0) {
            return;
        }
        const int shown_total = static_cast<int>(std::min<std::size_t>(total, INT_MAX));
        bar_->setRange(0, shown_total);
        bar_->setValue(static_cast<int>(std::min<std::size_t>(progress_.done(), total)));
        bar_->setFormat(QStringLiteral("%1 / %2").arg(bar_->value()).arg(shown_total));
    }

    void reject() override
    {
        if (cancel_ != nullptr) {
            ask_to_stop();
        }
    }

  protected:
    void closeEvent(QCloseEvent* event) override
    {
        reject();
        event->ignore();
    }

  private:
    void ask_to_stop()
    {
        progress_.cancel();
        if (progress_.finishing()) {
            show_finishing();
            return;
        }
        cancel_->setEnabled(false);
        label_->setText(QStringLiteral("멈추는 중입니다. 진행 중인 단계가 끝나면 멈춥니다."));
    }

    QString step_label() const
    {
        const std::size_t step = progress_.step();
        return step < task_.steps.size() ? task_.steps[step] : task_.label;
    }

    // Past the point where it may stop, the work goes on to its end.
    void show_finishing()
    {
        if (cancel_ != nullptr) {
            cancel_->setEnabled(false);
        }
        label_->setText(step_label() + QStringLiteral("\n마무리하는 중이라 이제는 멈출 수 없습니다."));
    }

    Progress& progress_;
    const ProgressTask& task_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace

void show_progress_until(QWidget* parent, const ProgressTask& task, Progress& progress,
                         const FinishedWithin& finished_within)
{
    // A dialog that flashes up for a moment only startles; a window that
    // stops for that moment goes unnoticed.
    if (finished_within(std::chrono::milliseconds(SHOW_AFTER_MS))) {
        return;
    }
    // The dialog takes the activation from the window; the window gets it
    // back before the page goes on, so that the field a failure is about
    // can take the focus.
    const QPointer<QWidget> active = QApplication::activeWindow();
    {
        WorkProgressDialog dialog(parent, task, progress);
        dialog.show();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            dialog.follow();
            if (finished_within(std::chrono::milliseconds(0))) {
                loop.quit();
            }
        });
        poll.start(POLL_MS);
        loop.exec();
    }
    if (active != nullptr && !active->isActiveWindow()) {
        active->activateWindow();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace orvane::ui

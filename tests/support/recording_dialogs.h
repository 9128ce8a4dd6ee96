/*
 * Plays the user in page tests: a test queues answers, runs the page and then inspects what was
 * asked. A dialog call records itself first and then takes the front of its queue. The open, save
 * and folder dialogs share path_answers, so those answers must be queued in the order the dialogs
 * appear. An empty queue declines, and warn and critical need no answer.
 */
#pragma once

#include "ui/common/dialogs.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <optional>
#include <vector>

namespace orvane::ui::testing {

// Answers dialogs from a script and records what was asked, so tests can
// play the user.
class RecordingDialogs : public Dialogs {
  public:
    struct Asked {
        QString kind; // "confirm", "text", "open", "save", "folder", "warn", "critical"
        QString title;
        // The message, the label of a text prompt or the suggested name of a save; empty for
        // "open" and "folder".
        QString text;
        bool parent_visible = false;
    };

    std::deque<bool> confirm_answers;
    std::deque<std::optional<QString>> text_answers; // an empty queue answers "cancel"
    std::deque<std::optional<QString>> path_answers;
    std::vector<Asked> asked;

    bool confirm(QWidget* parent, const QString& title, const QString& text, ConfirmTone) override
    {
        record(QStringLiteral("confirm"), parent, title, text);
        return take(confirm_answers).value_or(false);
    }
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label, TextEcho) override
    {
        record(QStringLiteral("text"), parent, title, label);
        // take gives an optional inside an optional: the outer one is empty when nothing was
        // queued, the inner one when the test scripted a cancel. Both reach the caller as nullopt.
        return take(text_answers).value_or(std::nullopt);
    }
    std::optional<QString> open_file(QWidget* parent, const QString& title, const QString&, const QString&) override
    {
        record(QStringLiteral("open"), parent, title, {});
        return take(path_answers).value_or(std::nullopt);
    }
    std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& suggested,
                                     const QString&) override
    {
        record(QStringLiteral("save"), parent, title, suggested);
        return take(path_answers).value_or(std::nullopt);
    }
    std::optional<QString> choose_folder(QWidget* parent, const QString& title, const QString&) override
    {
        record(QStringLiteral("folder"), parent, title, {});
        return take(path_answers).value_or(std::nullopt);
    }
    void warn(QWidget* parent, const QString& title, const QString& text) override
    {
        record(QStringLiteral("warn"), parent, title, text);
    }
    void critical(QWidget* parent, const QString& title, const QString& text) override
    {
        record(QStringLiteral("critical"), parent, title, text);
    }

  private:
    template <typename T> static std::optional<T> take(std::deque<T>& answers)
    {
        if (answers.empty()) {
            return std::nullopt;
        }
        // Copied before the pop, which destroys the front element.
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void record(const QString& kind, QWidget* parent, const QString& title, const QString& text)
    {
        // Visibility is read at the moment of the call, since the parent may be hidden later; a
        // null parent counts as not visible.
        asked.push_back({kind, title, text, parent != nullptr && parent->isVisible()});
    }
};

} // namespace orvane::ui::testing

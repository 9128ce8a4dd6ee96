#pragma once

// Everything that asks the user (Yes/No boxes, text prompts, file and folder
// choosers, message boxes) behind one small interface, so that tests answer
// in place of the user and production shows the real Qt dialogs.

#include <QString>

#include <optional>

class QWidget;

namespace orvane::ui {

enum class ConfirmTone { question, warning };
enum class TextEcho { normal, password };

// Every dialog that asks the user something goes through this interface so
// that tests can answer in place of the user. Production uses QtDialogs.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A Yes/No box whose default is No; true only when the answer is Yes.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text,
                         ConfirmTone tone = ConfirmTone::question) = 0;
    // A one-line text prompt; nullopt when cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            TextEcho echo = TextEcho::normal) = 0;
    // File and folder choosers; nullopt when cancelled.
    virtual std::optional<QString> open_file(QWidget* parent, const QString& title, const QString& directory,
                                             const QString& filter) = 0;
    virtual std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& suggested_path,
                                             const QString& filter) = 0;
    virtual std::optional<QString> choose_folder(QWidget* parent, const QString& title, const QString& directory) = 0;

    virtual void warn(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real Qt dialogs.
class QtDialogs : public Dialogs {
  public:
    bool confirm(QWidget* parent, const QString& title, const QString& text, ConfirmTone tone) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    TextEcho echo) override;
    std::optional<QString> open_file(QWidget* parent, const QString& title, const QString& directory,
                                     const QString& filter) override;
    std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& suggested_path,
                                     const QString& filter) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title, const QString& directory) override;
    void warn(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace orvane::ui

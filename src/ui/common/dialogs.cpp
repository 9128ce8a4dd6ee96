/*
 * Answers each request with one of Qt's static modal dialogs, which blocks the caller until the
 * user closes it, and turns the outcome into a bool or an optional so that callers never interpret
 * Qt's own return values.
 */
#include "ui/common/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace orvane::ui {

namespace {

// Qt's file choosers report a cancel as an empty path, so emptiness alone decides between nullopt
// and a choice.
std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text, ConfirmTone tone)
{
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    const auto answer = tone == ConfirmTone::warning
                            ? QMessageBox::warning(parent, title, text, buttons, QMessageBox::No)
                            : QMessageBox::question(parent, title, text, buttons, QMessageBox::No);
    // Comparing with Yes makes a box dismissed by Escape count as a refusal.
    return answer == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(QWidget* parent, const QString& title, const QString& label, TextEcho echo)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, title, label,
                                               echo == TextEcho::password ? QLineEdit::Password : QLineEdit::Normal,
                                               QString(), &accepted);
    // The flag, not the text, tells a cancel apart: OK on an empty field returns an engaged
    // optional holding "", so callers must check for blank input themselves.
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& title, const QString& directory,
                                            const QString& filter)
{
    return chosen(QFileDialog::getOpenFileName(parent, title, directory, filter));
}

std::optional<QString> QtDialogs::save_file(QWidget* parent, const QString& title, const QString& suggested_path,
                                            const QString& filter)
{
    // The returned path may name a file that does not exist yet; nothing is created here.
    return chosen(QFileDialog::getSaveFileName(parent, title, suggested_path, filter));
}

std::optional<QString> QtDialogs::choose_folder(QWidget* parent, const QString& title, const QString& directory)
{
    return chosen(QFileDialog::getExistingDirectory(parent, title, directory));
}

void QtDialogs::warn(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

} // namespace orvane::ui

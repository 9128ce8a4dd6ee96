#include "ui/common/spreadsheet_paste.h"

#include "workflows/clipboard_paste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSpinBox>

namespace orvane::ui {

namespace {

QString clipboard_text()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? clipboard->text() : QString();
}

} // namespace

SpreadsheetPasteFilter::SpreadsheetPasteFilter(std::function<void()> paste_rows, QObject* parent)
    : QObject(parent), paste_rows_(std::move(paste_rows))
{
}

void SpreadsheetPasteFilter::watch(QWidget* editor)
{
    editor->installEventFilter(this);
}

bool SpreadsheetPasteFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Paste)) {
        return false;
    }
    const QString text = clipboard_text();
    if (workflows::holds_pasted_rows(text.toStdString())) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed here so that the key press itself arrives below, in one
            // place, whatever shortcuts the window holds.
            key->accept();
        } else {
            paste_rows_();
        }
        return true;
    }
    // A lone dash is how accounting formats show a zero; a money editor
    // would refuse it as text.
    auto* money = qobject_cast<QSpinBox*>(watched);
    if (money != nullptr && event->type() == QEvent::KeyPress && text.trimmed() == QLatin1String("-")) {
        money->setValue(0);
        money->selectAll();
        return true;
    }
    return false;
}

} // namespace orvane::ui

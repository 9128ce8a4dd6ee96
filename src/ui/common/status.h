#pragma once

// A page's status line and its four kinds (neutral, success, warning,
// error), and re-styling a widget whose look follows its object name.

#include <QLabel>
#include <QString>

namespace orvane::ui {

enum class StatusKind { neutral, success, warning, error };

// A page's status line: "준비됨", neutral, word-wrapped.
QLabel* status_label(QWidget* parent = nullptr);

// Shows `message` in the style of `kind`. The label is re-polished so the
// object-name rule of the new kind applies at once.
void set_status(QLabel* label, const QString& message, StatusKind kind = StatusKind::neutral);

// Sets an object name and re-polishes, for labels whose look follows it.
void restyle(QWidget* widget, const QString& object_name);

} // namespace orvane::ui

#pragma once

// Small pieces the register pages build their sections from.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvane::ui {

inline QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string trimmed_text(const QLineEdit* editor);

// A path typed or chosen in the window, read as UTF-8 on every platform.
std::filesystem::path path_from_text(const QString& text);
QString text_from_path(const std::filesystem::path& path);

// A word-wrapped paragraph ("bodyText").
QLabel* body_text(const QString& text);
// A word-wrapped caption hint ("sectionHint").
QLabel* section_hint(const QString& text);
QPushButton* danger_button(const QString& text);

// Text in `colour` over no background of its own; used where a hint or a
// cell shows state by colour.
void set_text_colour(QWidget* widget, const QColor& colour);
void set_text_colour(QWidget* widget, const char* colour);

// An amount that is about to go into a money editor. The editors stop at
// 2,000,000,000 won and would silently cut anything larger, so a larger
// amount is refused as "invalid_amount" instead.
int amount_for_editor(std::int64_t amount);

}  // namespace orvane::ui

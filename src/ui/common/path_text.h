#pragma once

// Paths as the window shows and takes them. QString is UTF-16, which is the
// native path encoding on Windows, so nothing passes through a narrow code page.

#include <QString>

#include <filesystem>

namespace orvane::ui {

std::filesystem::path path_from_text(const QString& text);
QString text_from_path(const std::filesystem::path& path);

} // namespace orvane::ui

#pragma once

// How the pages offer registered instructors in combo boxes: "<성명> · <강좌>"
// with the instructor id as item data.

#include "storage/models.h"

#include <QComboBox>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace orvane::ui {

QString instructor_display_name(const domain::InstructorRecord& instructor);

// Refills `box` with one entry per instructor, in the order given, with its
// signals blocked. The entry of `keep` is selected when it is listed; without
// it the box is left with no current entry.
void fill_instructor_combo(QComboBox* box, std::span<const domain::InstructorRecord> instructors,
                           std::optional<std::int64_t> keep);

// The id of the chosen entry; absent when nothing is chosen or the entry
// carries no id (such as "연결하지 않음").
std::optional<std::int64_t> chosen_instructor_id(const QComboBox* box);

// Selects the entry carrying `instructor_id`; false when none does.
bool select_instructor(QComboBox* box, std::int64_t instructor_id);

} // namespace orvane::ui

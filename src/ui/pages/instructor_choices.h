#pragma once

// How the pages offer registered instructors in combo boxes: "<성명> · <강좌>"
// with the instructor id as item data.

#include "storage/models.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::ui {

QString instructor_display_name(const domain::InstructorRecord& instructor);
QString instructor_display_name(const QString& name, const QString& course);

// The registered instructors as combo-box entries, shared by every box of a
// page that offers them: a hundred input rows hold one list, not a hundred.
class InstructorChoiceModel : public QAbstractListModel {
  public:
    // An instructor id with its "<성명> · <강좌>".
    using Entry = std::pair<std::int64_t, QString>;

    using QAbstractListModel::QAbstractListModel;

    // Replaces the entries; every box showing them loses its choice, so the
    // caller chooses again.
    void set_instructors(std::span<const domain::InstructorRecord> instructors);
    void set_entries(std::vector<Entry> entries);

    // The entry of `instructor_id`, or -1 when it is not listed.
    int row_of(std::int64_t instructor_id) const;
    // "<성명> · <강좌>" of an entry.
    const QString& text(int row) const { return entries_[static_cast<std::size_t>(row)].second; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::int64_t, int> rows_;
};

// The id of the chosen entry; absent when nothing is chosen or the entry
// carries no id (such as "연결하지 않음").
std::optional<std::int64_t> chosen_instructor_id(const QComboBox* box);

// Selects the entry carrying `instructor_id`; false when none does.
bool select_instructor(QComboBox* box, std::int64_t instructor_id);

} // namespace orvane::ui

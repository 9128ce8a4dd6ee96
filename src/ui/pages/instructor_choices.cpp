/*
 * Builds the "name · course" text and offers instructors to combo boxes as a list model. Entries
 * pass from records through set_instructors to set_entries, which also rebuilds the id-to-row
 * index behind row_of. Boxes see the text under the display and edit roles and the id under
 * Qt::UserRole, and the two free functions at the end read and set a box's choice through that id.
 */
#include "ui/pages/instructor_choices.h"

#include <QVariant>

namespace orvane::ui {

QString instructor_display_name(const domain::InstructorRecord& instructor)
{
    return instructor_display_name(QString::fromStdString(instructor.name), QString::fromStdString(instructor.course));
}

QString instructor_display_name(const QString& name, const QString& course)
{
    return name + QStringLiteral(" · ") + course;
}

void InstructorChoiceModel::set_instructors(std::span<const domain::InstructorRecord> instructors)
{
    std::vector<Entry> entries;
    entries.reserve(instructors.size());
    for (const domain::InstructorRecord& instructor : instructors) {
        entries.emplace_back(instructor.id, instructor_display_name(instructor));
    }
    set_entries(std::move(entries));
}

void InstructorChoiceModel::set_entries(std::vector<Entry> entries)
{
    // The entries and the index change together between the two reset calls, so views do not read
    // one without the other.
    beginResetModel();
    entries_ = std::move(entries);
    rows_.clear();
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        // emplace keeps the row already present, so an id listed at rows 2 and 5 is found at row
        // 2.
        rows_.emplace(entries_[row].first, static_cast<int>(row));
    }
    endResetModel();
}

int InstructorChoiceModel::row_of(std::int64_t instructor_id) const
{
    const auto found = rows_.find(instructor_id);
    return found != rows_.end() ? found->second : -1;
}

int InstructorChoiceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant InstructorChoiceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const auto& [id, text] = entries_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return text;
    }
    if (role == Qt::UserRole) {
        return QVariant::fromValue<qlonglong>(id);
    }
    return {};
}

std::optional<std::int64_t> chosen_instructor_id(const QComboBox* box)
{
    const QVariant data = box->currentData();
    if (box->currentIndex() < 0 || !data.isValid()) {
        return std::nullopt;
    }
    return data.toLongLong();
}

bool select_instructor(QComboBox* box, std::int64_t instructor_id)
{
    // findData searches Qt::UserRole by default, the role data() answers with the id.
    const int index = box->findData(QVariant::fromValue<qlonglong>(instructor_id));
    if (index < 0) {
        return false;
    }
    box->setCurrentIndex(index);
    return true;
}

} // namespace orvane::ui

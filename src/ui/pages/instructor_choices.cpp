#include "ui/pages/instructor_choices.h"

#include <QSignalBlocker>
#include <QVariant>

#include <memory>

namespace orvane::ui {

QString instructor_display_name(const domain::InstructorRecord& instructor)
{
    return QString::fromStdString(instructor.name) + QStringLiteral(" · ") + QString::fromStdString(instructor.course);
}

void fill_instructor_combo(QComboBox* box, std::span<const domain::InstructorRecord> instructors,
                           std::optional<std::int64_t> keep)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const domain::InstructorRecord& instructor : instructors) {
        box->addItem(instructor_display_name(instructor), QVariant::fromValue<qlonglong>(instructor.id));
    }
    box->setCurrentIndex(-1);
    if (keep) {
        select_instructor(box, *keep);
    }
}

void InstructorChoiceModel::set_instructors(std::span<const domain::InstructorRecord> instructors)
{
    beginResetModel();
    entries_.clear();
    entries_.reserve(instructors.size());
    for (const domain::InstructorRecord& instructor : instructors) {
        entries_.emplace_back(instructor.id, instructor_display_name(instructor));
    }
    endResetModel();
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

void offer_instructors(QComboBox* box, InstructorChoiceModel* choices, std::optional<std::int64_t> keep)
{
    const QSignalBlocker blocker(box);
    if (box->model() != choices) {
        box->setModel(choices);
    }
    box->setCurrentIndex(-1);
    if (keep) {
        select_instructor(box, *keep);
    }
}

void refill_instructor_choices(InstructorChoiceModel* choices, std::span<const domain::InstructorRecord> instructors,
                               std::span<QComboBox* const> boxes)
{
    std::vector<std::optional<std::int64_t>> kept;
    kept.reserve(boxes.size());
    for (const QComboBox* box : boxes) {
        kept.push_back(chosen_instructor_id(box));
    }
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    quiet.reserve(boxes.size());
    for (QComboBox* box : boxes) {
        quiet.push_back(std::make_unique<QSignalBlocker>(box));
    }
    choices->set_instructors(instructors);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        offer_instructors(boxes[i], choices, kept[i]);
    }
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
    const int index = box->findData(QVariant::fromValue<qlonglong>(instructor_id));
    if (index < 0) {
        return false;
    }
    box->setCurrentIndex(index);
    return true;
}

} // namespace orvane::ui

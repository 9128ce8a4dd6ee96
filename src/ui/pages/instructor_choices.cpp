#include "ui/pages/instructor_choices.h"

#include <QSignalBlocker>
#include <QVariant>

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

/*
 * Turns instructor listings into rows whose protected fields are read on demand, and offers the
 * same rows to combo boxes. ListedInstructor unprotects a field at its first use and keeps the
 * text; ListedInstructorChoices stores no rows of its own and asks the source model each time.
 */
#include "ui/pages/instructor_list_rows.h"

#include "ui/pages/instructor_choices.h"

#include <utility>

namespace orvane::ui {

ListedInstructor::ListedInstructor(storage::InstructorListing listing, const storage::DataProtector& protector)
    : listing_(std::move(listing)), protector_(&protector)
{
}

const QString& ListedInstructor::field(Field field) const
{
    // Indexed by Field, so its order must match the enum's: NAME is 0 and takes name_ciphertext.
    static constexpr std::array<Bytes storage::InstructorListing::*, FIELD_COUNT> CIPHERTEXTS = {
        &storage::InstructorListing::name_ciphertext,
        &storage::InstructorListing::birth_date_ciphertext,
        &storage::InstructorListing::employment_worker_ledger_no_ciphertext,
        &storage::InstructorListing::industrial_worker_ledger_no_ciphertext,
    };
    std::optional<QString>& cached = fields_[static_cast<std::size_t>(field)];
    // An unset optional means not tried yet. A failure stores an empty string, so a damaged field
    // is not tried again at each repaint.
    if (!cached) {
        try {
            cached = QString::fromStdString(
                storage::listed_field(*protector_, listing_, CIPHERTEXTS[static_cast<std::size_t>(field)]));
        } catch (const std::exception&) {
            cached = QString();
        }
    }
    return *cached;
}

void check_listing_key(const storage::DataProtector& protector, const std::vector<storage::InstructorListing>& listings)
{
    if (!listings.empty()) {
        // The name itself is dropped; the call matters for the exception it lets through.
        storage::listed_name(protector, listings.front());
    }
}

ListedInstructorChoices::ListedInstructorChoices(const RecordTableModel<ListedInstructor>* source, QObject* parent)
    : QAbstractListModel(parent), source_(source)
{
    // Both halves of a reset are passed on, as the row count read from the source changes between
    // them.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

int ListedInstructorChoices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->rowCount();
}

QVariant ListedInstructorChoices::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const ListedInstructor& instructor = source_->record(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return instructor_display_name(instructor.name(), QString::fromStdString(instructor.listing().course));
    }
    if (role == Qt::UserRole) {
        return QVariant::fromValue<qlonglong>(instructor.id());
    }
    return {};
}

} // namespace orvane::ui

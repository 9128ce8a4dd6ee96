#pragma once

// The instructor page's rows: each instructor's clear columns read once, and
// the protected fields the list shows unprotected the first time a row is
// drawn or searched, then kept. A register of thousands costs what is on
// screen, not five unprotections per instructor.

#include "storage/crypto.h"
#include "storage/instructor_listing.h"
#include "ui/common/record_table_model.h"

#include <QAbstractListModel>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace orvane::ui {

class ListedInstructor {
  public:
    ListedInstructor(storage::InstructorListing listing, const storage::DataProtector& protector);

    const storage::InstructorListing& listing() const { return listing_; }
    std::int64_t id() const { return listing_.id; }

    // Each is empty when its field cannot be unprotected (a damaged row):
    // a cell being drawn has no way to fail. Whoever reads the register
    // checks the key once instead (check_listing_key).
    const QString& name() const { return field(NAME); }
    const QString& birth_date() const { return field(BIRTH_DATE); }
    const QString& employment_worker_ledger_no() const { return field(EMPLOYMENT_LEDGER_NO); }
    const QString& industrial_worker_ledger_no() const { return field(INDUSTRIAL_LEDGER_NO); }

  private:
    enum Field { NAME, BIRTH_DATE, EMPLOYMENT_LEDGER_NO, INDUSTRIAL_LEDGER_NO, FIELD_COUNT };
    const QString& field(Field field) const;

    storage::InstructorListing listing_;
    const storage::DataProtector* protector_;
    mutable std::array<std::optional<QString>, FIELD_COUNT> fields_;
};

// Fails with the protector's code when the first instructor's name cannot be
// unprotected, as a register read under a missing or another user's key does.
void check_listing_key(const storage::DataProtector& protector,
                       const std::vector<storage::InstructorListing>& listings);

// The instructors of a list model as combo-box entries ("성명 · 강좌", the id
// under Qt::UserRole), following the model's resets. A name is unprotected
// only when its entry is shown, so finding an entry by id costs nothing.
class ListedInstructorChoices : public QAbstractListModel {
  public:
    explicit ListedInstructorChoices(const RecordTableModel<ListedInstructor>* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    const RecordTableModel<ListedInstructor>* source_;
};

} // namespace orvane::ui

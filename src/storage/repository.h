#pragma once

// InsuranceRepository: the one object through which the program reads and
// writes its database. It keeps no connection: every operation opens its
// own and closes it before returning, so the file can be replaced between
// two operations (restore). Each write is one BEGIN IMMEDIATE transaction
// holding its checks, its rows and its audit event.
//
// The stores are split by file behind this one class: repository.cpp holds
// the core below; each register store adds its own file.

#include "common/clock.h"
#include "common/dates.h"
#include "common/hex.h"
#include "domain/calculation.h"
#include "domain/entities.h"
#include "storage/crypto.h"
#include "storage/key_check.h"
#include "storage/models.h"
#include "storage/read_session.h"
#include "storage/restore_points.h"
#include "storage/sqlite.h"
#include "storage/write_gate.h"
#include "storage/write_session.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {

// Every stored timestamp: UTC, whole seconds, "+00:00", e.g.
// "2025-03-01T09:15:00+00:00"; `instant`'s part of a second is dropped.
std::string utc_text(std::chrono::system_clock::time_point instant);

inline constexpr int BUSY_TIMEOUT_MS = 10000;

class InsuranceRepository {
  public:
    // Stores its arguments; touches nothing on disk. `protector` must be
    // set. With `restore_points`, every operation that changes or removes
    // much at once is preceded by a restore point there.
    // `clock` is the register's one time source (the system clock unless a
    // test sets another): its today, every time it stores, and the restore
    // points' times.
    InsuranceRepository(std::filesystem::path database_path, std::shared_ptr<const DataProtector> protector,
                        std::shared_ptr<const RestorePoints> restore_points = nullptr,
                        TimeSource clock = system_time_now);

    const std::filesystem::path& database_path() const { return database_path_; }
    // The protector behind the register's key check: nothing is protected or
    // unprotected with a key that is not the register's own.
    const DataProtector& protector() const { return *protector_; }
    // The same without the check, for a register that is to replace this
    // one (a restore makes it this key's).
    const DataProtector& unchecked_protector() const { return protector_->unchecked(); }
    // Absent when the register keeps no restore points.
    const RestorePoints* restore_points() const { return restore_points_.get(); }
    // Today's local date by the repository's clock: what reminders and the
    // month boundaries of the pages go by.
    Date today() const { return local_date(clock_()); }
    // Now by the repository's clock: what a stored or shown time is taken from.
    SystemTime now() const { return clock_(); }
    // Whether writes may reach the file now; open unless the start's check of
    // the file is still running or found it damaged.
    WriteGate& write_gate() const { return *write_gate_; }

    // The restore point before an operation of `cause`, when the register
    // keeps them. A point that cannot be made is a RestorePointError, and
    // the operation must not run.
    std::optional<RestorePoint> make_restore_point(RestorePointCause cause) const;

    // ---- Connections ---------------------------------------------------

    // Creates the database folder, then creates or migrates the schema. A
    // register that holds no protected data yet lets the protector make its
    // key; one that does never gets a new key in place of a missing one. A
    // register without a key check gains one when the key proves right.
    void initialize() const;

    // A new configured connection (foreign keys on and verified, WAL,
    // synchronous FULL, 10 s busy wait) in autocommit mode. The caller owns it.
    Connection connect() const;
    // The same connection as a read session, for readers above the
    // workflows (the pages).
    ReadSession read_session() const { return ReadSession(connect()); }

    // A write session: BEGIN IMMEDIATE on a fresh connection, committed by
    // its `commit()` and rolled back on every other exit, carrying the
    // operation's time read from the clock now. Refused
    // (WriteRefusedError) while the write gate is not open.
    WriteSession write_session() const;
    // The same for an operation that read its time at its start, before
    // steps that write no row of the register (a backup, a restore).
    WriteSession write_session(SystemTime at) const;

    // PRAGMA user_version of the database.
    int schema_version() const;

    // ---- Audit, settings, backups, reset ---------------------------------

    // Writes one audit row in the session and returns its id. Codes that break the audit-code rule fail with
    // DomainError "invalid_audit_code" before anything is written.
    static std::int64_t append_audit_event(WriteSession& session, std::string_view event_type,
                                           std::string_view entity_type, std::optional<std::int64_t> entity_id,
                                           std::string_view detail_code);

    std::optional<std::string> get_setting(std::string_view key) const;
    // The same reads on a connection the caller already holds, so a page
    // that shows several of them opens the database once.
    static std::optional<std::string> get_setting(Connection& connection, std::string_view key);
    static std::optional<std::string> latest_backup_time(Connection& connection);
    // Inserts or replaces the value; no audit event.
    void set_setting(std::string_view key, std::string_view value) const;

    // `backup_id` 16 bytes, `file_fingerprint` 32 bytes; returns the new
    // backup_history id and writes "backup_created", both dated
    // `created_at`, the time the backup file carries.
    std::int64_t record_backup(std::span<const std::uint8_t> backup_id, int container_version,
                               int source_schema_version, std::span<const std::uint8_t> file_fingerprint,
                               SystemTime created_at) const;
    bool has_completed_backup() const;
    // The stored UTC time of the newest recorded backup; absent without one.
    std::optional<std::string> latest_backup_time() const;
    // Writes "backup_restored" dated `restored_at` (the restore's time, which
    // its restore point and kept copy carry) and returns its id.
    std::int64_t record_restore(SystemTime restored_at) const;
    // Writes "restore_point_returned" dated `returned_at` and returns its id.
    std::int64_t record_restore_point_return(SystemTime returned_at) const;

    // Empties every table but schema_metadata in one transaction, leaving the
    // one "app_data_reset" audit row; a restore point comes first.
    void reset_all_data() const;

    // ---- Instructor store (repository_instructors.cpp) -------------------

    // Validates the profile, converts it to the stored form and creates it.
    std::int64_t create_instructor_profile(const domain::InstructorProfile& profile) const;
    // One transaction: the row and "instructor_created" / "created".
    std::int64_t create_instructor(const InstructorCreate& value) const;
    // Skips instructors already registered (same resident digits and
    // occupation); returns the ids created, in input order.
    std::vector<std::int64_t>
    create_instructor_profiles_bulk(std::span<const domain::InstructorProfile> profiles) const;
    // Replaces every stored field; "instructor_not_found" for an unknown id.
    void update_instructor_profile(std::int64_t instructor_id, const domain::InstructorProfile& profile) const;
    // The row alone, no audit event; returns the new id.
    std::int64_t insert_instructor(WriteSession& session, const InstructorCreate& value) const;

    std::optional<domain::InstructorRecord> get_instructor(std::int64_t instructor_id) const;
    // The same on the caller's session, read or write.
    std::optional<domain::InstructorRecord> get_instructor(Connection& connection, std::int64_t instructor_id) const;
    // Ordered by id (registration order).
    std::vector<domain::InstructorRecord> list_instructors() const;
    std::vector<domain::InstructorRecord> list_instructors(Connection& connection) const;
    InstructorDeleteImpact instructor_delete_impact(std::int64_t instructor_id) const;
    static InstructorDeleteImpact instructor_delete_impact(Connection& connection, std::int64_t instructor_id);
    // Removes the instructor's ledger rows and unlinks its notice rows.
    void delete_instructor(std::int64_t instructor_id) const;
    void retire_instructor(std::int64_t instructor_id, const Date& contract_end) const;
    static bool instructor_exists(Connection& connection, std::int64_t instructor_id);
    // Every instructor's id, ascending.
    static std::vector<std::int64_t> list_instructor_ids(Connection& connection);

    // ---- Payment ledger store (repository_ledger.cpp) --------------------

    // All elements of one month; returns the new line ids in input order.
    std::vector<std::int64_t> save_monthly_payments_bulk(std::span<const domain::MonthlyPayment> payments) const;
    void delete_monthly_payment(std::int64_t payment_id) const;
    // Newest month first, then by instructor.
    std::vector<MonthlyPaymentRecord> list_all_monthly_payments() const;
    // The lines of `first` and every later month, in the same order: a page
    // shows the recent months of a long history and reads no others.
    static std::vector<MonthlyPaymentRecord> list_monthly_payments_from(Connection& connection,
                                                                        const domain::YearMonth& first);
    // The first and the last month that hold lines; absent without lines.
    static std::optional<std::pair<domain::YearMonth, domain::YearMonth>> monthly_payment_span(Connection& connection);
    // The sum of the month's lines under the highest line id; absent without lines.
    std::optional<MonthlyPaymentRecord> get_monthly_payment(std::int64_t instructor_id,
                                                            const domain::YearMonth& year_month) const;
    // Every instructor with lines in the month, ascending instructor id.
    std::vector<MonthGrossPayment> list_month_gross_payments(const domain::YearMonth& year_month) const;
    static std::vector<MonthGrossPayment> list_month_gross_payments(Connection& connection,
                                                                    const domain::YearMonth& year_month);

    std::int64_t save_manual_insurance_payment(const ManualInsurancePaymentInput& input) const;
    void delete_manual_insurance_payment(std::int64_t payment_id) const;
    // Newest month first, then newest entry first.
    std::vector<ManualInsurancePaymentRecord> list_manual_insurance_payments() const;

    // `source` "excel" or "manual"; creates or replaces one balance per
    // entry and returns the balance ids in input order.
    std::vector<std::int64_t> save_opening_balances_bulk(std::span<const OpeningBalanceEntry> values,
                                                         std::string_view source) const;
    std::int64_t save_opening_balance(std::int64_t instructor_id, const domain::YearMonth& as_of_month,
                                      std::int64_t employment_balance, std::int64_t industrial_balance,
                                      std::string_view source = "manual") const;
    void delete_opening_balance(std::int64_t instructor_id) const;
    std::optional<OpeningBalanceRecord> get_opening_balance(std::int64_t instructor_id) const;
    static std::optional<OpeningBalanceRecord> get_opening_balance(Connection& connection, std::int64_t instructor_id);
    // Ordered by instructor id.
    std::vector<OpeningBalanceRecord> list_opening_balances() const;
    static std::vector<OpeningBalanceRecord> list_opening_balances(Connection& connection);

    // A payment line, a manual entry, or a notice row of an imported batch.
    bool has_insurance_history(std::int64_t instructor_id) const;
    static bool has_insurance_history(Connection& connection, std::int64_t instructor_id);
    // Whether each of `instructor_ids` has insurance history, in input order,
    // read on one connection with one statement.
    std::vector<bool> have_insurance_history(std::span<const std::int64_t> instructor_ids) const;
    static std::vector<bool> have_insurance_history(Connection& connection,
                                                    std::span<const std::int64_t> instructor_ids);

    // Connection-level guards: "month_is_closed"; "transaction_not_after_opening_balance".
    static void ensure_month_open(Connection& connection, const domain::YearMonth& target);
    static void ensure_after_opening_balance(Connection& connection, std::int64_t instructor_id,
                                             const domain::YearMonth& target);

    // ---- Expense rates, business rule, report records (repository_rates.cpp)

    // Closes the open-ended latest period at the month before `effective_from`.
    std::int64_t add_expense_rate(const domain::ExpenseRate& rate, const domain::YearMonth& effective_from,
                                  std::string_view note = "") const;
    // The same in the caller's session.
    static std::int64_t add_expense_rate(WriteSession& session, const domain::ExpenseRate& rate,
                                         const domain::YearMonth& effective_from, std::string_view note = "");
    // Retired periods included, by start month.
    std::vector<ExpenseRateRecord> list_expense_rates() const;
    static std::vector<ExpenseRateRecord> list_expense_rates(Connection& connection);
    domain::ExpenseRatePeriod get_effective_expense_rate(const domain::YearMonth& target) const;
    static domain::ExpenseRatePeriod get_effective_expense_rate(Connection& connection,
                                                                const domain::YearMonth& target);
    domain::MonthlyReportCalculation calculate_monthly_report(std::int64_t instructor_id,
                                                              const domain::YearMonth& target) const;

    // The business-rule row, created on first use; returns its id.
    static std::int64_t ensure_business_rule_v1(WriteSession& session, const domain::YearMonth& effective_from);
    // Creates or overwrites the month's report row with its audit event;
    // returns the row id.
    static std::int64_t insert_monthly_report(WriteSession& session, const MonthlyReportInsert& report);

    // Whether the month's report was recorded.
    static bool has_monthly_report(Connection& connection, const domain::YearMonth& year_month);

    // `kind` "monthly_report", `year_month` "YYYY-MM".
    bool has_work_acknowledgement(std::string_view kind, std::string_view year_month) const;
    static bool has_work_acknowledgement(Connection& connection, std::string_view kind, std::string_view year_month);
    void acknowledge_work(std::string_view kind, std::string_view year_month) const;

  private:
    std::filesystem::path database_path_;
    std::shared_ptr<const KeyCheckedProtector> protector_;
    std::shared_ptr<const RestorePoints> restore_points_;
    TimeSource clock_;
    // Shared by copies: they write the same file.
    std::shared_ptr<WriteGate> write_gate_ = std::make_shared<WriteGate>();
};

} // namespace orvane::storage

/*
 * Creates the register's SQLite schema and brings an older database up to it, one numbered step at
 * a time. Small helpers return SQL fragments, the table builders join them into CREATE TABLE
 * texts, and each step function lists the statements that lead from one version to the next.
 * initialize_schema_to reads user_version from the database, takes the matching entry of STEPS and
 * has apply_step_if_due run it, until the target is reached. A step and its new version number are
 * committed together, so an interrupted start resumes at the first step not yet applied. Steps
 * build on what earlier ones left, so their order is fixed.
 */
#include "storage/schema.h"

#include "common/disk_error.h"
#include "storage/schema_definitions.h"
#include "storage/sqlite.h"

#include <exception>
#include <iterator>
#include <string>
#include <vector>

namespace orvane::storage {
namespace {

// Check expressions shared by many columns. Column names are constants of
// this file; no value ever enters the SQL text.

std::string year_month_check(const std::string& column)
{
    // GLOB matches the whole value and so fixes the length at seven, but its month pattern still
    // lets 00 and 13 to 19 through. The number read from position 6 refuses those: '2024-13'
    // passes the pattern, gives 13 and fails BETWEEN 1 AND 12.
    return "(" + column + " GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]' AND CAST(substr(" + column +
           ", 6, 2) AS INTEGER) BETWEEN 1 AND 12)";
}

// For a column where NULL has a meaning of its own, such as the open end of a rate's period. Any
// other value must pass the full month check, so an empty string is refused.
std::string optional_year_month_check(const std::string& column)
{
    return "(" + column + " IS NULL OR " + year_month_check(column) + ")";
}

// The GLOB comes first because date() also reads other forms, such as a date with a time. For
// '2024-13-01' date() gives NULL, and SQLite lets a CHECK pass when its result is NULL, so the IS
// NOT NULL term is needed to turn that case into a refusal. '2024-02-30' comes back as
// '2024-03-01' and fails the comparison.
std::string date_check(const std::string& column)
{
    // date() rolls 2024-02-30 over into March, so equality with the value
    // itself is what refuses impossible days.
    return "(" + column + " GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' AND date(" + column +
           ", '+0 days') IS NOT NULL AND date(" + column + ", '+0 days') = " + column + ")";
}

// The same rule as date_check with NULL allowed, used for an open contract end and, from step 7,
// for a missing qualification date.
std::string optional_date_check(const std::string& column)
{
    return "(" + column + " IS NULL OR " + date_check(column) + ")";
}

// A rate is kept as decimal text from 0 to 1, so it is stored digit for digit and not as a binary
// fraction.
std::string rate_check(const std::string& column)
{
    // Either exactly '0' or '1', or '0.' followed by digits, 20 characters at most. '0.088'
    // passes; '1.0' and '.5' fail the '0.[0-9]*' pattern, '0.5x' contains a character outside
    // digits and dot, and '0.5.1' is caught by the test for a second dot.
    return "(typeof(" + column + ") = 'text' AND (" + column + " IN ('0', '1') OR (length(" + column +
           ") BETWEEN 3 AND 20 AND " + column + " GLOB '0.[0-9]*' AND " + column + " NOT GLOB '*[^0-9.]*' AND " +
           column + " NOT LIKE '%.%.%')))";
}

// Holds for the encrypted columns. The schema can only tell that something was stored as a blob of
// at least one byte; a field without a value therefore still needs a non-empty blob.
std::string protected_check(const std::string& column)
{
    return "(typeof(" + column + ") = 'blob' AND length(" + column + ") > 0)";
}

// Codes are 1 to 64 characters, begin with a lower-case letter and go on with lower-case letters,
// digits or underscores. GLOB is case-sensitive, so 'Import' is refused, and the negated pattern
// refuses a value with even one character outside the set, such as 'a-b'.
std::string code_check(const std::string& column)
{
    return "(length(" + column + ") BETWEEN 1 AND 64 AND substr(" + column + ", 1, 1) GLOB '[a-z]' AND " + column +
           " NOT GLOB '*[^a-z0-9_]*')";
}

// `length_rule` is pasted in as the right side of a comparison, operator included: ">= 16" gives a
// minimum and "= 32" an exact length. Lengths are counted in bytes, since the value is a blob.
std::string blob_length_check(const std::string& column, const std::string& length_rule)
{
    return "(typeof(" + column + ") = 'blob' AND length(" + column + ") " + length_rule + ")";
}

// SQLite has no boolean type, so a flag is an INTEGER held to 0 or 1. NULL would pass this check,
// which is why the flag columns are also declared NOT NULL.
std::string flag_check(const std::string& column)
{
    return "(" + column + " IN (0, 1))";
}

std::string amount_check(const std::string& column)
{
    return "(" + column + " >= 0)";
}

// A complete column definition, also used for row and item counts. NOT NULL is part of it because
// `NULL >= 0` is NULL, which a CHECK accepts.
std::string amount_column(const std::string& column)
{
    return column + " INTEGER NOT NULL CHECK " + amount_check(column);
}

// For columns added to a table that may already hold rows: with neither NOT NULL nor a default,
// ALTER TABLE leaves NULL in the existing rows, which keeps "no amount given" apart from an amount
// of 0.
std::string optional_amount_column(const std::string& column)
{
    return column + " INTEGER CHECK (" + column + " IS NULL OR " + column + " >= 0)";
}

// RESTRICT keeps an instructor from being deleted while any row still refers to it. The reference
// is by table name, which step 7 relies on when it puts a new table under the same name.
const std::string INSTRUCTOR_FK = "REFERENCES instructors(id) ON DELETE RESTRICT";
const std::string BATCH_FK = "REFERENCES import_batches(id) ON DELETE RESTRICT";

// The table's shape at step 1 and after step 7. A change to either form reaches only databases
// that run its step afterwards; one already past that step needs a new step.
enum class InstructorsForm {
    first,                  // qualification date required
    nullable_qualification, // a 981 instructor has none
};

// Builds the table under the given name, so that step 7 can create the new form beside the old
// one. Dates are compared as text in the contract check, which is right because the fixed
// year-month-day form sorts in date order.
std::string instructors_table(const std::string& name, InstructorsForm form)
{
    const bool first = form == InstructorsForm::first;
    std::string sql = "CREATE TABLE " + name +
                      " ("
                      "id INTEGER PRIMARY KEY, "
                      "name_encrypted BLOB NOT NULL CHECK " +
                      protected_check("name_encrypted") +
                      ", "
                      "resident_number_encrypted BLOB NOT NULL CHECK " +
                      protected_check("resident_number_encrypted") +
                      ", "
                      "birth_date_encrypted BLOB NOT NULL CHECK " +
                      protected_check("birth_date_encrypted") +
                      ", "
                      "employment_worker_ledger_no_encrypted BLOB NOT NULL CHECK " +
                      protected_check("employment_worker_ledger_no_encrypted") +
                      ", "
                      "industrial_worker_ledger_no_encrypted BLOB NOT NULL CHECK " +
                      protected_check("industrial_worker_ledger_no_encrypted") +
                      ", "
                      "encryption_version INTEGER NOT NULL CHECK (encryption_version >= 1), "
                      "course TEXT NOT NULL CHECK (length(trim(course)) BETWEEN 1 AND 100), "
                      "occupation_code INTEGER NOT NULL CHECK (occupation_code IN (951, 981)), " +
                      (first ? "qualification_date TEXT NOT NULL CHECK " + date_check("qualification_date")
                             : "qualification_date TEXT CHECK " + optional_date_check("qualification_date")) +
                      ", "
                      "contract_start TEXT NOT NULL CHECK " +
                      date_check("contract_start") +
                      ", "
                      "contract_end TEXT CHECK " +
                      optional_date_check("contract_end") +
                      ", "
                      "employment_insured INTEGER NOT NULL CHECK " +
                      flag_check("employment_insured") +
                      ", "
                      "industrial_insured INTEGER NOT NULL CHECK " +
                      flag_check("industrial_insured") +
                      ", "
                      "status TEXT NOT NULL CHECK (status IN ('active', 'ended', 'inactive')), "
                      "created_at TEXT NOT NULL, "
                      "updated_at TEXT NOT NULL, "
                      "CHECK (contract_end IS NULL OR contract_end >= contract_start)";
    // Once the column accepts NULL, this table-level check keeps the date required for occupation
    // 951. A 981 row passes with or without a date, so step 7 can copy such rows unchanged and
    // clear their dates afterwards.
    if (!first) {
        sql += ", CHECK (occupation_code = 981 OR qualification_date IS NOT NULL)";
    }
    return sql + ") STRICT";
}

// Step 1 asks for one row per instructor and month; step 6 rebuilds the table without that rule,
// so several payments in a month can stand as separate rows. The columns are the same in both,
// which lets the rebuild copy them one to one.
std::string monthly_payments_table(const std::string& name, bool unique_month)
{
    return "CREATE TABLE " + name +
           " ("
           "id INTEGER PRIMARY KEY, "
           "instructor_id INTEGER NOT NULL " +
           INSTRUCTOR_FK +
           ", "
           "year_month TEXT NOT NULL CHECK " +
           year_month_check("year_month") + ", " + amount_column("gross_payment_amount") + ", " +
           amount_column("employment_deduction") + ", " + amount_column("industrial_deduction") +
           ", "
           "created_at TEXT NOT NULL, "
           "updated_at TEXT NOT NULL" +
           (unique_month ? ", UNIQUE (instructor_id, year_month)" : "") + ") STRICT";
}

enum class ManualPaymentsForm {
    first,           // one entry per instructor, month and insurance
    with_entry_type, // unique per entry type as well
    final_form,      // several lines allowed
};

// One builder serves steps 3, 5 and 6, so the forms differ only in what `form` switches: the
// entry_type column and the UNIQUE rule.
std::string manual_payments_table(const std::string& name, ManualPaymentsForm form)
{
    std::string sql = "CREATE TABLE " + name +
                      " ("
                      "id INTEGER PRIMARY KEY, "
                      "instructor_id INTEGER NOT NULL " +
                      INSTRUCTOR_FK +
                      ", "
                      "year_month TEXT NOT NULL CHECK " +
                      year_month_check("year_month") +
                      ", "
                      "insurance_type TEXT NOT NULL CHECK (insurance_type IN ('employment', 'industrial')), ";
    // The column has no default, so the rebuild in step 5 has to supply a value for rows that came
    // from the first form.
    if (form != ManualPaymentsForm::first) {
        sql += "entry_type TEXT NOT NULL CHECK (entry_type IN ('payment', 'personal_return')), ";
    }
    sql += amount_column("paid_amount") + ", "
                                          "created_at TEXT NOT NULL, "
                                          "updated_at TEXT NOT NULL";
    // The first form allows a single row per instructor, month and insurance. The second allows a
    // 'payment' beside a 'personal_return' but still one of each. The final form reaches neither
    // branch and gets no UNIQUE rule.
    if (form == ManualPaymentsForm::first) {
        sql += ", UNIQUE (instructor_id, year_month, insurance_type)";
    } else if (form == ManualPaymentsForm::with_entry_type) {
        sql += ", UNIQUE (instructor_id, year_month, insurance_type, entry_type)";
    }
    return sql + ") STRICT";
}

// One row per worker of an imported notice. instructor_id may be NULL, and a NULL reference is not
// checked, so a row can be stored before it is matched to an instructor.
std::string employment_notices_table()
{
    std::string sql = "CREATE TABLE employment_notices ("
                      "id INTEGER PRIMARY KEY, "
                      "import_batch_id INTEGER NOT NULL " +
                      BATCH_FK +
                      ", "
                      "instructor_id INTEGER " +
                      INSTRUCTOR_FK +
                      ", "
                      "year_month TEXT NOT NULL CHECK " +
                      year_month_check("year_month");
    // Four groups of four parts give 16 amount columns, named by joining the two, such as
    // assessed_worker_unemployment and insurance_total. The strings are therefore column names:
    // changing one changes the table that step 1 creates.
    for (const char* group : {"assessed", "reassessed", "settlement", "insurance"}) {
        const std::string prefix = group;
        // The settlement group has one more column, placed ahead of its four parts, which brings
        // the table to 17 amounts.
        if (prefix == "settlement") {
            sql += ", " + amount_column("settlement_remuneration_total");
        }
        for (const char* part :
             {"_worker_unemployment", "_employer_unemployment", "_employer_stability_training", "_total"}) {
            sql += ", " + amount_column(prefix + part);
        }
    }
    // The fingerprint lets rows be told apart by ledger number without storing the number in this
    // table. With the batch it is unique: one notice cannot list a ledger number twice, while a
    // later batch may hold it again.
    sql += ", worker_ledger_no_fingerprint BLOB NOT NULL CHECK " +
           blob_length_check("worker_ledger_no_fingerprint", ">= 16") +
           ", "
           "created_at TEXT NOT NULL, "
           "UNIQUE (import_batch_id, worker_ledger_no_fingerprint)) STRICT";
    return sql;
}

// The counterpart of employment_notices with the same batch, matching and fingerprint rules. Its
// five amounts follow no common pattern of groups and parts, so they are written out.
std::string industrial_notices_table()
{
    return "CREATE TABLE industrial_notices ("
           "id INTEGER PRIMARY KEY, "
           "import_batch_id INTEGER NOT NULL " +
           BATCH_FK +
           ", "
           "instructor_id INTEGER " +
           INSTRUCTOR_FK +
           ", "
           "year_month TEXT NOT NULL CHECK " +
           year_month_check("year_month") + ", " + amount_column("assessed_premium") + ", " +
           amount_column("reassessed_premium") + ", " + amount_column("settlement_remuneration_total") + ", " +
           amount_column("settlement_premium") + ", " + amount_column("insurance_total") +
           ", "
           "worker_ledger_no_fingerprint BLOB NOT NULL CHECK " +
           blob_length_check("worker_ledger_no_fingerprint", ">= 16") +
           ", "
           "created_at TEXT NOT NULL, "
           "UNIQUE (import_batch_id, worker_ledger_no_fingerprint)) STRICT";
}

// The period test of the overlap triggers: two periods meet when each starts
// no later than the other ends, an open end counting as 9999-12.
const std::string PERIODS_MEET = "e.retired_at IS NULL "
                                 "AND COALESCE(NEW.effective_to_month, '9999-12') >= e.effective_from_month "
                                 "AND COALESCE(e.effective_to_month, '9999-12') >= NEW.effective_from_month";

// Creates the first tables, then the indexes and triggers, which SQLite accepts only on a table
// that exists. schema_metadata has to be among them, because apply_step_if_due writes the version
// into it right after the statements of every step, this one included.
std::vector<std::string> step_1_statements()
{
    // Several rules between columns are kept here: a batch's matched and unmatched counts add up
    // to its rows, and a report's expense and report amounts to its gross. The triggers keep
    // unretired rate periods apart. A rate ending 2024-05 and one starting 2024-06 do not meet;
    // both covering 2024-05 would abort. The update trigger leaves out the row itself, which would
    // otherwise always meet its own period. A rate's value never changes by update, so a report's
    // expense_rate_id keeps pointing at the rate it used.
    return {
        "CREATE TABLE schema_metadata ("
        "key TEXT NOT NULL PRIMARY KEY, "
        "value TEXT NOT NULL) STRICT",

        instructors_table("instructors", InstructorsForm::first),

        monthly_payments_table("monthly_payments", true),

        "CREATE TABLE expense_rates ("
        "id INTEGER PRIMARY KEY, "
        "rate TEXT NOT NULL CHECK " +
            rate_check("rate") +
            ", "
            "effective_from_month TEXT NOT NULL CHECK " +
            year_month_check("effective_from_month") +
            ", "
            "effective_to_month TEXT CHECK " +
            optional_year_month_check("effective_to_month") +
            ", "
            "note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 500), "
            "created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL, "
            "retired_at TEXT, "
            "CHECK (effective_to_month IS NULL OR effective_to_month >= effective_from_month)) STRICT",

        "CREATE TABLE rule_versions ("
        "id INTEGER PRIMARY KEY, "
        "rule_type TEXT NOT NULL CHECK (length(trim(rule_type)) BETWEEN 1 AND 64), "
        "version TEXT NOT NULL CHECK (length(trim(version)) BETWEEN 1 AND 64), "
        "effective_from_month TEXT NOT NULL CHECK " +
            year_month_check("effective_from_month") +
            ", "
            "parameters_json TEXT NOT NULL CHECK (json_valid(parameters_json)), "
            "evidence_note TEXT NOT NULL DEFAULT '' CHECK (length(evidence_note) <= 1000), "
            "created_at TEXT NOT NULL, "
            "UNIQUE (rule_type, version)) STRICT",

        "CREATE TABLE import_batches ("
        "id INTEGER PRIMARY KEY, "
        "insurance_type TEXT NOT NULL CHECK (insurance_type IN ('employment', 'industrial')), "
        "year_month TEXT NOT NULL CHECK " +
            year_month_check("year_month") +
            ", "
            "file_fingerprint BLOB NOT NULL CHECK " +
            blob_length_check("file_fingerprint", ">= 16") + ", " + amount_column("row_count") + ", " +
            amount_column("matched_count") + ", " + amount_column("unmatched_count") +
            ", "
            "status TEXT NOT NULL CHECK (status IN ('previewed', 'imported', 'replaced', 'failed')), "
            "imported_at TEXT NOT NULL, "
            "replaced_batch_id INTEGER " +
            BATCH_FK +
            ", "
            "UNIQUE (insurance_type, year_month, file_fingerprint), "
            "CHECK (matched_count + unmatched_count = row_count), "
            "CHECK (replaced_batch_id IS NULL OR replaced_batch_id <> id)) STRICT",

        employment_notices_table(),

        industrial_notices_table(),

        "CREATE TABLE match_decisions ("
        "id INTEGER PRIMARY KEY, "
        "import_batch_id INTEGER NOT NULL " +
            BATCH_FK +
            ", "
            "source_row_key TEXT NOT NULL CHECK (length(source_row_key) BETWEEN 1 AND 128), "
            "instructor_id INTEGER NOT NULL " +
            INSTRUCTOR_FK +
            ", "
            "match_method TEXT NOT NULL CHECK (match_method IN ('ledger_exact', 'manual')), "
            "confirmed_by_user INTEGER NOT NULL CHECK " +
            flag_check("confirmed_by_user") +
            ", "
            "confirmed_at TEXT NOT NULL, "
            "UNIQUE (import_batch_id, source_row_key)) STRICT",

        "CREATE TABLE monthly_reports ("
        "id INTEGER PRIMARY KEY, "
        "year_month TEXT NOT NULL UNIQUE CHECK " +
            year_month_check("year_month") +
            ", "
            "generated_at TEXT NOT NULL, "
            "expense_rate_id INTEGER NOT NULL REFERENCES expense_rates(id) ON DELETE RESTRICT, "
            "applied_rate TEXT NOT NULL CHECK " +
            rate_check("applied_rate") +
            ", "
            "rounding_rule_version TEXT NOT NULL, " +
            amount_column("instructor_count") + ", " + amount_column("total_gross_amount") + ", " +
            amount_column("total_expense_amount") + ", " + amount_column("total_report_amount") +
            ", "
            "template_version INTEGER NOT NULL CHECK (template_version >= 1), "
            "output_fingerprint BLOB NOT NULL CHECK " +
            blob_length_check("output_fingerprint", ">= 16") +
            ", "
            "CHECK (total_expense_amount + total_report_amount = total_gross_amount)) STRICT",

        "CREATE TABLE monthly_closings ("
        "id INTEGER PRIMARY KEY, "
        "year_month TEXT NOT NULL UNIQUE CHECK " +
            year_month_check("year_month") +
            ", "
            "closed_at TEXT NOT NULL, "
            "report_generated INTEGER NOT NULL CHECK " +
            flag_check("report_generated") +
            ", "
            "employment_notice_imported INTEGER NOT NULL CHECK " +
            flag_check("employment_notice_imported") +
            ", "
            "industrial_notice_imported INTEGER NOT NULL CHECK " +
            flag_check("industrial_notice_imported") + ", " + amount_column("unmatched_count") + ", " +
            amount_column("unsettled_count") +
            ", "
            "backup_completed INTEGER NOT NULL CHECK " +
            flag_check("backup_completed") +
            ", "
            "override_reason TEXT CHECK (override_reason IS NULL OR length(override_reason) BETWEEN 1 AND 500)) STRICT",

        "CREATE TABLE settings ("
        "key TEXT NOT NULL PRIMARY KEY CHECK (length(key) BETWEEN 1 AND 100), "
        "value TEXT NOT NULL CHECK (length(value) <= 2000), "
        "updated_at TEXT NOT NULL) STRICT",

        "CREATE TABLE audit_events ("
        "id INTEGER PRIMARY KEY, "
        "event_type TEXT NOT NULL CHECK " +
            code_check("event_type") +
            ", "
            "entity_type TEXT NOT NULL CHECK " +
            code_check("entity_type") +
            ", "
            "entity_id INTEGER, "
            "occurred_at TEXT NOT NULL, "
            "detail_code TEXT NOT NULL CHECK " +
            code_check("detail_code") + ") STRICT",

        "CREATE INDEX idx_monthly_payments_month ON monthly_payments (year_month)",
        "CREATE INDEX idx_employment_notices_month ON employment_notices (year_month)",
        "CREATE INDEX idx_industrial_notices_month ON industrial_notices (year_month)",
        "CREATE INDEX idx_audit_events_occurred ON audit_events (occurred_at)",

        "CREATE TRIGGER expense_rates_no_overlap_insert BEFORE INSERT ON expense_rates "
        "WHEN NEW.retired_at IS NULL AND EXISTS (SELECT 1 FROM expense_rates e WHERE " +
            PERIODS_MEET +
            ") "
            "BEGIN SELECT RAISE(ABORT, 'expense_rate_period_overlap'); END",

        "CREATE TRIGGER expense_rates_no_overlap_update "
        "BEFORE UPDATE OF effective_from_month, effective_to_month, retired_at ON expense_rates "
        "WHEN NEW.retired_at IS NULL AND EXISTS (SELECT 1 FROM expense_rates e WHERE e.id <> NEW.id AND " +
            PERIODS_MEET +
            ") "
            "BEGIN SELECT RAISE(ABORT, 'expense_rate_period_overlap'); END",

        "CREATE TRIGGER expense_rates_rate_immutable BEFORE UPDATE OF rate ON expense_rates "
        "WHEN NEW.rate IS NOT OLD.rate "
        "BEGIN SELECT RAISE(ABORT, 'expense_rate_value_immutable'); END",

        "CREATE TRIGGER expense_rates_used_delete_protected BEFORE DELETE ON expense_rates "
        "WHEN EXISTS (SELECT 1 FROM monthly_reports WHERE expense_rate_id = OLD.id) "
        "BEGIN SELECT RAISE(ABORT, 'used_expense_rate_delete_forbidden'); END",

        // The identity of the file, set once with the first tables.
        "PRAGMA application_id = 1263752274",
    };
}

// Adds the record of backups made. Both the id and the file's fingerprint are unique, so neither
// one backup nor one file can be entered twice.
std::vector<std::string> step_2_statements()
{
    return {
        "CREATE TABLE backup_history ("
        "id INTEGER PRIMARY KEY, "
        "backup_id BLOB NOT NULL UNIQUE CHECK " +
            blob_length_check("backup_id", "= 16") +
            ", "
            "created_at TEXT NOT NULL, "
            "container_version INTEGER NOT NULL CHECK (container_version >= 1), "
            "source_schema_version INTEGER NOT NULL CHECK (source_schema_version >= 1), "
            "file_fingerprint BLOB NOT NULL UNIQUE CHECK " +
            blob_length_check("file_fingerprint", "= 32") + ") STRICT",
    };
}

// Adds manual payments in their first form. Steps 5 and 6 replace this table, but the step stays
// as it is, since they copy from what it created.
std::vector<std::string> step_3_statements()
{
    return {
        manual_payments_table("manual_insurance_payments", ManualPaymentsForm::first),
        "CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments (year_month)",
    };
}

// One opening balance per instructor, through UNIQUE on instructor_id. Balances may be negative,
// hence no amount check, and a row with both at 0 is refused because it would say nothing.
std::vector<std::string> step_4_statements()
{
    return {
        "CREATE TABLE opening_balances ("
        "id INTEGER PRIMARY KEY, "
        "instructor_id INTEGER NOT NULL UNIQUE " +
            INSTRUCTOR_FK +
            ", "
            "as_of_month TEXT NOT NULL CHECK " +
            year_month_check("as_of_month") +
            ", "
            "employment_balance INTEGER NOT NULL, "
            "industrial_balance INTEGER NOT NULL, "
            "source TEXT NOT NULL CHECK (source IN ('manual', 'excel')), "
            "created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL, "
            "CHECK (employment_balance <> 0 OR industrial_balance <> 0)) STRICT",
        "CREATE INDEX idx_opening_balances_month ON opening_balances (as_of_month)",
    };
}

// SQLite cannot change a UNIQUE rule in place, so manual payments are rebuilt: rename the old
// table, create the new one, copy, drop.
std::vector<std::string> step_5_statements()
{
    // Existing rows become 'payment', the value that the new entry_type column needs, and keep
    // their ids. An index follows its table through a rename and keeps its name, so the month
    // index can be created again only after the old table has been dropped and its index with it.
    return {
        "ALTER TABLE employment_notices ADD COLUMN " + optional_amount_column("adjusted_worker_paid_amount"),
        "ALTER TABLE industrial_notices ADD COLUMN " + optional_amount_column("adjusted_worker_paid_amount"),
        "ALTER TABLE manual_insurance_payments RENAME TO manual_insurance_payments_v4",
        manual_payments_table("manual_insurance_payments", ManualPaymentsForm::with_entry_type),
        "INSERT INTO manual_insurance_payments "
        "(id, instructor_id, year_month, insurance_type, entry_type, paid_amount, created_at, updated_at) "
        "SELECT id, instructor_id, year_month, insurance_type, 'payment', paid_amount, created_at, updated_at "
        "FROM manual_insurance_payments_v4",
        "DROP TABLE manual_insurance_payments_v4",
        "CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments (year_month)",
    };
}

// Rebuilds both payment tables in the way of step 5, this time to drop their UNIQUE rules.
std::vector<std::string> step_6_statements()
{
    // The indexes that SQLite kept for the old UNIQUE rules, which began with instructor_id, go
    // with the old tables; step 9 adds ordinary ones in their place. Renaming the old tables away
    // is possible here because no other table of this schema refers to them.
    return {
        "ALTER TABLE monthly_payments RENAME TO monthly_payments_v5",
        monthly_payments_table("monthly_payments", false),
        "INSERT INTO monthly_payments "
        "(id, instructor_id, year_month, gross_payment_amount, employment_deduction, industrial_deduction, "
        "created_at, updated_at) "
        "SELECT id, instructor_id, year_month, gross_payment_amount, employment_deduction, industrial_deduction, "
        "created_at, updated_at FROM monthly_payments_v5",
        "DROP TABLE monthly_payments_v5",
        "CREATE INDEX idx_monthly_payments_month ON monthly_payments (year_month)",

        "ALTER TABLE manual_insurance_payments RENAME TO manual_insurance_payments_v5",
        manual_payments_table("manual_insurance_payments", ManualPaymentsForm::final_form),
        "INSERT INTO manual_insurance_payments "
        "(id, instructor_id, year_month, insurance_type, entry_type, paid_amount, created_at, updated_at) "
        "SELECT id, instructor_id, year_month, insurance_type, entry_type, paid_amount, created_at, updated_at "
        "FROM manual_insurance_payments_v5",
        "DROP TABLE manual_insurance_payments_v5",
        "CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments (year_month)",
    };
}

// The 17 columns both forms share at step 7. Used on both sides of the copy, the list pairs every
// column with itself. A column added by a later step does not belong here, since it does not exist
// yet when this step runs.
const std::string INSTRUCTOR_COLUMNS_V7 =
    "id, name_encrypted, resident_number_encrypted, birth_date_encrypted, "
    "employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, "
    "course, occupation_code, qualification_date, contract_start, contract_end, "
    "employment_insured, industrial_insured, status, created_at, updated_at";

// Makes the qualification date optional, which SQLite can do only by a rebuild, and clears what
// occupation 981 does not carry.
std::vector<std::string> step_7_statements()
{
    // Here the new table is built under a temporary name and takes the old name last, the reverse
    // of steps 5 and 6. Renaming the old table first could make SQLite rewrite the references in
    // the ledger tables to the old table's new name. Dropping a table also deletes its rows first,
    // which the RESTRICT references would refuse, so this step runs with foreign keys off.
    return {
        instructors_table("instructors_v7", InstructorsForm::nullable_qualification),
        "INSERT INTO instructors_v7 (" + INSTRUCTOR_COLUMNS_V7 + ") SELECT " + INSTRUCTOR_COLUMNS_V7 +
            " FROM instructors",
        // Occupation 981 instructors carry neither a qualification date nor
        // either insurance.
        "UPDATE instructors_v7 SET qualification_date = NULL, employment_insured = 0, industrial_insured = 0 "
        "WHERE occupation_code = 981",
        "DROP TABLE instructors",
        "ALTER TABLE instructors_v7 RENAME TO instructors",
    };
}

// Runs after the rebuild of step 7, so that copy need not know of the new column.
std::vector<std::string> step_8_statements()
{
    // A NOT NULL column can be added to a table only with a default that is not NULL; existing
    // instructors get 0. IF NOT EXISTS lets the step pass where the table is already there and
    // leaves it as it is. The primary key allows one acknowledgement per kind and month.
    return {
        "ALTER TABLE instructors ADD COLUMN employment_loss_reported INTEGER NOT NULL DEFAULT 0 CHECK " +
            flag_check("employment_loss_reported"),
        "CREATE TABLE IF NOT EXISTS work_acknowledgements ("
        "kind TEXT NOT NULL CHECK (kind IN ('monthly_report')), "
        "year_month TEXT NOT NULL CHECK " +
            year_month_check("year_month") +
            ", "
            "acknowledged_at TEXT NOT NULL, "
            "PRIMARY KEY (kind, year_month)) STRICT",
    };
}

// One instructor's ledger is read by instructor and month (histories,
// statements, the checks before a delete); without these every such read
// walks the whole table.
std::vector<std::string> step_9_statements()
{
    // With instructor_id first, one instructor's rows lie together in month order. The older
    // indexes on year_month alone still serve reads of a whole month.
    return {
        "CREATE INDEX idx_monthly_payments_instructor ON monthly_payments (instructor_id, year_month)",
        "CREATE INDEX idx_employment_notices_instructor ON employment_notices (instructor_id, year_month)",
        "CREATE INDEX idx_industrial_notices_instructor ON industrial_notices (instructor_id, year_month)",
        "CREATE INDEX idx_manual_insurance_payments_instructor ON manual_insurance_payments (instructor_id, "
        "year_month)",
    };
}

// One entry of STEPS: the version it leads to, the statements for it and how they have to be run.
struct Step {
    int target;
    // PRAGMA text cannot take parameters, so each step spells its own.
    const char* set_user_version;
    // The rebuild of the table every ledger table references runs with
    // foreign keys off (a no-op inside a transaction, hence outside it).
    bool foreign_keys_off;
    // A function and not a finished list, so a step's SQL is built only when that step is really
    // applied.
    std::vector<std::string> (*statements)();
};

// STEPS[v] brings version v to v + 1.
const Step STEPS[] = {
    {1, "PRAGMA user_version = 1", false, step_1_statements}, {2, "PRAGMA user_version = 2", false, step_2_statements},
    {3, "PRAGMA user_version = 3", false, step_3_statements}, {4, "PRAGMA user_version = 4", false, step_4_statements},
    {5, "PRAGMA user_version = 5", false, step_5_statements}, {6, "PRAGMA user_version = 6", false, step_6_statements},
    {7, "PRAGMA user_version = 7", true, step_7_statements},  {8, "PRAGMA user_version = 8", false, step_8_statements},
    {9, "PRAGMA user_version = 9", false, step_9_statements},
};

// Applies `step` when the database is still at the version just below it,
// judged inside the step's own write transaction: another process may have
// applied it, or more, since this one last looked. Returns whether it ran.
static_assert(std::size(STEPS) == SCHEMA_VERSION);

// Returns true only after a commit by this connection. On false another connection was ahead, and
// the caller simply reads the version again. An exception leaves foreign keys as the step had set
// them, which the caller's handlers put right through restore_foreign_keys.
bool apply_step_if_due(Connection& connection, const Step& step)
{
    if (step.foreign_keys_off) {
        connection.execute("PRAGMA foreign_keys = OFF");
    }
    bool applied = false;
    {
        TransactionScope transaction(connection);
        if (read_user_version(connection) == step.target - 1) {
            for (const auto& sql : step.statements()) {
                connection.execute(sql);
            }
            // user_version is stored in the database file and takes part in the transaction, so
            // tables and version appear together or not at all. Set outside it, a stop in between
            // would make the next start run the same statements again and fail on tables that
            // exist.
            connection.execute(step.set_user_version);
            connection
                .prepare("INSERT INTO schema_metadata (key, value) VALUES ('schema_version', ?1) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                .bind(1, std::to_string(step.target))
                .run();
            transaction.commit();
            applied = true;
        }
    }
    if (step.foreign_keys_off) {
        connection.execute("PRAGMA foreign_keys = ON");
    }
    return applied;
}

bool has_foreign_key_violation(Connection& connection)
{
    return connection.prepare("PRAGMA foreign_key_check").step();
}

// After a failed step: the scope has rolled back, and the connection must
// not stay with foreign keys off whatever happens next. A failure here is
// reported through the step's own.
void restore_foreign_keys(Connection& connection) noexcept
{
    rollback_quietly(connection);
    try {
        connection.execute("PRAGMA foreign_keys = ON");
    } catch (const std::exception&) {
    }
}

// To be called from inside a catch block only, as the exception being handled is what gets nested
// into the SchemaError. The caller sees one stable code and can still reach the cause.
[[noreturn]] void fail_initialization()
{
    std::throw_with_nested(SchemaError("schema_initialization_failed"));
}

} // namespace

// A new database reports 0, which makes the first entry of STEPS the one due. The stored value is
// a signed 32-bit number, so the conversion to int loses nothing, and a negative value is
// possible.
int read_user_version(Connection& connection)
{
    auto statement = connection.prepare("PRAGMA user_version");
    statement.step();
    return static_cast<int>(statement.column_int("user_version"));
}

// With nine steps, 0 to 9 pass. A version of 10 comes from a newer release whose tables this build
// does not know, and a negative one matches no step; both are refused before anything is written.
void refuse_unsupported_version(int version)
{
    if (version < 0 || version > SCHEMA_VERSION) {
        throw SchemaError("unsupported_schema_version");
    }
}

void initialize_schema(Connection& connection)
{
    // All steps come first, so the rewriting below meets the complete schema. It is called on
    // every start, also when no step was due.
    initialize_schema_to(connection, SCHEMA_VERSION);
    // A register made by an earlier release keeps that release's text for
    // what it created; rewritten in this build's, it is compared as this
    // build's own wherever a schema is checked, backups included.
    try {
        rewrite_in_own_text(connection);
    } catch (const DatabaseError&) {
        fail_initialization();
    }
}

// Stops at `target_version`, which may be an earlier version than the newest but not a later one,
// as STEPS holds one entry for each version below SCHEMA_VERSION. A database already past the
// target is left as it is.
void initialize_schema_to(Connection& connection, int target_version)
{
    // Each pass applies the step after the version it reads, unless another
    // connection got there first; the version only grows, so this ends.
    for (;;) {
        const int version = read_user_version(connection);
        // The second condition matters for a database from a newer release: version 12 is past
        // every target, yet must go on to the refusal below and not count as finished.
        if (version >= target_version && version <= SCHEMA_VERSION) {
            return;
        }
        refuse_unsupported_version(version);
        // The index is in range here: negative versions were just refused and the version is below
        // the target. Version 4 takes STEPS[4], whose target is 5.
        const Step& step = STEPS[version];
        bool violation = false;
        try {
            // The order of the terms matters: the step runs first, and the references are checked
            // only if this connection applied it with foreign keys off. With them on, SQLite has
            // already checked each statement.
            violation =
                apply_step_if_due(connection, step) && step.foreign_keys_off && has_foreign_key_violation(connection);
        } catch (const DiskError&) {
            // A full disk is told as it is, so that the user can make room.
            restore_foreign_keys(connection);
            throw;
        } catch (const DatabaseError&) {
            // Has to come before the next call, which does not return.
            restore_foreign_keys(connection);
            fail_initialization();
        }
        if (violation) {
            // The rebuild stays committed; the next start resumes after it.
            throw SchemaError("schema_initialization_failed");
        }
    }
}

} // namespace orvane::storage

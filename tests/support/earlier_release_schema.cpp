/*
 * Returns SQL as lists of strings for the caller to run in order on one database; nothing is
 * executed here. Small helpers produce check conditions and column definitions, table builders put
 * them together, and the step functions list the statements that lead from one schema version to
 * the next. earlier_release_schema joins the steps up to the wanted version and records the
 * version after each. earlier_release_rows supplies data to insert after that schema, choosing
 * values by version because some tables change shape on the way. Later steps rely on the tables
 * and column order that earlier steps left.
 */
#include "support/earlier_release_schema.h"

namespace orvane::testing {

namespace {

// The earlier release's checks, in its own spelling.

std::string year_month(const std::string& c)
{
    // The glob alone lets months 00 and 13 to 19 through, so the two digits from position 6 are
    // also compared as a number: '2024-13' matches the pattern, but 13 is refused. The outer
    // parentheses let callers put the result straight after CHECK or join it to another condition.
    return "(" + c + " glob '[0-9][0-9][0-9][0-9]-[0-1][0-9]' and cast(substr(" + c +
           ",6,2) as integer) between 1 and 12)";
}

// A null would pass a CHECK on year_month too, since SQLite treats a null result as no violation;
// columns that must hold a month get that from NOT NULL.
std::string optional_year_month(const std::string& c)
{
    return "(" + c + " is null or " + year_month(c) + ")";
}

std::string date(const std::string& c)
{
    // The '+0 days' modifier makes SQLite normalise the day, so '2023-02-30' becomes '2023-03-02'
    // and the equality fails. A day such as 32 makes date() null; without the "is not null" test
    // the whole condition would be null, which a CHECK accepts.
    return "(" + c + " glob '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' and date(" + c +
           ",'+0 days') is not null and date(" + c + ",'+0 days')=" + c + ")";
}

std::string optional_date(const std::string& c)
{
    return "(" + c + " is null or " + date(c) + ")";
}

std::string rate(const std::string& c)
{
    // Accepts '0', '1' or a decimal fraction starting with "0.", such as '0.3'. '1.0' fails the
    // glob, '0.' is too short, and '0.3.1' has only digits and dots but is caught by the test for
    // a second dot.
    return "(typeof(" + c + ")='text' and (" + c + " in ('0','1') or (length(" + c + ") between 3 and 20 and " + c +
           " glob '0.[0-9]*' and " + c + " not glob '*[^0-9.]*' and " + c + " not like '%.%.%')))";
}

// Returns a whole column definition, as code, flag and amount do, whereas year_month, date, rate
// and blob_length return only a condition that the caller puts after CHECK. An empty blob is
// refused as well as a null.
std::string protected_blob(const std::string& c)
{
    return c + " BLOB NOT NULL CHECK(typeof(" + c + ")='blob' and length(" + c + ")>0)";
}

// The first character must be a lower-case letter and the rest may add digits and underscores, so
// 'instructor_created' passes and '1st' does not. GLOB is case-sensitive, which keeps capitals
// out.
std::string code(const std::string& c)
{
    return c + " TEXT NOT NULL CHECK(length(" + c + ") between 1 and 64 and substr(" + c + ",1,1) glob '[a-z]' and " +
           c + " not glob '*[^a-z0-9_]*')";
}

// The rule is pasted directly after length(...), so it must bring its own operator: ">=16" sets a
// minimum and "=32" an exact size in bytes.
std::string blob_length(const std::string& c, const std::string& rule)
{
    return "(typeof(" + c + ")='blob' and length(" + c + ")" + rule + ")";
}

std::string flag(const std::string& c)
{
    return c + " INTEGER NOT NULL CHECK(" + c + " in (0,1))";
}

// Zero is allowed and negatives are not, so a column that can go below zero, such as the balances
// in step_4, has to be written out without this helper.
std::string amount(const std::string& c)
{
    return c + " INTEGER NOT NULL CHECK(" + c + ">=0)";
}

// Step 1 creates this table with a required qualification date and step 7 rebuilds it with an
// optional one. Both forms must keep the same columns in the same order, because step 7 copies the
// rows with SELECT *.
std::string instructors(const std::string& name, bool nullable_qualification)
{
    // Dates are stored as year-month-day text, so the plain text comparison of contract_end with
    // contract_start is also chronological. A contract may end on the day it starts, and a null
    // end leaves it open.
    std::string sql =
        "CREATE TABLE " + name +
        "(\n"
        "  id INTEGER PRIMARY KEY,\n"
        "  " +
        protected_blob("name_encrypted") + ",\n  " + protected_blob("resident_number_encrypted") + ",\n  " +
        protected_blob("birth_date_encrypted") + ",\n  " + protected_blob("employment_worker_ledger_no_encrypted") +
        ",\n  " + protected_blob("industrial_worker_ledger_no_encrypted") +
        ",\n"
        "  encryption_version INTEGER NOT NULL CHECK(encryption_version>=1),\n"
        "  course TEXT NOT NULL CHECK(length(trim(course)) between 1 and 100),\n"
        "  occupation_code INTEGER NOT NULL CHECK(occupation_code in (951,981)),\n" +
        (nullable_qualification ? "  qualification_date TEXT CHECK" + optional_date("qualification_date")
                                : "  qualification_date TEXT NOT NULL CHECK" + date("qualification_date")) +
        ",\n  contract_start TEXT NOT NULL CHECK" + date("contract_start") + ",\n  contract_end TEXT CHECK" +
        optional_date("contract_end") + ",\n  " + flag("employment_insured") + ",\n  " + flag("industrial_insured") +
        ",\n"
        "  status TEXT NOT NULL CHECK(status in ('active','ended','inactive')),\n"
        "  created_at TEXT NOT NULL,\n"
        "  updated_at TEXT NOT NULL,\n"
        "  CHECK(contract_end is null or contract_end>=contract_start)";
    // The column itself now takes null, so this table check keeps the date required for the other
    // permitted code: a 951 row without a date is refused, a 981 row without one is accepted.
    if (nullable_qualification)
        sql += ",\n  CHECK(occupation_code==981 or qualification_date is not null)";
    return sql + "\n) STRICT";
}

// Step 1 allows one payment per instructor and month, and step 6 rebuilds the table without that
// limit. The columns are the same either way, which the SELECT * copy in step 6 and the positional
// inserts in earlier_release_rows rely on.
std::string monthly_payments(const std::string& name, bool unique_month)
{
    return "CREATE TABLE " + name +
           "(id INTEGER PRIMARY KEY,instructor_id INTEGER NOT NULL REFERENCES \"instructors\"(\"id\") ON DELETE "
           "RESTRICT,year_month TEXT NOT NULL CHECK" +
           year_month("year_month") + "," + amount("gross_payment_amount") + "," + amount("employment_deduction") +
           "," + amount("industrial_deduction") + ",created_at TEXT NOT NULL,updated_at TEXT NOT NULL" +
           (unique_month ? ",UNIQUE(instructor_id,year_month)" : "") + ") STRICT";
}

// 3: one entry per instructor, month and insurance; 5: per entry type as
// well; 6: several lines allowed.
std::string manual_payments(const std::string& name, int form)
{
    // The form number is that of the step that creates the table, and the table name is passed
    // without quotes or escaping, so it must be a plain identifier.
    std::string sql = "create table " + name +
                      " (id integer primary key, instructor_id integer not null references instructors(id) on "
                      "delete restrict, year_month text not null check " +
                      year_month("year_month") +
                      ", insurance_type text not null check (insurance_type in ('employment','industrial')), ";
    // The extra column sits before paid_amount, not at the end, so a positional insert needs eight
    // values from form 5 on and seven for form 3.
    if (form >= 5)
        sql += "entry_type text not null check (entry_type in ('payment','personal_return')), ";
    sql += "paid_amount integer not null check (paid_amount>=0), created_at text not null, updated_at text not null";
    // Form 5 lets a payment and a personal return stand side by side for the same month and
    // insurance, but refuses a second payment. Form 6 matches neither branch and so gets no unique
    // rule.
    if (form == 3)
        sql += ", unique (instructor_id, year_month, insurance_type)";
    else if (form == 5)
        sql += ", unique (instructor_id, year_month, insurance_type, entry_type)";
    return sql + ") strict";
}

// Must come last in a notice table: it ends the column list, adds the table constraint, which SQL
// wants after the columns, and closes the parenthesis opened by notices_head. The constraint lets
// a ledger fingerprint appear once per import batch, so the same one may return in another batch.
std::string notices_key()
{
    return "  worker_ledger_no_fingerprint BLOB NOT NULL CHECK" + blob_length("worker_ledger_no_fingerprint", ">=16") +
           ",\n  created_at TEXT NOT NULL,\n  UNIQUE(import_batch_id,worker_ledger_no_fingerprint)\n) STRICT";
}

// Leaves the statement open after a trailing comma, so at least one column must follow. The SQL
// comment after instructor_id runs to the end of its line; without that newline it would swallow
// the next column.
std::string notices_head(const std::string& name)
{
    return "CREATE TABLE " + name +
           "(\n  id INTEGER PRIMARY KEY,\n"
           "  import_batch_id INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE RESTRICT,\n"
           "  instructor_id INTEGER REFERENCES instructors(id) ON DELETE RESTRICT, -- null while unmatched\n"
           "  year_month TEXT NOT NULL CHECK" +
           year_month("year_month") + ",\n";
}

std::string employment_notices()
{
    std::string sql = notices_head("employment_notices");
    // Four groups times four parts give sixteen amount columns, named by joining the two, such as
    // assessed_worker_unemployment. With the extra settlement column there are seventeen.
    for (const std::string group : {"assessed", "reassessed", "settlement", "insurance"}) {
        // The remuneration total has no parts of its own, so it is added once, just ahead of the
        // four settlement columns.
        if (group == "settlement")
            sql += "  " + amount("settlement_remuneration_total") + ",\n";
        for (const std::string part :
             {"_worker_unemployment", "_employer_unemployment", "_employer_stability_training", "_total"})
            sql += "  " + amount(group + part) + ",\n";
    }
    return sql + notices_key();
}

std::string industrial_notices()
{
    std::string sql = notices_head("industrial_notices");
    // These names are written out because this insurance has a single premium per group, with no
    // split between worker and employer.
    for (const std::string column : {"assessed_premium", "reassessed_premium", "settlement_remuneration_total",
                                     "settlement_premium", "insurance_total"})
        sql += "  " + amount(column) + ",\n";
    return sql + notices_key();
}

// Two periods meet when each ends no earlier than the other begins; both end months count, and a
// missing end is read as '9999-12'. Against a rate open from 2024-01, a new period 2023-01 to
// 2023-12 fails the first comparison and is allowed, while 2024-06 to 2024-12 passes both and is
// refused. Retired rates are left out, so retiring one frees its months.
const std::string PERIODS_MEET = "e.retired_at IS NULL\n"
                                 "      AND coalesce(NEW.effective_to_month,'9999-12')>=e.effective_from_month\n"
                                 "      AND coalesce(e.effective_to_month,'9999-12')>=NEW.effective_from_month";

// Several rules here tie columns together: a batch's matched and unmatched counts must add up to
// its row count, a batch cannot replace itself, and a report's expense and report totals must add
// up to the gross total. Rows that break them are refused on insert and on update.
std::vector<std::string> step_1()
{
    // Indexes and triggers follow the tables they are attached to, since SQLite refuses to create
    // them otherwise. The update trigger for overlaps skips the row's own id, or any change to a
    // live rate's period could clash with itself. The delete trigger protects a rate used by a
    // report even on a connection where foreign key enforcement is off.
    return {
        "create table schema_metadata(key text primary key, value text not null) strict",
        instructors("instructors", false),
        monthly_payments("monthly_payments", true),
        "CREATE TABLE expense_rates(id INTEGER PRIMARY KEY,rate TEXT NOT NULL CHECK" + rate("rate") +
            ",effective_from_month TEXT NOT NULL CHECK" + year_month("effective_from_month") +
            ",effective_to_month TEXT CHECK" + optional_year_month("effective_to_month") +
            ",note TEXT NOT NULL DEFAULT '' CHECK(length(note)<=500),created_at TEXT NOT NULL,"
            "updated_at TEXT NOT NULL,retired_at TEXT,"
            "CHECK(effective_to_month is null or effective_to_month>=effective_from_month)) STRICT",
        "CREATE TABLE rule_versions(id INTEGER PRIMARY KEY,"
        "rule_type TEXT NOT NULL CHECK(length(trim(rule_type)) between 1 and 64),"
        "version TEXT NOT NULL CHECK(length(trim(version)) between 1 and 64),"
        "effective_from_month TEXT NOT NULL CHECK" +
            year_month("effective_from_month") +
            ",parameters_json TEXT NOT NULL CHECK(json_valid(parameters_json)),"
            "evidence_note TEXT NOT NULL DEFAULT '' CHECK(length(evidence_note)<=1000),"
            "created_at TEXT NOT NULL,UNIQUE(rule_type,version)) STRICT",
        "CREATE TABLE import_batches(id INTEGER PRIMARY KEY,"
        "insurance_type TEXT NOT NULL CHECK(insurance_type in ('employment','industrial')),"
        "year_month TEXT NOT NULL CHECK" +
            year_month("year_month") + ",file_fingerprint BLOB NOT NULL CHECK" +
            blob_length("file_fingerprint", ">=16") + "," + amount("row_count") + "," + amount("matched_count") + "," +
            amount("unmatched_count") +
            ",status TEXT NOT NULL CHECK(status in ('previewed','imported','replaced','failed')),"
            "imported_at TEXT NOT NULL,"
            "replaced_batch_id INTEGER REFERENCES import_batches(id) ON DELETE RESTRICT,"
            "CHECK(replaced_batch_id is null or replaced_batch_id is not id),"
            "CHECK(matched_count+unmatched_count=row_count),"
            "UNIQUE(insurance_type,year_month,file_fingerprint)) STRICT",
        employment_notices(),
        industrial_notices(),
        "CREATE TABLE match_decisions(id INTEGER PRIMARY KEY,"
        "import_batch_id INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE RESTRICT,"
        "source_row_key TEXT NOT NULL CHECK(length(source_row_key) between 1 and 128),"
        "instructor_id INTEGER NOT NULL REFERENCES instructors(id) ON DELETE RESTRICT,"
        "match_method TEXT NOT NULL CHECK(match_method in ('ledger_exact','manual')),"
        "confirmed_by_user INTEGER NOT NULL CHECK(confirmed_by_user in (0,1)),"
        "confirmed_at TEXT NOT NULL,UNIQUE(import_batch_id,source_row_key)) STRICT",
        "CREATE TABLE \"monthly_reports\"(id INTEGER PRIMARY KEY,year_month TEXT UNIQUE NOT NULL CHECK" +
            year_month("year_month") +
            ",generated_at TEXT NOT NULL,"
            "expense_rate_id INTEGER NOT NULL REFERENCES \"expense_rates\"(\"id\") ON DELETE RESTRICT,"
            "applied_rate TEXT NOT NULL CHECK" +
            rate("applied_rate") + ",rounding_rule_version TEXT NOT NULL," + amount("instructor_count") + "," +
            amount("total_gross_amount") + "," + amount("total_expense_amount") + "," + amount("total_report_amount") +
            ",template_version INTEGER NOT NULL CHECK(template_version>=1),"
            "output_fingerprint BLOB NOT NULL CHECK" +
            blob_length("output_fingerprint", ">=16") +
            ",CHECK(total_expense_amount+total_report_amount==total_gross_amount)) STRICT",
        "CREATE TABLE monthly_closings(id INTEGER PRIMARY KEY,year_month TEXT NOT NULL CHECK" +
            year_month("year_month") + " UNIQUE,closed_at TEXT NOT NULL," + flag("report_generated") + "," +
            flag("employment_notice_imported") + "," + flag("industrial_notice_imported") + "," +
            amount("unmatched_count") + "," + amount("unsettled_count") + "," + flag("backup_completed") +
            ",override_reason TEXT CHECK(override_reason is null or length(override_reason) between 1 and 500)) STRICT",
        "CREATE TABLE settings(key TEXT PRIMARY KEY CHECK(length(key) between 1 and 100),"
        "value TEXT NOT NULL CHECK(length(value)<=2000),updated_at TEXT NOT NULL) STRICT",
        "CREATE TABLE audit_events(id INTEGER PRIMARY KEY," + code("event_type") + "," + code("entity_type") +
            ",entity_id INTEGER,occurred_at TEXT NOT NULL," + code("detail_code") + ") STRICT",
        "CREATE INDEX idx_monthly_payments_month ON monthly_payments(year_month)",
        "CREATE INDEX idx_employment_notices_month ON employment_notices(year_month)",
        "CREATE INDEX idx_industrial_notices_month ON industrial_notices(year_month)",
        "CREATE INDEX idx_audit_events_occurred ON audit_events(occurred_at)",
        "CREATE TRIGGER expense_rates_no_overlap_insert\n"
        "  BEFORE INSERT ON expense_rates\n"
        "  WHEN NEW.retired_at IS NULL AND EXISTS (\n"
        "    SELECT 1 FROM expense_rates e\n"
        "    WHERE " +
            PERIODS_MEET +
            ")\n"
            "BEGIN\n"
            "  SELECT RAISE(ABORT,'expense_rate_period_overlap');\n"
            "END",
        "CREATE TRIGGER expense_rates_no_overlap_update\n"
        "  BEFORE UPDATE OF effective_from_month,effective_to_month,retired_at ON expense_rates\n"
        "  WHEN NEW.retired_at IS NULL AND EXISTS (\n"
        "    SELECT 1 FROM expense_rates e\n"
        "    WHERE e.id!=NEW.id AND " +
            PERIODS_MEET +
            ")\n"
            "BEGIN\n"
            "  SELECT RAISE(ABORT,'expense_rate_period_overlap');\n"
            "END",
        "CREATE TRIGGER expense_rates_rate_immutable\n"
        "  BEFORE UPDATE OF rate ON expense_rates\n"
        "  WHEN NEW.rate<>OLD.rate\n"
        "BEGIN\n"
        "  SELECT RAISE(ABORT,'expense_rate_value_immutable');\n"
        "END",
        "CREATE TRIGGER expense_rates_used_delete_protected\n"
        "  BEFORE DELETE ON expense_rates\n"
        "  WHEN EXISTS (SELECT 1 FROM monthly_reports WHERE expense_rate_id==OLD.id)\n"
        "BEGIN\n"
        "  SELECT RAISE(ABORT,'used_expense_rate_delete_forbidden');\n"
        "END",
        "PRAGMA application_id = 1263752274",
    };
}

// Both blobs have an exact size, 16 bytes for the id and 32 for the file fingerprint, and each is
// unique on its own, so one file cannot be recorded twice under different ids.
std::vector<std::string> step_2()
{
    return {"CREATE TABLE backup_history(id INTEGER PRIMARY KEY,backup_id BLOB NOT NULL UNIQUE CHECK" +
            blob_length("backup_id", "=16") +
            ",created_at TEXT NOT NULL,container_version INTEGER NOT NULL CHECK(container_version>=1),"
            "source_schema_version INTEGER NOT NULL CHECK(source_schema_version>=1),"
            "file_fingerprint BLOB NOT NULL UNIQUE CHECK" +
            blob_length("file_fingerprint", "=32") + ") STRICT"};
}

std::vector<std::string> step_3()
{
    return {manual_payments("manual_insurance_payments", 3),
            "CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments(year_month)"};
}

// Holds at most one row per instructor. The balances may be negative, but not both zero: -300 and
// 200 is accepted, while 0 and 0 is refused, so having no balance means having no row.
std::vector<std::string> step_4()
{
    return {"CREATE TABLE opening_balances(id INTEGER PRIMARY KEY,"
            "instructor_id INTEGER NOT NULL UNIQUE REFERENCES instructors(id) ON DELETE RESTRICT,"
            "as_of_month TEXT NOT NULL CHECK" +
                year_month("as_of_month") +
                ",employment_balance INTEGER NOT NULL,industrial_balance INTEGER NOT NULL,"
                "source TEXT NOT NULL CHECK(source in ('manual','excel')),created_at TEXT NOT NULL,"
                "updated_at TEXT NOT NULL,CHECK(employment_balance!=0 or industrial_balance!=0)) STRICT",
            "CREATE INDEX idx_opening_balances_month ON opening_balances(as_of_month)"};
}

// Includes entry_type, so it fits the table from form 5 on. Step 6 uses it for both sides of its
// copy; step 5 can use it only for the target, because its source has no such column.
const std::string MANUAL_COLUMNS = "id,instructor_id,year_month,insurance_type,entry_type,paid_amount,created_at,"
                                   "updated_at";

// The two added columns allow null, so notices already stored stay valid with no value. Being
// appended at the end, they change the column count, and inserts into the notice tables must name
// their columns from then on.
std::vector<std::string> step_5()
{
    // The old table keeps its index, name included, when it is renamed. The index can therefore be
    // created again only after the DROP has removed the old one. Rows from before entry types
    // existed are copied as 'payment'.
    return {
        "ALTER TABLE employment_notices ADD COLUMN adjusted_worker_paid_amount INTEGER "
        "CHECK(adjusted_worker_paid_amount is null or adjusted_worker_paid_amount>=0)",
        "ALTER TABLE industrial_notices ADD COLUMN adjusted_worker_paid_amount INTEGER "
        "CHECK(adjusted_worker_paid_amount is null or adjusted_worker_paid_amount>=0)",
        "ALTER TABLE manual_insurance_payments RENAME TO manual_insurance_payments_old",
        manual_payments("manual_insurance_payments", 5),
        "INSERT INTO manual_insurance_payments(" + MANUAL_COLUMNS +
            ") SELECT id,instructor_id,year_month,insurance_type,'payment',paid_amount,created_at,updated_at "
            "FROM manual_insurance_payments_old",
        "DROP TABLE manual_insurance_payments_old",
        "CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments(year_month)",
    };
}

// Rebuilds both payment tables only to lift their unique rules, so each row is copied unchanged.
// The order is the same as in step 5: rename, create, copy, drop, and then the index, whose name
// is taken until the drop.
std::vector<std::string> step_6()
{
    return {
        "ALTER TABLE monthly_payments RENAME TO monthly_payments_old",
        monthly_payments("monthly_payments", false),
        "INSERT INTO monthly_payments SELECT * FROM monthly_payments_old",
        "DROP TABLE monthly_payments_old",
        "CREATE INDEX idx_monthly_payments_month ON monthly_payments(year_month)",
        "ALTER TABLE manual_insurance_payments RENAME TO manual_insurance_payments_old",
        manual_payments("manual_insurance_payments", 6),
        "INSERT INTO manual_insurance_payments(" + MANUAL_COLUMNS + ") SELECT " + MANUAL_COLUMNS +
            " FROM manual_insurance_payments_old",
        "DROP TABLE manual_insurance_payments_old",
        "CREATE INDEX idx_manual_insurance_payments_month ON manual_insurance_payments(year_month)",
    };
}

// Builds the new table under a temporary name rather than renaming the old one first, because
// renaming instructors could make SQLite redirect the references in other tables to the renamed
// table. With foreign_keys on, dropping instructors while payments or notices refer to its rows
// fails, so a database that holds such rows needs enforcement off here.
std::vector<std::string> step_7()
{
    // The 981 rows are cleared after the copy, not before, since the old table's NOT NULL would
    // refuse a null qualification date. The rows arrive with their dates and so satisfy the new
    // check from the start.
    return {
        instructors("instructors_new", true),
        "INSERT INTO instructors_new SELECT * FROM instructors",
        "UPDATE instructors_new SET qualification_date=NULL,employment_insured=0,industrial_insured=0 "
        "WHERE occupation_code=981",
        "DROP TABLE instructors",
        "ALTER TABLE instructors_new RENAME TO instructors",
    };
}

// Adding a NOT NULL column to a table needs a default that is not null; existing instructors get
// 0. The primary key allows one acknowledgement per kind and month.
std::vector<std::string> step_8()
{
    return {
        "ALTER TABLE instructors ADD COLUMN employment_loss_reported INTEGER NOT NULL DEFAULT 0 "
        "CHECK(employment_loss_reported in (0,1))",
        "CREATE TABLE work_acknowledgements(kind TEXT NOT NULL CHECK(kind in ('monthly_report')),"
        "year_month TEXT NOT NULL CHECK" +
            year_month("year_month") + ",acknowledged_at TEXT NOT NULL,PRIMARY KEY(kind,year_month)) STRICT",
    };
}

// Naming the columns lets the same insert work for all eight versions: employment_loss_reported,
// added in step 8, is left out and takes its default. The trailing space separates the list from
// the VALUES that follows.
const std::string INSTRUCTOR_COLUMNS =
    "INSERT INTO instructors (id, name_encrypted, resident_number_encrypted, birth_date_encrypted, "
    "employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, course, "
    "occupation_code, qualification_date, contract_start, contract_end, employment_insured, industrial_insured, "
    "status, created_at, updated_at) ";

// A complete SQL blob literal of 32 hex digits, or 16 bytes: the least the fingerprint columns
// with ">=16" accept, and exactly what backup_id requires.
const std::string FINGERPRINT = "x'00112233445566778899aabbccddeeff'";

} // namespace

// The version is not checked: a value above 8 would index past the end of steps, and one below 1
// returns an empty list.
std::vector<std::string> earlier_release_schema(int version)
{
    // The position decides the version: the step that leads to version n is at index n - 1, so a
    // new step belongs at the end.
    std::vector<std::string> (*const steps[])() = {step_1, step_2, step_3, step_4, step_5, step_6, step_7, step_8};
    std::vector<std::string> statements;
    // For version 3 this yields the statements of step_1, step_2 and step_3, each group followed
    // by its own version records, so the database passes through 1 and 2 on the way.
    for (int target = 1; target <= version; ++target) {
        for (std::string& sql : steps[target - 1]())
            statements.push_back(std::move(sql));
        statements.push_back("PRAGMA user_version = " + std::to_string(target));
        // The key is the primary key, so from the second step on a plain INSERT would fail;
        // replacing leaves a single row with the latest version. The table exists by then because
        // it is the first statement of step 1.
        statements.push_back("INSERT OR REPLACE INTO schema_metadata VALUES ('schema_version', '" +
                             std::to_string(target) + "')");
    }
    return statements;
}

// Rows must be inserted in the order given where foreign keys are enforced, since parents come
// before the rows that refer to them: instructors before payments, the rate before the report, the
// batch before its notices.
std::vector<std::string> earlier_release_rows(int version)
{
    // Instructor 12 has code 981 and no qualification date from version 7 on, matching what step 7
    // leaves; earlier versions require the date. The report agrees with the payments: 1000000 +
    // 500000 is 1500000, of which 0.3 is 450000, leaving 1050000. Both notices can share a batch
    // and a fingerprint because the unique rule applies within each table.
    std::vector<std::string> rows = {
        INSTRUCTOR_COLUMNS + "VALUES (11, x'a1', x'a2', x'a3', x'a4', x'a5', 1, 'Art', 951, '2020-01-01', "
                             "'2024-03-01', '2024-12-31', 1, 1, 'active', 'c11', 'u11')",
        INSTRUCTOR_COLUMNS + (version >= 7 ? "VALUES (12, x'b1', x'b2', x'b3', x'b4', x'b5', 1, 'Music', 981, NULL, "
                                             "'2024-03-01', NULL, 0, 0, 'ended', 'c12', 'u12')"
                                           : "VALUES (12, x'b1', x'b2', x'b3', x'b4', x'b5', 1, 'Music', 981, "
                                             "'2021-05-05', '2024-03-01', NULL, 1, 1, 'ended', 'c12', 'u12')"),
        "INSERT INTO monthly_payments VALUES (21, 11, '2024-03', 1000000, 9000, 7000, 'c21', 'u21')",
        "INSERT INTO monthly_payments VALUES (22, 12, '2024-03', 500000, 0, 0, 'c22', 'u22')",
        "INSERT INTO expense_rates VALUES (31, '0.3', '2024-01', NULL, 'note', 'c31', 'u31', NULL)",
        "INSERT INTO rule_versions VALUES (35, 'rounding', 'v1', '2024-01', '{}', '', 'c35')",
        "INSERT INTO monthly_reports VALUES (41, '2024-03', 'g41', 31, '0.3', 'v1', 2, 1500000, 450000, 1050000, 1, " +
            FINGERPRINT + ")",
        "INSERT INTO monthly_closings VALUES (45, '2023-12', 'k45', 1, 1, 1, 0, 0, 1, NULL)",
        "INSERT INTO import_batches VALUES (51, 'employment', '2024-03', " + FINGERPRINT +
            ", 1, 1, 0, 'imported', 'i51', NULL)",
        "INSERT INTO employment_notices (id, import_batch_id, instructor_id, year_month, "
        "assessed_worker_unemployment, assessed_employer_unemployment, assessed_employer_stability_training, "
        "assessed_total, reassessed_worker_unemployment, reassessed_employer_unemployment, "
        "reassessed_employer_stability_training, reassessed_total, settlement_remuneration_total, "
        "settlement_worker_unemployment, settlement_employer_unemployment, settlement_employer_stability_training, "
        "settlement_total, insurance_worker_unemployment, insurance_employer_unemployment, "
        "insurance_employer_stability_training, insurance_total, worker_ledger_no_fingerprint, created_at) "
        "VALUES (61, 51, 11, '2024-03', 1, 2, 3, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 6, " +
            FINGERPRINT + ", 'c61')",
        "INSERT INTO industrial_notices (id, import_batch_id, instructor_id, year_month, assessed_premium, "
        "reassessed_premium, settlement_remuneration_total, settlement_premium, insurance_total, "
        "worker_ledger_no_fingerprint, created_at) VALUES (62, 51, NULL, '2024-03', 10, 0, 0, 0, 10, " +
            FINGERPRINT + ", 'c62')",
        "INSERT INTO match_decisions VALUES (71, 51, 'row-1', 11, 'manual', 1, 'k71')",
        "INSERT INTO settings VALUES ('organization_name', '학교', 's')",
        "INSERT INTO audit_events VALUES (81, 'instructor_created', 'instructor', 11, 'o81', 'created')",
    };
    // Sixty-four hex digits make the 32 bytes that file_fingerprint requires.
    if (version >= 2)
        rows.push_back("INSERT INTO backup_history VALUES (91, " + FINGERPRINT + ", 'c91', 1, 2, x'" +
                       std::string(64, 'e') + "')");
    if (version >= 5) {
        // Same id, amount and times as the row for versions 3 and 4, with the 'payment' type that
        // step 5 gives to such a row when it copies it.
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (101, 11, '2024-03', 'employment', 'payment', "
                       "3000, 'c101', 'u101')");
        // Shares instructor, month and insurance with row 101, so under version 5's unique rule
        // only the entry type keeps the two apart.
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (102, 11, '2024-03', 'employment', "
                       "'personal_return', 500, 'c102', 'u102')");
    } else if (version >= 3) {
        // One value fewer than above, because the table has no entry_type before version 5.
        rows.push_back("INSERT INTO manual_insurance_payments VALUES (101, 11, '2024-03', 'employment', 3000, "
                       "'c101', 'u101')");
    }
    // A negative and a positive balance together exercise the signed columns; at least one must
    // differ from zero.
    if (version >= 4)
        rows.push_back("INSERT INTO opening_balances VALUES (111, 12, '2024-01', -300, 200, 'excel', 'c111', 'u111')");
    if (version >= 8)
        rows.push_back("INSERT INTO work_acknowledgements VALUES ('monthly_report', '2024-03', 'a')");
    return rows;
}

} // namespace orvane::testing

/*
 * Supplies the backup tests with small data folders, ways to read them back for comparison, and
 * ways to damage them. A reversible protector stands in for per-user encryption: data sealed under
 * one user key cannot be opened under another. create() must come first, as it makes the folders
 * and tables; instructors added through it each bring one payment, which some kinds of damage
 * need. Content is compared either as decrypted fields, as a text dump of the database, or as the
 * bytes of a file tree.
 */
#include "backup_fixture.h"

#include "platform/files.h"
#include "storage/sqlite.h"

#include <sqlite3.h>

namespace orvane::backup::testing {

namespace {

constexpr std::uint8_t MARKER = 0xB7;

} // namespace

// The result is the marker, the user key, then each byte XORed with the key: under key 0x01, "A"
// (0x41) becomes B7 01 40. Empty text still gives the two leading bytes.
Bytes UserProtector::protect(std::string_view plaintext) const
{
    Bytes bytes{MARKER, user_key_};
    for (const char c : plaintext)
        bytes.push_back(static_cast<std::uint8_t>(c) ^ user_key_);
    return bytes;
}

std::string UserProtector::unprotect(std::span<const std::uint8_t> ciphertext, int version) const
{
    // The version is judged before the bytes, so a wrong version is reported as such even when the
    // data is damaged too.
    if (version != version_)
        throw storage::DataProtectionError("unsupported_protection_version");
    // The size test comes first and keeps the two index reads in range.
    if (ciphertext.size() < 2 || ciphertext[0] != MARKER || ciphertext[1] != user_key_)
        throw storage::DataProtectionError("protected_data_unavailable");
    std::string text;
    for (const auto byte : ciphertext.subspan(2))
        text.push_back(static_cast<char>(byte ^ user_key_));
    return text;
}

// Between them the two entries cover Hangul, quotes and a backslash, and each leaves a different
// ledger number empty, so empty fields pass through protection as well.
const std::vector<InstructorFields> SAMPLE_INSTRUCTORS = {
    {"김하늘", "900101-2345678", "1990-01-01", "", "12345678901"},
    {"Lee \"Quote\" \\ Back", "851231-1234567", "1985-12-31", "E-77", ""},
};

// Members are built in the order the class declares them, so paths_ has to stay ahead of
// repository_, which takes the database path from it.
DataFolder::DataFolder(const std::filesystem::path& base, std::shared_ptr<const storage::DataProtector> protector)
    : paths_(storage::resolve_app_data_paths(base)), repository_(paths_.database, std::move(protector))
{
}

DataFolder::DataFolder(const std::filesystem::path& base, std::uint8_t user_key, int protector_version)
    : DataFolder(base, std::make_shared<UserProtector>(user_key, protector_version))
{
}

void DataFolder::create(const std::vector<InstructorFields>& instructors, const std::string& organization)
{
    storage::ensure_directories(paths_);
    repository_.initialize();
    for (const auto& fields : instructors)
        add_instructor(fields);
    repository_.set_setting("organization_name", organization);
}

void DataFolder::add_instructor(const InstructorFields& fields) const
{
    const std::int64_t id = repository_.create_instructor({
        .name = fields.name,
        .resident_number = fields.resident_number,
        .birth_date = fields.birth_date,
        .course = "Art",
        .occupation_code = 951,
        .qualification_date = "2020-01-01",
        .contract_start = "2024-03-01",
        .employment_worker_ledger_no = fields.employment_ledger,
        .industrial_worker_ledger_no = fields.industrial_ledger,
        .employment_insured = true,
        .industrial_insured = true,
    });
    // Gives each instructor a row in monthly_payments; damage_database picks the lowest one as its
    // target.
    const domain::MonthlyPayment payment{
        .instructor_id = id,
        .year_month = domain::YearMonth(2025, 1),
        .gross_payment = domain::WonAmount(1'000'000),
        .employment_deduction = domain::WonAmount(9000),
        .industrial_deduction = domain::WonAmount(7000),
    };
    repository_.save_monthly_payments_bulk(std::span(&payment, 1));
}

// Decrypts with the repository's own protector and returns the stored version beside the fields. A
// row written under another key or version makes this throw instead of being left out.
std::vector<std::pair<InstructorFields, std::int64_t>> DataFolder::instructors() const
{
    std::vector<std::pair<InstructorFields, std::int64_t>> result;
    storage::Connection connection = repository_.connect();
    auto statement = connection.prepare("SELECT * FROM instructors ORDER BY id");
    const storage::DataProtector& protector = repository_.protector();
    while (statement.step()) {
        const auto version = statement.column_int("encryption_version");
        auto field = [&](const char* column) {
            return protector.unprotect(statement.column_blob(column), static_cast<int>(version));
        };
        result.push_back(
            {InstructorFields{field("name_encrypted"), field("resident_number_encrypted"),
                              field("birth_date_encrypted"), field("employment_worker_ledger_no_encrypted"),
                              field("industrial_worker_ledger_no_encrypted")},
             version});
    }
    return result;
}

// Renders version, tables and rows as text, so two databases with equal content compare equal even
// if their files differ. Tables go by name and rows by rowid to keep the order fixed.
std::string database_content(const std::filesystem::path& database)
{
    storage::Connection connection = storage::Connection::open(database, 1000);
    std::string content;
    auto version = connection.prepare("PRAGMA user_version");
    version.step();
    content += "user_version=" + std::to_string(version.column_int("user_version")) + "\n";
    std::vector<std::string> tables;
    auto names = connection.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (names.step())
        tables.push_back(names.column_text("name"));
    for (const std::string& table : tables) {
        // Table names come from the database's own schema, never from input.
        sqlite3_stmt* rows = nullptr;
        const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &rows, nullptr) != SQLITE_OK)
            throw std::runtime_error("content_unreadable");
        content += "[" + table + "]\n";
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                // SQLite returns a null pointer for NULL, which is given length 0. The type code
                // in front keeps it apart from empty text: NULL becomes "5:,", empty text "3:,"
                // and "Art" becomes "3:417274,".
                const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(rows, i));
                content +=
                    std::to_string(sqlite3_column_type(rows, i)) + ":" +
                    to_hex(std::span(bytes, bytes ? static_cast<std::size_t>(sqlite3_column_bytes(rows, i)) : 0)) + ",";
            }
            content += "\n";
        }
        sqlite3_finalize(rows);
    }
    return content;
}

// Keys are relative to the root, so trees in different places can be compared. A missing root
// gives an empty map, and folders without files leave no trace.
std::map<std::filesystem::path, Bytes> file_tree(const std::filesystem::path& root)
{
    std::map<std::filesystem::path, Bytes> files;
    if (!std::filesystem::exists(root))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root)] = platform::read_file(entry.path());
    }
    return files;
}

void damage_database(const std::filesystem::path& database, Damage damage)
{
    const auto reopened = [&] { return storage::Connection::open(database, 1000); };
    const char* const first_payment = "(SELECT min(id) FROM monthly_payments)";
    switch (damage) {
    case Damage::page: {
        Bytes bytes = platform::read_file(database);
        // Overwrites 104 bytes from offset 4096, leaving the database header at the front intact.
        // The file must be at least 4200 bytes long.
        std::fill(bytes.begin() + 4096, bytes.begin() + 4200, 0xEE);
        std::filesystem::remove(database);
        platform::write_new_file_synced(database, bytes);
        return;
    }
    case Damage::index_entry: {
        // The month index stops following its table while a line goes, then
        // reads as it did: its entry for the line stays behind.
        storage::Connection connection = reopened();
        // The original text is read before anything changes, and the statement ends with the
        // lambda, so it is no longer open when the connection closes.
        const std::string definition = [&] {
            auto read = connection.prepare("SELECT sql FROM sqlite_schema WHERE name = 'idx_monthly_payments_month'");
            read.step();
            return read.column_text("sql");
        }();
        const auto define = [&](storage::Connection& on, const std::string& sql) {
            // SQLite refuses a direct UPDATE of sqlite_schema without this setting.
            on.execute("PRAGMA writable_schema = ON");
            on.prepare("UPDATE sqlite_schema SET sql = ?1 WHERE name = 'idx_monthly_payments_month'")
                .bind(1, sql)
                .run();
        };
        // The added condition is true for no row, so deleting a payment leaves the index alone.
        // With two payments stored, the table ends with one row and the index with two entries.
        define(connection, definition + " WHERE 0");
        // An open connection goes on using the schema it has already parsed; only a new one
        // follows the edited definition.
        connection.close();
        connection = reopened();
        connection.execute(std::string("DELETE FROM monthly_payments WHERE id = ") + first_payment);
        define(connection, definition);
        return;
    }
    // Depends on there being no instructor 999 and on this connection not enforcing foreign keys,
    // or the insert would be refused.
    case Damage::foreign_key:
        reopened().execute("INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, "
                           "employment_deduction, industrial_deduction, created_at, updated_at) "
                           "VALUES (999, '2025-01', 1, 0, 0, 'c', 'u')");
        return;
    case Damage::check_constraint:
        reopened().execute(std::string("PRAGMA ignore_check_constraints = ON; "
                                       "UPDATE monthly_payments SET year_month = 'not a month' WHERE id = ") +
                           first_payment);
        return;
    }
}

} // namespace orvane::backup::testing

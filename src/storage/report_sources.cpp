#include "storage/report_sources.h"

#include "common/parallel.h"
#include "domain/errors.h"
#include "storage/instructor_columns.h"

#include <algorithm>
#include <span>
#include <string>

namespace orvane::storage {

namespace {

// The protected columns the report unprotects, as the column table names them.
constexpr std::string_view NAME_COLUMN = instructor_column_of(&InstructorRecord::name);
constexpr std::string_view BIRTH_DATE_COLUMN = instructor_column_of(&InstructorRecord::birth_date);
constexpr std::string_view RESIDENT_NUMBER_COLUMN = instructor_column_of(&InstructorRecord::resident_number);

// The month's lines summed per instructor beside the register columns the
// report needs, in one read; listed_id is NULL for an instructor no longer
// in the register. The rows are put in instructor order afterwards: an
// ORDER BY here would sort them a second time after the grouping's sort.
const std::string& month_sources_sql()
{
    static const std::string sql =
        "SELECT p.instructor_id, p.gross_payment, i.id AS listed_id, i.occupation_code, i.qualification_date, i." +
        std::string(NAME_COLUMN) + ", i." + std::string(BIRTH_DATE_COLUMN) + ", i." +
        std::string(RESIDENT_NUMBER_COLUMN) +
        ", i.encryption_version"
        " FROM (SELECT instructor_id, SUM(gross_payment_amount) AS gross_payment FROM monthly_payments"
        " WHERE year_month = ?1 GROUP BY instructor_id) AS p"
        " LEFT JOIN instructors AS i ON i.id = p.instructor_id";
    return sql;
}

// Where one stored field lies in the read's buffer of ciphertexts.
struct StoredField {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// A source as read, its protected fields still as stored. The ciphertexts
// of all sources share one buffer: thousands of small blobs, each of its own,
// cost more to allocate and free than to read.
struct SourceRead {
    MonthlyReportSource source;
    StoredField name;
    StoredField birth_date;
    StoredField resident_number; // empty when left out
    int encryption_version = 0;
};

} // namespace

std::vector<MonthlyReportSource> read_monthly_report_sources(Connection& connection, const DataProtector& protector,
                                                             const domain::YearMonth& target, ResidentNumbers numbers)
{
    std::vector<SourceRead> reads;
    Bytes ciphertexts;
    const auto keep = [&ciphertexts](std::span<const std::uint8_t> blob) {
        const StoredField field{ciphertexts.size(), blob.size()};
        ciphertexts.insert(ciphertexts.end(), blob.begin(), blob.end());
        return field;
    };
    auto rows = connection.prepare(month_sources_sql());
    rows.bind(1, target.text());
    while (rows.step()) {
        if (rows.is_null("listed_id"))
            throw domain::DomainError("monthly_report_instructor_missing");
        const domain::OccupationCode occupation =
            domain::occupation_code_from_int(static_cast<int>(rows.column_int("occupation_code")));
        std::optional<Date> qualification_date;
        if (occupation == domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR) {
            if (const std::optional<std::string> text = rows.column_optional_text("qualification_date"))
                qualification_date = parse_date(*text);
        }
        reads.push_back({
            .source =
                {
                    .occupation_code = occupation,
                    .qualification_date = qualification_date,
                    .gross_payment = domain::WonAmount(rows.column_int("gross_payment")),
                    .instructor_id = rows.column_int("instructor_id"),
                },
            .name = keep(rows.column_blob_view(NAME_COLUMN)),
            .birth_date = keep(rows.column_blob_view(BIRTH_DATE_COLUMN)),
            .resident_number = numbers == ResidentNumbers::included
                                   ? keep(rows.column_blob_view(RESIDENT_NUMBER_COLUMN))
                                   : StoredField{},
            .encryption_version = static_cast<int>(rows.column_int("encryption_version")),
        });
    }
    std::ranges::sort(reads, {}, [](const SourceRead& read) { return *read.source.instructor_id; });

    // Unprotecting is the bulk of the read, one field at a time: it runs on
    // a few threads, each source filled by one of them.
    const auto unprotect = [&](const StoredField& field, int version) {
        return protector.unprotect(std::span(ciphertexts).subspan(field.offset, field.size), version);
    };
    for_each_index(reads.size(), [&](std::size_t i) {
        SourceRead& read = reads[i];
        read.source.name = unprotect(read.name, read.encryption_version);
        read.source.birth_date = parse_date(unprotect(read.birth_date, read.encryption_version));
        if (numbers == ResidentNumbers::included)
            read.source.resident_number = unprotect(read.resident_number, read.encryption_version);
    });
    std::vector<MonthlyReportSource> sources;
    sources.reserve(reads.size());
    for (SourceRead& read : reads)
        sources.push_back(std::move(read.source));
    return sources;
}

} // namespace orvane::storage

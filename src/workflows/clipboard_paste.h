#pragma once

// Payment rows pasted from a spreadsheet (tab-separated) or typed as
// comma-separated lines, and the registered instructor each row belongs to.
// Nothing here stores anything: the payment page decides what to save.

#include "storage/models.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::workflows {

inline constexpr std::size_t PASTED_PAYMENT_ROW_LIMIT = 500;

struct PastedPaymentRow {
    std::int64_t source_row_number = 0; // line in the pasted text, blank and header lines counted
    std::string name;
    std::optional<std::string> course;
    std::int64_t gross_payment = 0;
    std::int64_t employment_deduction = 0;
    std::int64_t industrial_deduction = 0;

    friend bool operator==(const PastedPaymentRow&, const PastedPaymentRow&) = default;
};

struct MatchedPastedRow {
    PastedPaymentRow row;
    std::optional<std::int64_t> instructor_id;
};

// Lines of four columns (name, gross, employment, industrial) or five (name,
// course, gross, employment, industrial). The first bad line ends the parse
// with its DomainError and nothing is returned.
std::vector<PastedPaymentRow> parse_pasted_payment_rows(std::string_view text);

// True when the text is more than one cell: it holds a tab or more than one
// line that is not blank, as a block copied from a spreadsheet does. A single
// value ("1,200,000" with or without the line break a spreadsheet adds) is not.
bool holds_pasted_rows(std::string_view text);

// The register's instructors by name with white space ignored, built once
// when the register is read so that each paste costs what is pasted.
class PastedRowMatcher {
  public:
    explicit PastedRowMatcher(std::span<const domain::InstructorRecord> instructors = {});

    // One result per row, in order: the single instructor whose name matches
    // (white space ignored), or among namesakes the single one with the
    // pasted course; otherwise no instructor.
    std::vector<MatchedPastedRow> match(std::span<const PastedPaymentRow> rows) const;

  private:
    struct Namesake {
        std::int64_t id = 0;
        std::string course;
    };
    std::unordered_map<std::string, std::vector<Namesake>> by_name_;
};

// The same for one paste against `instructors`.
std::vector<MatchedPastedRow> match_pasted_rows(std::span<const PastedPaymentRow> rows,
                                                std::span<const domain::InstructorRecord> instructors);

} // namespace orvane::workflows

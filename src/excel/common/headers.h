#pragma once

// Comparing titles, headers and labels with the texts a form should carry,
// and the row tests that the sheet readers share.

#include "excel/xlsx/cell_value.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::excel {

// The text form with U+318D and U+119E read as the middle dot U+00B7, NFKC
// applied, and every white-space character and bracket ( ) [ ] { } removed:
// "주민(외국인)등록번호" gives "주민외국인등록번호". Empty for an empty cell.
std::string normalize_header(const xlsx::CellValue& value);
std::string normalize_header(std::string_view text);

// Every value is empty or white space only (an empty sequence is blank).
bool is_blank_row(std::span<const xlsx::CellValue> values);
// Some value normalises to "합계" or "총계".
bool is_total_row(std::span<const xlsx::CellValue> values);

// is_total_row over the rows of a scan, one row after another: a text that
// stood in the same column of an earlier row and read as no total (the
// worker type each row of a notice repeats) is not normalised again.
class TotalRowCheck {
  public:
    bool is_total_row(std::span<const xlsx::CellValue> values);

  private:
    std::vector<std::string> no_total_; // by column: the text read last that is no total
};

using HeaderMap = std::map<std::string, std::uint32_t>;

// Logical name -> column; "required_header_duplicated" when a name comes twice.
HeaderMap unique_header_map(std::span<const std::pair<std::string, std::uint32_t>> pairs);
// "required_header_missing" unless every name is a key of the map.
void require_headers(const HeaderMap& map, std::span<const std::string_view> required);

} // namespace orvane::excel

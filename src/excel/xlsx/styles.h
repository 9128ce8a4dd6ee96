#pragma once

// What the model needs of the style part: each cell format's number format,
// so that numbers under a date format read as dates. The part itself is never
// rewritten; a cell's style is its index into the cell formats.

#include "excel/xlsx/number_format.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel::xlsx {

class StyleTable {
  public:
    void add_number_format(std::uint32_t id, std::string code) { custom_formats_[id] = std::move(code); }
    void add_cell_format(std::uint32_t number_format_id) { cell_format_ids_.push_back(number_format_id); }
    // Settles each cell format's class once the whole part is read.
    void finish();

    std::size_t cell_format_count() const { return cell_format_ids_.size(); }
    // The number format code of a cell format ("General" for an unknown one).
    std::string number_format_code(std::uint32_t style) const;
    NumberFormatClass number_format_class(std::uint32_t style) const
    {
        return style < classes_.size() ? classes_[style] : NumberFormatClass::number;
    }

  private:
    std::map<std::uint32_t, std::string> custom_formats_;
    std::vector<std::uint32_t> cell_format_ids_;
    std::vector<NumberFormatClass> classes_;
};

// Reads the style part.
StyleTable read_styles(std::string_view document);

} // namespace orvane::excel::xlsx

#pragma once

// The workbook's table of texts. Text, error and decimal cells refer to an
// entry by index; the entries read from the shared-string part come first,
// in their order, and everything added later (inline strings, edits) after.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel::xlsx {

class SharedStrings {
  public:
    std::uint32_t add(std::string text);
    const std::string& at(std::uint32_t index) const { return texts_.at(index); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(texts_.size()); }

    // How many of the entries came from the workbook's shared-string part.
    std::uint32_t stored_count() const { return stored_count_; }
    void mark_all_stored() { stored_count_ = size(); }

  private:
    std::vector<std::string> texts_;
    std::uint32_t stored_count_ = 0;
};

} // namespace orvane::excel::xlsx

#pragma once

// The workbook's table of texts. Text, error and decimal cells refer to an
// entry by index; the entries read from the shared-string part come first,
// in their order, and everything added later (inline strings, edits) after.
// The texts lie end to end in one buffer, so an entry costs its bytes and
// one offset, and the offsets grow block by block without ever being copied:
// a table of millions of empty entries costs less than the part declaring it.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace orvane::excel::xlsx {

class SharedStrings {
  public:
    std::uint32_t add(std::string_view text);
    // Valid until the next add. Throws std::out_of_range past the end.
    std::string_view at(std::uint32_t index) const;
    std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }

    // How many of the entries came from the workbook's shared-string part.
    std::uint32_t stored_count() const { return stored_count_; }
    void mark_all_stored() { stored_count_ = size(); }

  private:
    std::string text_;
    std::deque<std::uint32_t> ends_; // where each entry's text ends in text_
    std::uint32_t stored_count_ = 0;
};

} // namespace orvane::excel::xlsx

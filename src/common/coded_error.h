#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane {

// True when `code` is one lower-case ASCII letter followed by at most 63
// lower-case letters, digits or underscores: the shape of every error and
// audit code the program emits.
bool is_code_shaped(std::string_view code);

// The base of every error that carries a stable code. The code is also the
// message text, so nothing but the code can ever leak through what().
class CodedError : public std::runtime_error {
  public:
    explicit CodedError(const std::string& code);

    const std::string& code() const noexcept { return code_; }

  private:
    std::string code_;
};

} // namespace orvane

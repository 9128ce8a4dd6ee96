/*
 * Tests whether text has the shape of an error code and builds the exception that carries one; the
 * constructor itself does not run the test.
 */
#include "common/coded_error.h"

namespace orvane {

namespace {

bool is_lower_ascii(char c)
{
    return c >= 'a' && c <= 'z';
}
bool is_code_tail(char c)
{
    return is_lower_ascii(c) || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool is_code_shaped(std::string_view code)
{
    // Emptiness comes first, because front() needs a character.
    if (code.empty() || code.size() > 64 || !is_lower_ascii(code.front()))
        return false;
    for (char c : code.substr(1)) {
        if (!is_code_tail(c))
            return false;
    }
    return true;
}

CodedError::CodedError(const std::string& code) : std::runtime_error(code), code_(code) {}

} // namespace orvane

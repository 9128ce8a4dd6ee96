#pragma once

// The table of user messages and the one place where any failure becomes the
// text the user sees: a code's own message, the coded fallback, or the
// generic sentence for failures that carry no code.

#include <QString>

#include <array>
#include <exception>
#include <optional>
#include <string_view>

namespace orvane::ui {

struct ErrorMessage {
    std::string_view code;
    std::string_view message; // UTF-8, shown exactly as written
};

// Every error code that has a message of its own, sorted by code. Codes not
// listed here are shown through the coded fallback text.
extern const std::array<ErrorMessage, 179> ERROR_MESSAGES;

inline constexpr std::string_view CODED_FALLBACK_PREFIX = "작업을 완료하지 못했습니다. 오류 코드: ";
inline constexpr std::string_view GENERIC_FAILURE_MESSAGE =
    "작업을 완료하지 못했습니다. 입력 파일과 값을 확인한 뒤 다시 시도하세요.";

// The message of `code`, when it has one.
std::optional<std::string_view> error_message(std::string_view code);

// The one way any failure becomes user text. Raw failure texts are never
// shown: a failure without a code, or with a text that is not code-shaped,
// gives the generic sentence.
QString friendly_error(const std::exception& error);
QString friendly_error(const std::exception_ptr& error);

} // namespace orvane::ui

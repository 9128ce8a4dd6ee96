/*
 * Converts stored values to the text and colours shown on screen, and typed percentages back to
 * rates. Amounts are grouped by one function that the balance texts reuse. Rates are converted in
 * decimal text and integers in both directions, so no rounding enters. The functions keep no state
 * between calls.
 */
#include "ui/common/formatting.h"

#include "common/text.h"
#include "domain/errors.h"
#include "domain/status_labels.h"
#include "ui/theme.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace orvane::ui {

namespace {

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The pieces of a number as typed, kept as text so that no digit is lost. Either digit string may
// be empty, but split_decimal() never returns both empty.
struct DecimalText {
    bool negative = false;
    std::string integer_digits;
    std::string fraction_digits;
    std::string exponent; // "e..." as written, or empty
};

// Accepts an optional sign, digits with an optional point (at least one digit
// on either side) and an optional exponent; nothing else.
std::optional<DecimalText> split_decimal(std::string_view text)
{
    DecimalText parts;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        parts.negative = text[i] == '-';
        ++i;
    }
    while (i < text.size() && is_ascii_digit(text[i])) {
        parts.integer_digits += text[i++];
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_ascii_digit(text[i])) {
            parts.fraction_digits += text[i++];
        }
    }
    if (parts.integer_digits.empty() && parts.fraction_digits.empty()) {
        return std::nullopt;
    }
    // An exponent needs at least one digit: "16.5e-1" splits into "16", "5" and "e-1", while "1e"
    // and "1e+" are refused.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const std::size_t digits_start = j;
        while (j < text.size() && is_ascii_digit(text[j])) {
            ++j;
        }
        if (j == digits_start) {
            return std::nullopt;
        }
        parts.exponent = std::string(text.substr(i, j - i));
        i = j;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return parts;
}

QString balance_part(const char* prefix, std::int64_t balance)
{
    const QString name = QString::fromUtf8(prefix);
    if (balance == 0) {
        return name + QStringLiteral(" 정산완료");
    }
    return name + QLatin1Char(' ') + format_amount(balance);
}

} // namespace

QString instructor_status_label(domain::InstructorStatus status)
{
    for (const auto& row : domain::INSTRUCTOR_STATUS_LABELS) {
        if (row.status == status) {
            return QString::fromUtf8(row.label.data(), static_cast<qsizetype>(row.label.size()));
        }
    }
    // A status without a row in the label table gives an empty text.
    return {};
}

QString format_amount(std::int64_t amount)
{
    // The magnitude is taken unsigned so that the most negative amount has one.
    const std::uint64_t magnitude =
        amount < 0 ? ~static_cast<std::uint64_t>(amount) + 1 : static_cast<std::uint64_t>(amount);
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one before the 2 and one before the 5. The test on i keeps 123 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return QString::fromLatin1((amount < 0 ? "-" : "") + grouped);
}

QString format_local_time(const std::string& stored, const QTimeZone& zone)
{
    const QString text = QString::fromStdString(stored);
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    // A text without a zone or offset parses as local time. Which instant it means is not known,
    // so it is shown unconverted.
    if (!instant.isValid() || instant.timeSpec() == Qt::LocalTime) {
        return text;
    }
    return instant.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString _compact_search_text(const QString& text)
{
    const std::string folded = orvane::text::case_fold(text.toStdString());
    const auto code_points = orvane::text::decode_utf8(folded);
    std::string compact;
    // Text that cannot be decoded gives an empty key.
    for (const char32_t c : code_points.value_or(std::u32string{})) {
        if (!orvane::text::is_white_space(c)) {
            orvane::text::append_utf8(compact, c);
        }
    }
    return QString::fromStdString(compact);
}

QString format_balance(std::int64_t balance)
{
    return balance == 0 ? QStringLiteral("정산 완료") : format_amount(balance);
}

QColor balance_colour(std::int64_t balance)
{
    return QColor(QString::fromLatin1(balance == 0 ? MUTED_TEXT : (balance < 0 ? RED_TEXT : AMBER_TEXT)));
}

std::pair<QString, QColor> format_payment_balance_hint(std::int64_t employment, std::int64_t industrial)
{
    if (employment == 0 && industrial == 0) {
        return {QStringLiteral("정산 완료"), QColor(QString::fromLatin1(MUTED_TEXT))};
    }
    const QString text = balance_part("고용", employment) + QStringLiteral(" / ") + balance_part("산재", industrial);
    // One colour covers both balances, and an amount still owed outweighs an overpaid one: 500 and
    // -300 read "고용 500 / 산재 -300" in amber. Red is left for rows where neither is above zero.
    const char* colour = employment > 0 || industrial > 0 ? AMBER_TEXT : RED_TEXT;
    return {text, QColor(QString::fromLatin1(colour))};
}

domain::ExpenseRate _expense_rate_from_percent(const QString& text)
{
    std::string value = orvane::text::trim(orvane::text::to_ascii_digits(text.toStdString()));
    // Only one percent sign is taken off, so "16.5%%" fails below. The second trim removes the
    // space left by "16.5 %".
    if (!value.empty() && value.back() == '%') {
        value.pop_back();
        value = orvane::text::trim(value);
    }
    const auto parts = split_decimal(value);
    if (!parts) {
        throw domain::DomainError("invalid_expense_rate");
    }
    // Dividing by 100 moves the point two places to the left; padding to three
    // digits leaves at least a 0 before the point.
    std::string integer = parts->integer_digits;
    if (integer.size() < 3) {
        integer.insert(0, 3 - integer.size(), '0');
    }
    // "16.5" is padded to "016" and becomes "0.165"; "5" becomes "0.05" and "250" becomes "2.50".
    // The exponent is carried over unchanged, as moving the point does not affect it: "1.5e1"
    // becomes "0.015e1".
    const std::string quotient = std::string(parts->negative ? "-" : "") + integer.substr(0, integer.size() - 2) + "." +
                                 integer.substr(integer.size() - 2) + parts->fraction_digits + parts->exponent;
    return domain::ExpenseRate::parse(quotient);
}

QString _format_expense_rate_percent(const QString& rate_text)
{
    const std::uint64_t units = domain::ExpenseRate::parse(rate_text.toStdString()).units();
    // A percent is 10^16 units.
    constexpr std::uint64_t UNITS_PER_PERCENT = 10'000'000'000'000'000ULL;
    const std::uint64_t whole = units / UNITS_PER_PERCENT;
    std::string fraction = std::to_string(units % UNITS_PER_PERCENT);
    // The remainder loses its leading zeros as a number and gets them back here. A rate of 0.0005
    // leaves 15 digits, padded to 16 and then stripped to "05", giving "0.05%"; without the
    // padding it would read "0.5%".
    fraction.insert(fraction.begin(), 16 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::string result = std::to_string(whole);
    if (!fraction.empty()) {
        result += "." + fraction;
    }
    return QString::fromStdString(result + "%");
}

} // namespace orvane::ui

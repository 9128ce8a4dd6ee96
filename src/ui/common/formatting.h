#pragma once

// How values read on screen: status labels, amounts with thousands
// separators, balance hints, search keys, and expense rates as percentages
// converted exactly in both directions.

#include "domain/entities.h"
#include "domain/expense_rate.h"

#include <QColor>
#include <QString>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::ui {

QString instructor_status_label(domain::InstructorStatus status);

// An amount with comma thousands separators and a leading hyphen-minus when
// negative: -1,234.
QString format_amount(std::int64_t amount);

// A balance (deducted minus paid): 0 reads "정산 완료", anything else is
// its amount. Its colour: muted when settled, red when overpaid, amber when
// still owed.
QString format_balance(std::int64_t balance);
QColor balance_colour(std::int64_t balance);

// A stored UTC timestamp ("2025-03-14T00:30:05+00:00") as the time the user
// reads in `zone`: "2025-03-14 09:30:05" in Seoul. Stored times stay UTC;
// only what is shown follows the machine's zone. A text that is no
// timestamp is shown as it is stored.
QString format_local_time(const std::string& stored, const QTimeZone& zone = QTimeZone::systemTimeZone());

// Case-folded with every white-space character removed, so that a query typed
// with a space finds a name stored without one.
QString _compact_search_text(const QString& text);

// A payment row's hint about the instructor's running balances (deducted
// minus paid) and the colour it is shown in.
std::pair<QString, QColor> format_payment_balance_hint(std::int64_t employment, std::int64_t industrial);

// "16.5", "16.5%" and " 16.5 % " all give the rate 0.165. No binary floating
// point is involved: the decimal point is moved two places in the text.
// Text that is not a decimal number: "invalid_expense_rate"; the quotient then
// meets the rate's own range and precision rules.
domain::ExpenseRate _expense_rate_from_percent(const QString& text);

// A stored rate text as a percentage: 0.165 -> "16.5%", 0.200 -> "20%", 0 -> "0%".
QString _format_expense_rate_percent(const QString& rate_text);

} // namespace orvane::ui

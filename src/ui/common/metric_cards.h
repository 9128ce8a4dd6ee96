#pragma once

// The summary cards above the tables: one figure with its caption, or an
// insurance's deducted, paid and balance amounts, toned by whether something
// is still open.

#include <QFrame>
#include <QLabel>
#include <QString>

#include <array>

namespace orvane::ui {

struct MetricCard {
    QFrame* card;
    QLabel* value; // "—" until the page fills it
    QLabel* meta;
};

struct InsuranceSummaryCard {
    QFrame* card;
    QLabel* deducted;
    QLabel* paid;
    QLabel* balance;

    // The three value labels in the order callers pair them with amounts.
    std::array<QLabel*, 3> labels() const { return {deducted, paid, balance}; }
};

enum class InsuranceKind { employment, industrial };
enum class MetricTone { neutral, settled, open };

// Every label in a card wraps, so a long value never widens its card and a
// row of cards keeps equal widths whatever the data; the large figure
// shrinks to fit its card's width instead (see FigureLabel).
MetricCard metric_card(const QString& caption, const QString& meta = {});
InsuranceSummaryCard insurance_summary_card(const QString& caption, InsuranceKind insurance);

// Shows `text` as a card's figure; a screen reader hears the figure's name
// with it ("고용보험 잔액: 102,320원").
void set_metric_text(QLabel* value, const QString& text);

// Neutral navy, settled sage teal or open amber for a metric value.
void set_metric_tone(QLabel* label, MetricTone tone);

} // namespace orvane::ui

/*
 * Builds the cards as frames around a vertical layout: a caption, a large figure and a rule, then
 * either a line of meta text or a small grid of amounts. Both builders start from the same shell
 * and return plain pointers to the labels that change later. Text set afterwards goes through
 * set_metric_text, which keeps the accessible description in step, while set_metric_tone only
 * picks a style name.
 */
#include "ui/common/metric_cards.h"

#include "ui/common/figure_label.h"
#include "ui/common/status.h"
#include "ui/common/wrapped_label.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {

QLabel* wrapped_label(const QString& text, const QString& object_name)
{
    auto* label = new WrappedLabel(text);
    label->setObjectName(object_name);
    return label;
}

QLabel* value_label(const QString& object_name, const QString& accessible_name)
{
    QLabel* label = wrapped_label(QString(), object_name);
    label->setAccessibleName(accessible_name);
    // The accessible name has to be set before this call, which builds the description from it.
    set_metric_text(label, QStringLiteral("—"));
    return label;
}

QLabel* figure_label(const QString& accessible_name)
{
    auto* label = new FigureLabel(QString());
    label->setObjectName(QStringLiteral("metricValue"));
    label->setAccessibleName(accessible_name);
    set_metric_text(label, QStringLiteral("—"));
    return label;
}

// Returns the layout with the caption already in it, for the builder to append to, and hands the
// frame out through `card`. The frame has no parent yet, so the caller has to place it.
QVBoxLayout* card_shell(QFrame*& card, QLabel* caption)
{
    card = new QFrame;
    card->setObjectName(QStringLiteral("metricCard"));
    // Ignored makes a row layout disregard the card's own width hint, so the length of its text
    // has no say in its share of the row.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(0);
    layout->addWidget(caption);
    layout->addSpacing(4);
    return layout;
}

void add_rule(QVBoxLayout* layout)
{
    layout->addSpacing(10);
    auto* rule = new QLabel;
    rule->setObjectName(QStringLiteral("metricRule"));
    rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(rule);
    layout->addSpacing(8);
}

} // namespace

MetricCard metric_card(const QString& caption, const QString& meta)
{
    MetricCard result{};
    QVBoxLayout* layout = card_shell(result.card, wrapped_label(caption, QStringLiteral("metricLabel")));
    result.value = figure_label(caption);
    layout->addWidget(result.value);
    add_rule(layout);
    result.meta = wrapped_label(meta, QStringLiteral("metricMeta"));
    layout->addWidget(result.meta);
    return result;
}

InsuranceSummaryCard insurance_summary_card(const QString& caption, InsuranceKind insurance)
{
    InsuranceSummaryCard result{};
    // The suffix goes to the caption and the figure's accessible name: "고용보험" gives "고용보험 잔액"
    // here, while the rows below are named "고용보험 공제" and "고용보험 납부".
    const QString balance_caption = caption + QStringLiteral(" 잔액");
    const QString caption_name = insurance == InsuranceKind::employment ? QStringLiteral("metricCaptionEmployment")
                                                                        : QStringLiteral("metricCaptionIndustrial");
    QVBoxLayout* layout = card_shell(result.card, wrapped_label(balance_caption, caption_name));
    result.balance = figure_label(balance_caption);
    layout->addWidget(result.balance);
    add_rule(layout);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // The value column takes the spare width, which puts the right-aligned amounts at the card's
    // edge.
    grid->setColumnStretch(1, 1);
    const auto add_row = [&](int row, const QString& name) {
        grid->addWidget(wrapped_label(name, QStringLiteral("metricLabel")), row, 0);
        QLabel* value = value_label(QStringLiteral("metricMeta"), caption + QLatin1Char(' ') + name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
        return value;
    };
    result.deducted = add_row(0, QStringLiteral("공제"));
    result.paid = add_row(1, QStringLiteral("납부"));
    // The grid had no parent widget until now; adding it here makes its labels children of the
    // card.
    layout->addLayout(grid);
    return result;
}

void set_metric_text(QLabel* value, const QString& text)
{
    value->setText(text);
    value->setAccessibleDescription(value->accessibleName() + QStringLiteral(": ") + text);
}

void set_metric_tone(QLabel* label, MetricTone tone)
{
    switch (tone) {
    case MetricTone::settled:
        restyle(label, QStringLiteral("metricValueSettled"));
        return;
    case MetricTone::open:
        restyle(label, QStringLiteral("metricValueOpen"));
        return;
    case MetricTone::neutral:
        break;
    }
    // Neutral uses the name figure_label starts with, so it undoes an earlier tone.
    restyle(label, QStringLiteral("metricValue"));
}

} // namespace orvane::ui

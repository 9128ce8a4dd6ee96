#pragma once

// WCAG 2's contrast ratio, which the text and the marks of the window are held to.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace orvane::testing {

// The contrast ratio of two colours, from 1 to 21.
inline double contrast(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace orvane::testing

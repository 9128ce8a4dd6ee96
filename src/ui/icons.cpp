#include "ui/icons.h"

#include <cmath>
#include <string_view>

namespace orvane::ui {

namespace {

struct IconShape {
    std::string_view name;
    std::string_view elements; // SVG content on a 24 x 24 grid
};

constexpr IconShape ICON_SHAPES[] = {
    {"ledger",
     R"(<rect x="4" y="3.5" width="16" height="17" rx="2"/><path d="M8 8h8M8 12h3M14 12h2M8 16h3M14 16h2"/>)"},
    {"audit", R"(<path d="M7 3.5h8l3 3v14H7z"/><path d="M15 3.5v4h4M9.5 12l1.7 1.7 3.8-4M9.5 17H16"/>)"},
    {"people",
     R"(<circle cx="9" cy="8" r="3"/><circle cx="16.5" cy="9.5" r="2.2"/><path d="M3.5 19c.4-4 2.4-6 5.5-6s5.1 2 5.5 6M14 14.2c3.7-.5 5.7 1.1 6.2 4.8"/>)"},
    {"wallet",
     R"(<path d="M4 6.5h14a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H4z"/><path d="M4 6.5V5a1.5 1.5 0 0 1 1.5-1.5H17M15 11h5v4h-5a2 2 0 0 1 0-4Z"/>)"},
    {"calculator",
     R"(<rect x="5" y="3" width="14" height="18" rx="2"/><path d="M8 6h8v4H8zM8 14h1M12 14h1M16 14h1M8 18h1M12 18h1M16 18h1"/>)"},
    {"sheet", R"(<path d="M6 3.5h9l3 3v14H6z"/><path d="M15 3.5v4h4M9 11h6M9 14h6M9 17h6M12 10v8"/>)"},
    {"check", R"(<circle cx="12" cy="12" r="8.5"/><path d="m8 12.2 2.6 2.6 5.6-6"/>)"},
    {"info", R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 8.2h.01M12 11.4V16"/>)"},
};

const IconShape* find_shape(const QString& name)
{
    const QByteArray wanted = name.toUtf8();
    for (const auto& shape : ICON_SHAPES) {
        if (std::string_view(wanted.constData(), static_cast<std::size_t>(wanted.size())) == shape.name) {
            return &shape;
        }
    }
    return nullptr;
}

} // namespace

int round_half_even(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        return static_cast<int>(floor) + 1;
    }
    return static_cast<int>(floor);
}

bool is_icon_name(const QString& name)
{
    return find_shape(name) != nullptr;
}

QString icon_svg(const QString& name, const QString& color, int edge)
{
    const IconShape* shape = find_shape(name);
    if (shape == nullptr) {
        return {};
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"%1\" height=\"%1\" "
                          "fill=\"none\" stroke=\"%2\" stroke-width=\"1.7\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\">%3</svg>")
        .arg(edge)
        .arg(color.toHtmlEscaped(),
             QString::fromUtf8(shape->elements.data(), static_cast<qsizetype>(shape->elements.size())));
}

QPixmap icon_pixmap(const QString& name, const QString& color, int edge)
{
    QPixmap pixmap;
    const QString svg = icon_svg(name, color, edge);
    if (svg.isEmpty() || !pixmap.loadFromData(svg.toUtf8(), "svg")) {
        return {};
    }
    return pixmap;
}

QIcon app_icon(const QString& name, const QString& color, int size)
{
    QIcon icon;
    for (const double scale : ICON_SCALES) {
        const QPixmap pixmap = icon_pixmap(name, color, round_half_even(size * scale));
        if (!pixmap.isNull()) {
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

} // namespace orvane::ui

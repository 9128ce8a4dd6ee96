// Making the whole icon set (eight shapes, four scales each) with the
// program's own QPainter drawing against Qt Svg rendering the same shapes from
// their SVG documents, as the program did before, side by side in one run on
// the offscreen platform.

#include "icon_reference.h"
#include "support/measure.h"
#include "ui/icons.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <vector>

namespace {

constexpr int ROUNDS = 41;
constexpr int SIZE = 18;
const QString COLOUR = QStringLiteral("#E2E6E9");

QString name_of(const orvane::ui::IconShape& shape)
{
    return QString::fromLatin1(shape.name.data(), static_cast<qsizetype>(shape.name.size()));
}

// Both sides keep what they make, so neither is optimised away.
std::size_t drawn_set()
{
    std::size_t pixmaps = 0;
    for (const auto& shape : orvane::ui::icon_shapes()) {
        pixmaps += static_cast<std::size_t>(orvane::ui::app_icon(name_of(shape), COLOUR, SIZE).availableSizes().size());
    }
    return pixmaps;
}

std::size_t qt_svg_set()
{
    std::size_t pixmaps = 0;
    for (const auto& shape : orvane::ui::icon_shapes()) {
        QIcon icon;
        for (const double scale : orvane::ui::ICON_SCALES) {
            const int edge = orvane::ui::round_half_even(SIZE * scale);
            icon.addPixmap(QPixmap::fromImage(
                orvane::tools::render_with_qt_svg(orvane::tools::icon_svg_document(shape, COLOUR, edge), edge)));
        }
        pixmaps += static_cast<std::size_t>(icon.availableSizes().size());
    }
    return pixmaps;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> drawn;
    std::vector<double> svg;
    std::size_t made = 0;
    // Alternating rounds, so both sides see the same machine load.
    for (int round = 0; round < ROUNDS; ++round) {
        drawn.push_back(orvane::bench::seconds_of([&] { made += drawn_set(); }));
        svg.push_back(orvane::bench::seconds_of([&] { made += qt_svg_set(); }));
    }
    if (made != static_cast<std::size_t>(ROUNDS) * 2 * 8 * orvane::ui::ICON_SCALES.size()) {
        std::fprintf(stderr, "bench_icons: a side made fewer pixmaps than the set holds\n");
        return 1;
    }
    const double drawn_ms = orvane::bench::median(drawn) * 1000;
    const double svg_ms = orvane::bench::median(svg) * 1000;
    std::printf("RESULT icons drawn_set_ms=%.3f qt_svg_set_ms=%.3f qt_svg_over_drawn=%.2f\n", drawn_ms, svg_ms,
                svg_ms / drawn_ms);
    return 0;
}

#include "ui/svg_path.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace orvane::ui {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A cursor over the path text that reads its numbers, flags and separators.
class PathText {
  public:
    explicit PathText(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    char take() { return text_[pos_++]; }

    void skip_space()
    {
        while (is_space(peek())) {
            ++pos_;
        }
    }

    // Space, then at most one comma and more space: what may stand between
    // two numbers.
    void skip_separator()
    {
        skip_space();
        if (peek() == ',') {
            ++pos_;
            skip_space();
        }
    }

    bool number_starts() const
    {
        const char c = peek();
        return is_digit(c) || c == '.' || c == '-' || c == '+';
    }

    // True when another set of arguments follows the one just read. A comma
    // promises one, so a comma before a command letter fails on the read.
    bool arguments_follow()
    {
        skip_space();
        if (peek() == ',') {
            ++pos_;
            skip_space();
            return true;
        }
        return number_starts();
    }

    // One number at the cursor: sign, digits with at most one point, and an
    // exponent only when a digit follows its letter, so ".5.5" and "1.7-4"
    // are two numbers each.
    std::optional<double> number()
    {
        const std::size_t start = pos_;
        if (peek() == '+' || peek() == '-') {
            ++pos_;
        }
        const std::size_t digits_before = skip_digits();
        std::size_t digits_after = 0;
        if (peek() == '.') {
            ++pos_;
            digits_after = skip_digits();
        }
        if (digits_before + digits_after == 0) {
            return std::nullopt;
        }
        if (peek() == 'e' || peek() == 'E') {
            std::size_t exponent = pos_ + 1;
            if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) {
                ++exponent;
            }
            if (exponent < text_.size() && is_digit(text_[exponent])) {
                pos_ = exponent;
                skip_digits();
            }
        }
        // from_chars takes a minus but not a plus.
        const char* first = text_.data() + start + (text_[start] == '+' ? 1 : 0);
        const char* last = text_.data() + pos_;
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || !std::isfinite(value)) {
            return std::nullopt;
        }
        return value;
    }

    // An arc flag: one character, 0 or 1, which may run into what follows.
    std::optional<bool> flag()
    {
        if (peek() != '0' && peek() != '1') {
            return std::nullopt;
        }
        return take() == '1';
    }

  private:
    std::size_t skip_digits()
    {
        const std::size_t start = pos_;
        while (is_digit(peek())) {
            ++pos_;
        }
        return pos_ - start;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The end points and shape of one elliptical arc as the path writes it.
struct ArcSegment {
    QPointF from;
    QPointF to;
    double rx = 0;
    double ry = 0;
    double rotation_degrees = 0;
    bool large_arc = false;
    bool sweep = false;
};

// The arc as cubic curves of at most a quarter turn each, after converting it
// from its end points to its centre, radii and angles (with radii too small to
// reach both ends scaled up just enough), as SVG's implementation notes define.
void add_arc(QPainterPath& path, const ArcSegment& arc)
{
    if (arc.from == arc.to) {
        return;
    }
    double rx = std::abs(arc.rx);
    double ry = std::abs(arc.ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(arc.to);
        return;
    }
    const double phi = arc.rotation_degrees * std::numbers::pi / 180.0;
    const double cos_phi = std::cos(phi);
    const double sin_phi = std::sin(phi);
    const double half_dx = (arc.from.x() - arc.to.x()) / 2;
    const double half_dy = (arc.from.y() - arc.to.y()) / 2;
    const double x1 = cos_phi * half_dx + sin_phi * half_dy;
    const double y1 = -sin_phi * half_dx + cos_phi * half_dy;

    const double reach = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (reach > 1) {
        rx *= std::sqrt(reach);
        ry *= std::sqrt(reach);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    if (arc.large_arc == arc.sweep) {
        factor = -factor;
    }
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cos_phi * cx1 - sin_phi * cy1 + (arc.from.x() + arc.to.x()) / 2;
    const double cy = sin_phi * cx1 + cos_phi * cy1 + (arc.from.y() + arc.to.y()) / 2;

    const double start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double sweep = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - start;
    if (arc.sweep && sweep < 0) {
        sweep += 2 * std::numbers::pi;
    } else if (!arc.sweep && sweep > 0) {
        sweep -= 2 * std::numbers::pi;
    }

    // Carries a point from the unit circle's plane onto the scaled, rotated
    // and moved ellipse; each quarter is a cubic whose handles lie along the
    // circle's tangents at its ends.
    const auto on_ellipse = [&](double x, double y) {
        return QPointF(cx + rx * cos_phi * x - ry * sin_phi * y, cy + rx * sin_phi * x + ry * cos_phi * y);
    };
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a = start + step * i;
        const double b = a + step;
        const QPointF c1 = on_ellipse(std::cos(a) - handle * std::sin(a), std::sin(a) + handle * std::cos(a));
        const QPointF c2 = on_ellipse(std::cos(b) + handle * std::sin(b), std::sin(b) - handle * std::cos(b));
        path.cubicTo(c1, c2, i + 1 == pieces ? arc.to : on_ellipse(std::cos(b), std::sin(b)));
    }
}

// The path under construction with SVG's notion of the current point: after
// a closepath it is the subpath's start, where the next drawing continues.
class PathBuilder {
  public:
    bool started() const { return started_; }
    QPointF current() const { return current_; }

    // The first control point of a smooth curve: the previous curve's second
    // one mirrored through the current point, or the current point itself
    // when the previous command drew no curve.
    QPointF mirrored_control() const { return last_control_ ? 2 * current_ - *last_control_ : current_; }

    void move_to(QPointF point)
    {
        path_.moveTo(point);
        current_ = start_ = point;
        started_ = true;
        closed_ = false;
        last_control_.reset();
    }

    void line_to(QPointF point)
    {
        reopen();
        path_.lineTo(point);
        current_ = point;
        last_control_.reset();
    }

    void cubic_to(QPointF c1, QPointF c2, QPointF point)
    {
        reopen();
        path_.cubicTo(c1, c2, point);
        current_ = point;
        last_control_ = c2;
    }

    void arc_to(ArcSegment arc)
    {
        reopen();
        add_arc(path_, arc);
        current_ = arc.to;
        last_control_.reset();
    }

    void close()
    {
        path_.closeSubpath();
        current_ = start_;
        closed_ = true;
        last_control_.reset();
    }

    QPainterPath path() const { return path_; }

  private:
    void reopen()
    {
        if (closed_) {
            path_.moveTo(start_);
            closed_ = false;
        }
    }

    QPainterPath path_;
    QPointF current_;
    QPointF start_;
    std::optional<QPointF> last_control_;
    bool started_ = false;
    bool closed_ = false;
};

// Reads `count` numbers, the first at the cursor and the others after a
// separator each.
template <std::size_t count> std::optional<std::array<double, count>> numbers(PathText& text)
{
    std::array<double, count> values{};
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text.skip_separator();
        }
        const std::optional<double> value = text.number();
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    return values;
}

std::optional<ArcSegment> arc_arguments(PathText& text, QPointF from, bool relative)
{
    const auto radii = numbers<3>(text);
    if (!radii) {
        return std::nullopt;
    }
    text.skip_separator();
    const std::optional<bool> large_arc = text.flag();
    text.skip_separator();
    const std::optional<bool> sweep = large_arc ? text.flag() : std::nullopt;
    text.skip_separator();
    const auto end = sweep ? numbers<2>(text) : std::nullopt;
    if (!end) {
        return std::nullopt;
    }
    const QPointF to = QPointF((*end)[0], (*end)[1]) + (relative ? from : QPointF());
    return ArcSegment{.from = from,
                      .to = to,
                      .rx = (*radii)[0],
                      .ry = (*radii)[1],
                      .rotation_degrees = (*radii)[2],
                      .large_arc = *large_arc,
                      .sweep = *sweep};
}

// Reads `count` coordinate pairs, each shifted by `origin`.
template <std::size_t count> std::optional<std::array<QPointF, count>> points(PathText& text, QPointF origin)
{
    const auto xy = numbers<2 * count>(text);
    if (!xy) {
        return std::nullopt;
    }
    std::array<QPointF, count> out;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = QPointF((*xy)[2 * i], (*xy)[2 * i + 1]) + origin;
    }
    return out;
}

// Reads one set of arguments of `command` and adds what it draws.
bool apply(char command, PathText& text, PathBuilder& path)
{
    const bool relative = command >= 'a' && command <= 'z';
    const char kind = relative ? command : static_cast<char>(command - 'A' + 'a');
    const QPointF origin = relative ? path.current() : QPointF();
    switch (kind) {
    case 'm':
    case 'l': {
        const auto p = points<1>(text, origin);
        if (p && kind == 'm') {
            path.move_to((*p)[0]);
        } else if (p) {
            path.line_to((*p)[0]);
        }
        return p.has_value();
    }
    case 'h':
    case 'v': {
        const auto value = numbers<1>(text);
        if (value) {
            QPointF to = path.current();
            double& moved = kind == 'h' ? to.rx() : to.ry();
            moved = (*value)[0] + (relative ? moved : 0);
            path.line_to(to);
        }
        return value.has_value();
    }
    case 'c': {
        const auto p = points<3>(text, origin);
        if (p) {
            path.cubic_to((*p)[0], (*p)[1], (*p)[2]);
        }
        return p.has_value();
    }
    case 's': {
        const auto p = points<2>(text, origin);
        if (p) {
            path.cubic_to(path.mirrored_control(), (*p)[0], (*p)[1]);
        }
        return p.has_value();
    }
    case 'a': {
        const std::optional<ArcSegment> arc = arc_arguments(text, path.current(), relative);
        if (arc) {
            path.arc_to(*arc);
        }
        return arc.has_value();
    }
    default:
        return false;
    }
}

} // namespace

std::optional<QPainterPath> parse_svg_path(std::string_view data)
{
    PathText text(data);
    PathBuilder path;
    text.skip_space();
    while (!text.at_end()) {
        char command = text.take();
        if (!path.started() && command != 'M' && command != 'm') {
            return std::nullopt;
        }
        text.skip_space();
        if (command == 'Z' || command == 'z') {
            path.close();
            continue;
        }
        do {
            if (!apply(command, text, path)) {
                return std::nullopt;
            }
            // Coordinates repeated after a moveto draw lines.
            if (command == 'M' || command == 'm') {
                command = command == 'M' ? 'L' : 'l';
            }
        } while (text.arguments_follow());
    }
    return path.path();
}

} // namespace orvane::ui

#include "ui/common/wrapped_label.h"

#include <QEvent>

#include <algorithm>

namespace orvane::ui {

namespace {

// A layout tries a handful of widths; more than this and the oldest goes.
constexpr std::size_t REMEMBERED_WIDTHS = 8;

} // namespace

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

WrappedLabel::Measured WrappedLabel::measured() const
{
    return {text(), font(), wordWrap(), margin(), indent(), alignment()};
}

int WrappedLabel::heightForWidth(int width) const
{
    Measured now = measured();
    if (!(now == measured_)) {
        measured_ = std::move(now);
        heights_.clear();
    }
    const auto known = std::find_if(heights_.begin(), heights_.end(),
                                    [width](const std::pair<int, int>& entry) { return entry.first == width; });
    if (known != heights_.end()) {
        return known->second;
    }
    const int height = QLabel::heightForWidth(width);
    if (heights_.size() == REMEMBERED_WIDTHS) {
        heights_.erase(heights_.begin());
    }
    heights_.emplace_back(width, height);
    return height;
}

void WrappedLabel::changeEvent(QEvent* event)
{
    // A new style sheet, font or margins lays the text out differently.
    heights_.clear();
    QLabel::changeEvent(event);
}

} // namespace orvane::ui

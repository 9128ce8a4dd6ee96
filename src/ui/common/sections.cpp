#include "ui/common/sections.h"

#include "ui/common/wrapped_label.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace orvane::ui {

double screen_pixel_ratio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

QPixmap icon_pixmap_at(const QString& name, const QString& color, int size, double ratio)
{
    // Size 18 at ratio 1.5 asks for 27 device pixels; the ratio set next makes them cover 18
    // logical pixels again. Without it the icon would be laid out as 27 wide.
    QPixmap pixmap = icon_pixmap(name, color, round_half_even(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QLabel* icon_label(const QString& name, const QString& color, int size)
{
    auto* label = new QLabel;
    label->setPixmap(icon_pixmap_at(name, color, size, screen_pixel_ratio()));
    label->setFixedSize(size, size);
    return label;
}

namespace {

// A surface whose title row ends in `hint` (none when nullptr).
QFrame* titled_surface(QWidget* parent, const QString& title, const std::function<QWidget*(QWidget* frame)>& build_body,
                       QLabel* hint, const QString& icon)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("surface"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);

    auto* title_row = new QHBoxLayout;
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(8);
    if (!icon.isEmpty()) {
        title_row->addWidget(icon_label(icon, QString::fromLatin1(SAGE_TEAL)));
    }
    auto* title_label = new QLabel(title);
    title_label->setObjectName(QStringLiteral("sectionTitle"));
    // A hint that wraps takes the rest of the row and keeps to its right
    // end, so it holds one line wherever that fits.
    const bool wraps = hint != nullptr && hint->wordWrap();
    title_row->addWidget(title_label, wraps ? 0 : 1);
    if (hint != nullptr) {
        hint->setObjectName(QStringLiteral("sectionHint"));
        if (wraps) {
            hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        title_row->addWidget(hint, wraps ? 1 : 0);
    }
    layout->addLayout(title_row);
    layout->addWidget(build_body(frame), 1);
    return frame;
}

} // namespace

QFrame* surface(QWidget* parent, const QString& title, QWidget* body, const QString& hint, const QString& icon)
{
    return surface(
        parent, title, [body](QWidget*) { return body; }, hint, icon);
}

QFrame* surface(QWidget* parent, const QString& title, const std::function<QWidget*(QWidget* frame)>& build_body,
                const QString& hint, const QString& icon)
{
    // One line: a label that wraps here would give the section a height for
    // its width, which the scrolled page then takes for the height it needs,
    // and a growing table in the section ran over what follows.
    return titled_surface(parent, title, build_body, hint.isEmpty() ? nullptr : new QLabel(hint), icon);
}

QFrame* help_card(QWidget* parent, const QString& title, const QString& hint, const QStringList& steps)
{
    const auto build_steps = [&](QWidget* frame) {
        auto* grid_host = new QWidget(frame);
        auto* grid = new QGridLayout(grid_host);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        grid->setColumnStretch(1, 1);
        for (int i = 0; i < steps.size(); ++i) {
            const int number = i + 1;
            auto* number_label = new QLabel(QString::number(number));
            number_label->setObjectName(QStringLiteral("helpStepNumber"));
            number_label->setAlignment(Qt::AlignCenter);
            grid->addWidget(number_label, i, 0, Qt::AlignTop);

            auto* text_label = new WrappedLabel(steps[i]);
            text_label->setObjectName(QStringLiteral("helpStepText"));
            // The step reads its instruction; which step it is comes with it.
            text_label->setAccessibleDescription(QStringLiteral("%1 %2단계").arg(title).arg(number));
            grid->addWidget(text_label, i, 1);
        }
        return grid_host;
    };
    // The steps wrap, so the card has a height for its width already: its
    // hint wraps with them rather than holding a narrow page wider than its
    // window.
    return titled_surface(parent, title, build_steps, hint.isEmpty() ? nullptr : new WrappedLabel(hint),
                          QStringLiteral("info"));
}

} // namespace orvane::ui

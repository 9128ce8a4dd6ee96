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

QFrame* surface(QWidget* parent, const QString& title, QWidget* body, const QString& hint, const QString& icon)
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
    title_row->addWidget(title_label, 1);
    if (!hint.isEmpty()) {
        // One line: a label that wraps here would give the section a height
        // for its width, which the scrolled page then takes for the height
        // it needs, and a growing table in the section ran over what follows.
        auto* hint_label = new QLabel(hint);
        hint_label->setObjectName(QStringLiteral("sectionHint"));
        title_row->addWidget(hint_label);
    }
    layout->addLayout(title_row);
    layout->addWidget(body, 1);
    return frame;
}

QFrame* help_card(QWidget* parent, const QString& title, const QString& hint, const QStringList& steps)
{
    auto* grid_host = new QWidget;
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
    return surface(parent, title, grid_host, hint, QStringLiteral("info"));
}

} // namespace orvane::ui

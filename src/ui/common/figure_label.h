#pragma once

// The large figure of a summary card. A card's width is its share of the
// row, not its figure's: at the window's minimum width a balance such as
// "-11,228,720원" is wider than its card in the theme's metric size, so the
// figure is drawn in the largest smaller size that fits on one line.

#include <QFont>
#include <QLabel>
#include <QString>

namespace orvane::ui {

// A wrapping label whose text keeps the style's font while it fits the
// label's width and shrinks (to the caption size at the least) when it does
// not; only below the caption size does it wrap.
class FigureLabel : public QLabel {
  public:
    explicit FigureLabel(const QString& text, QWidget* parent = nullptr);

    // The font the text is drawn in at the label's current width.
    QFont shown_font() const;

    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Fit {
        QFont font;
        bool fits_on_one_line = true;
    };
    Fit fit_for(int text_width) const;
    int text_width_for(int label_width) const;
    int text_flags(const Fit& fit) const;
};

} // namespace orvane::ui

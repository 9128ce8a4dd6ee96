#pragma once

// A label whose text wraps, and which remembers the height its text takes at
// the widths it was asked about.

#include <QFont>
#include <QLabel>
#include <QString>

#include <utility>
#include <vector>

namespace orvane::ui {

// Layouts ask a wrapping label for its height at a given width over and over
// while a page is laid out (every box it sits in asks again, at the widths
// it tries), and QLabel lays the whole text out anew each time. This one lays
// it out once per width until the text or anything it is drawn with changes.
class WrappedLabel : public QLabel {
  public:
    explicit WrappedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // What a height depends on besides the width.
    struct Measured {
        QString text;
        QFont font;
        bool word_wrap = false;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;

        bool operator==(const Measured&) const = default;
    };
    Measured measured() const;

    mutable Measured measured_;
    mutable std::vector<std::pair<int, int>> heights_; // width, height
};

} // namespace orvane::ui

#pragma once

// A field the program fills in: a date worked out from another field, a
// number the agency gives, a file the clerk chose.

#include <QLineEdit>
#include <QString>

namespace orvane::ui {

// Shows what it holds as text, which a screen reader reads and a clerk can
// select and copy; while it holds nothing it shows its explanation, such as
// "주민등록번호에서 자동 계산", also as text, in the muted colour: a
// placeholder is not read as the field's content.
// The explanation is never what the field holds: value() is, and the line
// edit's own text() and setText() are closed here, so that no caller takes
// the one for the other. Tab goes past it; a click still selects its text.
class ReadOnlyField : public QLineEdit {
    Q_OBJECT
  public:
    explicit ReadOnlyField(const QString& explanation = QString(), QWidget* parent = nullptr);

    const QString& value() const { return value_; }
    void set_value(const QString& value);
    void clear_value() { set_value(QString()); }

  private:
    using QLineEdit::clear;
    using QLineEdit::setText;
    using QLineEdit::text;

    QString explanation_;
    QString value_;
};

} // namespace orvane::ui

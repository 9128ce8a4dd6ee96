#pragma once

// A failure that is about one field of a form: shown like any coded error,
// and the page marks the field and moves the focus to it, so the clerk (and
// a screen reader) lands where the correction is to be typed.

#include "common/coded_error.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>

namespace orvane::ui {

class FieldError : public CodedError {
  public:
    FieldError(const std::string& code, QWidget* field) : CodedError(code), field_(field) {}

    // Absent when the field was destroyed meanwhile.
    QWidget* field() const { return field_.data(); }

  private:
    QPointer<QWidget> field_;
};

// Runs `read` and ties any coded failure it raises to `field`.
template <typename Read> decltype(auto) read_field(QWidget* field, Read&& read)
{
    try {
        return std::forward<Read>(read)();
    } catch (const FieldError&) {
        throw;
    } catch (const CodedError& error) {
        throw FieldError(error.code(), field);
    }
}

// Marks `field` as the one at fault (its border turns red and its
// description says why) or clears the mark.
void mark_field(QWidget* field, const QString& problem);
void clear_field_mark(QWidget* field);

} // namespace orvane::ui

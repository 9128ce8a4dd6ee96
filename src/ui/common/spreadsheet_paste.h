#pragma once

// Ctrl+V inside the editors of a table of input rows. A focused editor takes
// the paste key for itself, so a page's own paste shortcut never hears it;
// this filter hands the key to the page when the clipboard holds copied
// spreadsheet rows, and leaves a single value to the editor's ordinary paste.

#include <QObject>

#include <functional>

class QWidget;

namespace orvane::ui {

class SpreadsheetPasteFilter : public QObject {
    Q_OBJECT
  public:
    // `paste_rows` runs when Ctrl+V in a watched editor finds rows on the
    // clipboard.
    SpreadsheetPasteFilter(std::function<void()> paste_rows, QObject* parent);

    void watch(QWidget* editor);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> paste_rows_;
};

} // namespace orvane::ui

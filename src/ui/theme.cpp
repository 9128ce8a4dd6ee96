/*
 * Gives the program its look by two routes fed from the same theme constants: a palette and a
 * style sheet filled in from a text template. The style sheet engine rewrites the palettes of the
 * widgets it styles, so an application-wide event filter puts the placeholder colour back on text
 * inputs afterwards. A colour used by both routes therefore has to come from the same constant in
 * each. The filter needs the QApplication to exist before it is constructed; the palette and the
 * sheet are plain values that the caller applies.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTextEdit>

#include <utility>

namespace orvane::ui {

namespace {

// The sheet is kept as text so that it reads rule by rule; @NAME@ stands for
// a theme constant and is substituted once when the sheet is built. Rule order
// matters: later rules win over earlier ones of equal specificity. The
// buttons of message boxes and prompts are Qt's own and carry no object
// name: the rule for every button would leave them as bare text, so their
// box gives them the outlined look and the default one the filled look, all
// in the one weight so that a button turning default never outgrows the
// width measured for it.
constexpr const char* STYLE_SHEET_TEMPLATE =
    R"(QWidget { color: @INK_NAVY@; font-family: @FAMILY@; font-size: @FONT_BODY@; }
QWidget:disabled { color: @DISABLED_TEXT@; }
QMainWindow, QWidget#appRoot { background: @IVORY@; }
QFrame#navigation { background: @INK_NAVY@; border: 0; }
QLabel#brandName { color: @SURFACE@; font-size: @FONT_BRAND@; font-weight: 600; }
QLabel#brandCaption, QLabel#navCaption { color: @NAV_TEXT_MUTED@; font-size: @FONT_CAPTION@; }
QPushButton#navButton { color: @NAV_TEXT@; background: transparent; border: 2px solid transparent; border-radius: 6px; min-height: 32px; padding: 0 8px; text-align: left; }
QPushButton#navButton:hover { background: @NAV_HOVER@; }
QPushButton#navButton:checked { color: @SURFACE@; background: @SAGE_TEAL@; font-weight: 600; }
QPushButton#navButton:focus { border-color: @SOFT_TEAL@; }
QFrame#surface { background: @SURFACE@; border: 1px solid @BORDER@; border-radius: 8px; }
QLabel#pageTitle { color: @INK_NAVY@; font-size: @FONT_PAGE_TITLE@; font-weight: 600; }
QLabel#sectionTitle { color: @INK_NAVY@; font-size: @FONT_SECTION@; font-weight: 600; }
QLabel#bodyText { color: @CHARCOAL@; }
QLabel#privacyNotice { color: @SAGE_TEAL@; background: @SOFT_TEAL@; border: 1px solid @TEAL_BORDER@; border-radius: 6px; padding: 8px 10px; font-weight: 500; }
QLabel#statusPill { color: @CHARCOAL@; background: @SOFT_NEUTRAL@; border: 1px solid @BORDER@; border-radius: 6px; padding: 5px 8px; font-size: @FONT_CAPTION@; }
QFrame#metricCard { background: @SURFACE@; border: 1px solid @BORDER@; border-radius: 8px; }
QLabel#metricLabel { color: @CHARCOAL@; font-size: @FONT_CAPTION@; }
QLabel#metricCaptionEmployment { color: @SAGE_TEAL@; font-size: @FONT_CAPTION@; font-weight: 600; }
QLabel#metricCaptionIndustrial { color: @INK_NAVY@; font-size: @FONT_CAPTION@; font-weight: 600; }
QLabel#metricValue { color: @INK_NAVY@; font-size: @FONT_METRIC@; font-weight: 600; }
QLabel#metricValueSettled { color: @SAGE_TEAL@; font-size: @FONT_METRIC@; font-weight: 600; }
QLabel#metricValueOpen { color: @AMBER_TEXT@; font-size: @FONT_METRIC@; font-weight: 600; }
QLabel#metricMeta { color: @CHARCOAL@; font-size: @FONT_CAPTION@; }
QLabel#metricRule { background: @ROW_LINE@; min-height: 1px; max-height: 1px; }
QLabel#helpStepNumber { color: @SAGE_TEAL@; background: @SOFT_TEAL@; border: 1px solid @TEAL_BORDER@; border-radius: 10px; min-width: 20px; max-width: 20px; min-height: 20px; max-height: 20px; font-size: @FONT_CAPTION@; font-weight: 600; }
QLabel#helpStepText { color: @CHARCOAL@; }
QLabel#sectionHint { color: @CHARCOAL@; font-size: @FONT_CAPTION@; }
QLabel#emptyState { color: @MUTED_TEXT@; background: transparent; }
QLabel#statusNeutral, QLabel#statusSuccess, QLabel#statusWarning, QLabel#statusError { border-radius: 6px; padding: 7px 9px; font-size: @FONT_CAPTION@; }
QLabel#statusNeutral { color: @CHARCOAL@; background: @SOFT_NEUTRAL@; border: 1px solid @BORDER@; }
QLabel#statusSuccess { color: @SAGE_TEAL@; background: @SOFT_TEAL@; border: 1px solid @TEAL_BORDER@; }
QLabel#statusWarning { color: @AMBER_TEXT@; background: @AMBER_SOFT@; border: 1px solid @AMBER@; }
QLabel#statusError { color: @RED_TEXT@; background: @RED_SOFT@; border: 1px solid @MUTED_RED@; }
QLineEdit, QComboBox, QSpinBox, QTextEdit { color: @INK_NAVY@; background: @SURFACE@; border: 2px solid @BORDER_STRONG@; border-radius: 6px; min-height: 32px; padding: 0 8px; selection-background-color: @SOFT_TEAL@; selection-color: @INK_NAVY@; }
QTextEdit { padding: 6px 8px; }
QLineEdit:hover, QComboBox:hover, QSpinBox:hover, QTextEdit:hover { border-color: @CHARCOAL@; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QTextEdit:focus { border-color: @SAGE_TEAL@; }
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled, QTextEdit:disabled { color: @DISABLED_TEXT@; background: @DISABLED_BG@; border-color: @DISABLED_BORDER@; }
QLineEdit[explaining="true"] { color: @MUTED_TEXT@; }
QLineEdit[fieldError="true"], QComboBox[fieldError="true"], QSpinBox[fieldError="true"] { border-color: @RED_TEXT@; background: @RED_SOFT@; }
QCheckBox { spacing: 8px; min-height: 24px; }
QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid @BORDER_STRONG@; border-radius: 4px; background: @SURFACE@; }
QCheckBox::indicator:hover { border-color: @SAGE_TEAL@; }
QCheckBox::indicator:checked { border-color: @SAGE_TEAL@; background: @SAGE_TEAL@; }
QCheckBox::indicator:disabled { border-color: @DISABLED_BORDER@; background: @DISABLED_BG@; }
QPushButton { min-height: 32px; border-radius: 6px; padding: 0 12px; }
QPushButton#primaryButton { color: @SURFACE@; background: @SAGE_TEAL@; border: 2px solid @SAGE_TEAL@; min-height: 36px; padding: 0 16px; font-weight: 600; }
QPushButton#primaryButton:hover { background: @TEAL_HOVER@; border-color: @TEAL_HOVER@; }
QPushButton#primaryButton:pressed { background: @TEAL_PRESSED@; border-color: @TEAL_PRESSED@; }
QPushButton#primaryButton:focus { border-color: @INK_NAVY@; }
QPushButton#primaryButton:disabled { color: @SURFACE@; background: @DISABLED_TEXT@; border-color: @DISABLED_TEXT@; }
QPushButton#secondaryButton { color: @INK_NAVY@; background: @SURFACE@; border: 2px solid @BORDER_STRONG@; }
QPushButton#secondaryButton:hover { background: @SOFT_NEUTRAL@; border-color: @CHARCOAL@; }
QPushButton#secondaryButton:pressed { background: @SOFT_TEAL@; }
QPushButton#secondaryButton:focus { border-color: @SAGE_TEAL@; }
QPushButton#secondaryButton:disabled { color: @DISABLED_TEXT@; background: @DISABLED_BG@; border-color: @DISABLED_BORDER@; }
QPushButton#dangerButton { color: @SURFACE@; background: @MUTED_RED@; border: 2px solid @MUTED_RED@; padding: 0 10px; font-weight: 600; }
QPushButton#dangerButton:hover { background: @RED_HOVER@; border-color: @RED_HOVER@; }
QPushButton#dangerButton:focus { border-color: @INK_NAVY@; }
QPushButton#dangerButton:disabled { color: @DISABLED_TEXT@; background: @DISABLED_BG@; border-color: @DISABLED_BORDER@; }
QDialogButtonBox QPushButton { color: @INK_NAVY@; background: @SURFACE@; border: 2px solid @BORDER_STRONG@; min-width: 64px; padding: 0 16px; font-weight: 600; }
QDialogButtonBox QPushButton:hover { background: @SOFT_NEUTRAL@; border-color: @CHARCOAL@; }
QDialogButtonBox QPushButton:pressed { background: @SOFT_TEAL@; }
QDialogButtonBox QPushButton:focus { border-color: @SAGE_TEAL@; }
QDialogButtonBox QPushButton:default { color: @SURFACE@; background: @SAGE_TEAL@; border-color: @SAGE_TEAL@; }
QDialogButtonBox QPushButton:default:hover { background: @TEAL_HOVER@; border-color: @TEAL_HOVER@; }
QDialogButtonBox QPushButton:default:pressed { background: @TEAL_PRESSED@; border-color: @TEAL_PRESSED@; }
QDialogButtonBox QPushButton:default:focus { border-color: @INK_NAVY@; }
QDialogButtonBox QPushButton:disabled { color: @DISABLED_TEXT@; background: @DISABLED_BG@; border-color: @DISABLED_BORDER@; }
QTableView QLineEdit, QTableView QComboBox, QTableView QSpinBox, QTableView QPushButton { min-height: 22px; padding: 0 6px; }
QTableView { color: @INK_NAVY@; background: @SURFACE@; alternate-background-color: @ALT_ROW@; border: 1px solid @BORDER@; border-radius: 6px; selection-background-color: @SOFT_TEAL@; selection-color: @INK_NAVY@; }
QTableView:focus { border-color: @SAGE_TEAL@; }
QTableView::item { border-bottom: 1px solid @ROW_LINE@; padding: 0 6px; }
QTableView::item:selected { background: @SOFT_TEAL@; }
QHeaderView { font-size: @FONT_CAPTION@; font-weight: 600; }
QHeaderView::section { color: @CHARCOAL@; background: @SOFT_NEUTRAL@; border: 0; border-bottom: 1px solid @BORDER@; min-height: 32px; padding: 0 6px; font-size: @FONT_CAPTION@; font-weight: 600; }
QTableCornerButton::section { background: @SOFT_NEUTRAL@; border: 0; }
QScrollArea { background: transparent; border: 0; }
QScrollArea#navigationScroll { background: @INK_NAVY@; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: @SCROLL_HANDLE@; border: 3px solid transparent; border-radius: 6px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: @SCROLL_HANDLE_HOVER@; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: @SCROLL_HANDLE@; border: 3px solid transparent; border-radius: 6px; min-width: 32px; }
QScrollBar::handle:horizontal:hover { background: @SCROLL_HANDLE_HOVER@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";

// Writes a font size as a style sheet length. QString::number ignores the user's locale, so the
// decimal separator is a point even where the system writes a comma, which the sheet's syntax
// could not take.
QString points(double size)
{
    // The 'g' format drops trailing zeros: 10.5 becomes "10.5pt" and 10.0 becomes "10pt". With six
    // significant digits, a size of a million or more would switch to exponent notation, far
    // beyond what a font uses.
    return QString::number(size, 'g', 6) + QStringLiteral("pt");
}

// A family name goes into the sheet as one double-quoted string, so a quote
// or backslash inside it cannot end the string early.
QString quoted_family(const QString& family)
{
    // Works on a copy, because QString::replace edits in place and the caller's name must stay as
    // it was.
    QString escaped = family;
    // Backslashes are doubled before the quotes are escaped. In the other order the backslash
    // added for a quote would be doubled too: A"B would become A\"B and then A\\"B, where the
    // quote ends the string after all.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // The outer quotes are added after the escaping, so they remain the only unescaped ones and
    // mark where the name starts and ends. They also keep a family name with spaces together as
    // one value.
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// Builds the palette in layers: first one colour per role for all states, then the disabled text
// colours over it, then the placeholder colour. Later calls overwrite earlier ones for the same
// role and group, so the order of the steps decides the result.
QPalette build_palette()
{
    // Roles that are not set below stay unset in this object, which leaves their colours to Qt's
    // own palette resolution.
    QPalette palette;
    // One row per role, holding the theme constant as text; QColor parses it in the loop below.
    // Text drawn on a window, in a field and on a button shares one colour, and so does
    // highlighted text, because the highlight is a background that the same ink is drawn on.
    const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, IVORY},          {QPalette::WindowText, INK_NAVY}, {QPalette::Base, SURFACE},
        {QPalette::AlternateBase, ALT_ROW}, {QPalette::Text, INK_NAVY},       {QPalette::Button, SURFACE},
        {QPalette::ButtonText, INK_NAVY},   {QPalette::Highlight, SOFT_TEAL}, {QPalette::HighlightedText, INK_NAVY},
    };
    // QPalette::All covers the active, inactive and disabled groups at once, so a window looks the
    // same when it loses focus.
    for (const auto& [role, colour] : roles) {
        palette.setColor(QPalette::All, role, QColor(QString::fromLatin1(colour)));
    }
    // Has to come after the loop above, which also fills the disabled group. WindowText, for
    // example, first gets INK_NAVY in all three groups, and here only its disabled entry changes
    // to DISABLED_TEXT. The backgrounds are not listed, so they keep the same colour when
    // disabled.
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        palette.setColor(QPalette::Disabled, role, QColor(QString::fromLatin1(DISABLED_TEXT)));
    }
    // Set for the disabled group as well, so a placeholder keeps this colour in a disabled field
    // instead of taking DISABLED_TEXT. The event filter below restores the same constant.
    palette.setColor(QPalette::All, QPalette::PlaceholderText, QColor(QString::fromLatin1(MUTED_TEXT)));
    return palette;
}

// Registers the object as a filter on the whole application, so input widgets created later are
// covered without any call of their own. Qt drops the filter when this object is destroyed, so its
// lifetime, usually that of `parent`, is how long placeholders are kept readable.
ReadablePlaceholders::ReadablePlaceholders(QObject* parent) : QObject(parent)
{
    // qApp is null until the QApplication has been constructed, so this object must be created
    // after it.
    qApp->installEventFilter(this);
}

// Repairs the placeholder colour when a line edit, combo box or text edit has just been styled,
// and lets the event through in every case. It runs before the widget handles the event itself.
// The colour is compared first and written only when it differs, which also stops the filter from
// triggering itself without end.
bool ReadablePlaceholders::eventFilter(QObject* watched, QEvent* event)
{
    // The style sheet sets the palette whenever it styles a widget: the
    // first time, and again when a sheet above it changes.
    const bool styled = event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
                        event->type() == QEvent::PaletteChange;
    // Every event of the program passes here: the type is asked first.
    if (styled && (qobject_cast<QLineEdit*>(watched) != nullptr || qobject_cast<QComboBox*>(watched) != nullptr ||
                   qobject_cast<QTextEdit*>(watched) != nullptr)) {
        // The cast needs no check of its own: the three classes tested above all derive from
        // QWidget.
        auto* widget = static_cast<QWidget*>(watched);
        const QColor readable(QString::fromLatin1(MUTED_TEXT));
        // Setting a palette sends the widget a PaletteChange event, which passes through this
        // filter again before setPalette returns. On that second pass the colour already matches,
        // so nothing is set and the recursion ends there; without the comparison it would not
        // stop.
        if (widget->palette().color(QPalette::PlaceholderText) != readable) {
            // Starts from the widget's current palette, so the colours that the style sheet gave
            // its other roles survive and only the placeholder changes.
            QPalette palette = widget->palette();
            // The comparison above looks at the widget's current colour group alone, while this
            // writes all groups, so enabling or disabling the field later finds the colour in
            // place.
            palette.setColor(QPalette::All, QPalette::PlaceholderText, readable);
            widget->setPalette(palette);
        }
    }
    // The base class returns false, so the event goes on to the widget. Returning true would
    // swallow it and the widget would miss its own style and palette changes.
    return QObject::eventFilter(watched, event);
}

// Fills the template by plain text replacement and returns the finished sheet; nothing here checks
// that the result is valid. `font_family` is one bare family name: it is quoted as a single
// string, so a comma-separated list of fallbacks would be taken as one name.
QString build_stylesheet(const QString& font_family)
{
    // Each @NAME@ used in the template needs a row here, since one without a row would stay in the
    // sheet as literal text. The @ at both ends keeps names that share a beginning apart:
    // @NAV_TEXT@ does not match inside @NAV_TEXT_MUTED@. The family must stay in the first row,
    // because the loop below walks the table backwards and has to reach it last.
    const std::pair<const char*, QString> substitutions[] = {
        {"@FAMILY@", quoted_family(font_family)},
        {"@FONT_BODY@", points(FONT_BODY)},
        {"@FONT_CAPTION@", points(FONT_CAPTION)},
        {"@FONT_SECTION@", points(FONT_SECTION)},
        {"@FONT_PAGE_TITLE@", points(FONT_PAGE_TITLE)},
        {"@FONT_BRAND@", points(FONT_BRAND)},
        {"@FONT_METRIC@", points(FONT_METRIC)},
        {"@IVORY@", IVORY},
        {"@CHARCOAL@", CHARCOAL},
        {"@INK_NAVY@", INK_NAVY},
        {"@SAGE_TEAL@", SAGE_TEAL},
        {"@AMBER@", AMBER},
        {"@MUTED_RED@", MUTED_RED},
        {"@SURFACE@", SURFACE},
        {"@BORDER@", BORDER},
        {"@SOFT_TEAL@", SOFT_TEAL},
        {"@SOFT_NEUTRAL@", SOFT_NEUTRAL},
        {"@BORDER_STRONG@", BORDER_STRONG},
        {"@ROW_LINE@", ROW_LINE},
        {"@ALT_ROW@", ALT_ROW},
        {"@NAV_TEXT@", NAV_TEXT},
        {"@NAV_TEXT_MUTED@", NAV_TEXT_MUTED},
        {"@NAV_HOVER@", NAV_HOVER},
        {"@TEAL_HOVER@", TEAL_HOVER},
        {"@TEAL_PRESSED@", TEAL_PRESSED},
        {"@TEAL_BORDER@", TEAL_BORDER},
        {"@AMBER_TEXT@", AMBER_TEXT},
        {"@RED_TEXT@", RED_TEXT},
        {"@MUTED_TEXT@", MUTED_TEXT},
        {"@AMBER_SOFT@", AMBER_SOFT},
        {"@RED_SOFT@", RED_SOFT},
        {"@RED_HOVER@", RED_HOVER},
        {"@DISABLED_BG@", DISABLED_BG},
        {"@DISABLED_TEXT@", DISABLED_TEXT},
        {"@DISABLED_BORDER@", DISABLED_BORDER},
        {"@SCROLL_HANDLE@", SCROLL_HANDLE},
        {"@SCROLL_HANDLE_HOVER@", SCROLL_HANDLE_HOVER},
    };
    QString sheet = QString::fromUtf8(STYLE_SHEET_TEMPLATE);
    // The family goes in last so that a family name which happens to contain
    // an @NAME@ token is never substituted itself.
    for (auto it = std::rbegin(substitutions); it != std::rend(substitutions); ++it) {
        // Replaces every occurrence of the token, so one row serves all the rules that use it.
        // With a family named X@IVORY@, the IVORY row has already run by the time the name is
        // inserted, and the name reaches the sheet unchanged.
        sheet.replace(QString::fromLatin1(it->first), it->second);
    }
    return sheet;
}

} // namespace orvane::ui

/*
 * Builds the input controls of the forms and reads typed months and dates back out of them. The
 * editors for months and dates get an input mask and a placeholder, and their readers turn text
 * that does not parse into a FieldError carrying the editor, so a page can mark the field at
 * fault. The combo and spin boxes let the mouse wheel pass, so scrolling a page cannot change a
 * value. Behaviour added to existing widgets lives in event filters that are children of the
 * widget they watch and are destroyed with it.
 */
#include "ui/common/inputs.h"

#include "common/text.h"
#include "ui/common/combo_accessible.h"
#include "ui/common/field_error.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTableWidget>
#include <QWheelEvent>

#include <algorithm>

namespace orvane::ui {

namespace {

QTableWidget* enclosing_table(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* table = qobject_cast<QTableWidget*>(parent)) {
            return table;
        }
    }
    return nullptr;
}

std::string trimmed_text(const QLineEdit* editor)
{
    return orvane::text::trim(editor->text().toStdString());
}

// Takes the input mask off while the editor is unfocused and holds no input. Qt draws a
// placeholder only over empty text, and a masked editor is never empty: its separators remain, as
// in "--" for a date. The mask is copied once, in the constructor, so it must be set on the editor
// before this object is made.
class MaskWhileEditing : public QObject {
  public:
    explicit MaskWhileEditing(QLineEdit* editor) : QObject(editor), editor_(editor), mask_(editor->inputMask())
    {
        editor->installEventFilter(this);
        // Text set by code arrives without a focus event; this gives it the mask back, or drops
        // the mask when the text is cleared.
        connect(editor, &QLineEdit::textChanged, this, [this] { apply(editor_->hasFocus()); });
        apply(editor->hasFocus());
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            apply(true);
        } else if (event->type() == QEvent::FocusOut) {
            apply(false);
        }
        // The event is only observed; the editor must still handle its own focus change.
        return false;
    }

  private:
    // The mask's separators alone are no input.
    bool holds_input() const
    {
        const QString text = editor_->text();
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
    }

    void apply(bool focused)
    {
        const bool masked = !editor_->inputMask().isEmpty();
        const bool wanted = focused || holds_input();
        // Changing the mask can change the text and so call this again; the comparison ends that
        // round and spares needless resets.
        if (wanted != masked) {
            editor_->setInputMask(wanted ? mask_ : QString());
        }
    }

    QLineEdit* editor_;
    QString mask_;
};

// Tells whether Enter in the focused widget should press the section's button. Fields inside an
// item view do not count, so Enter in a table cell's editor does not submit the form around the
// table. Buttons and read-only lines do not count either.
bool takes_enter_for_its_section(const QWidget* focused, const QWidget* section)
{
    if (focused == nullptr || !section->isAncestorOf(focused)) {
        return false;
    }
    for (const QWidget* parent = focused->parentWidget(); parent != section; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(parent) != nullptr) {
            return false;
        }
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(focused)) {
        return !line->isReadOnly();
    }
    return qobject_cast<const QAbstractSpinBox*>(focused) != nullptr ||
           qobject_cast<const QComboBox*>(focused) != nullptr || qobject_cast<const QCheckBox*>(focused) != nullptr;
}

// Fields leave Enter to their parents, so the section hears it last.
class EnterPressesButton : public QObject {
  public:
    EnterPressesButton(QWidget* section, QAbstractButton* button) : QObject(section), section_(section), button_(button)
    {
        section->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != section_ || event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The Enter key of the number pad carries KeypadModifier, so that one is ignored;
        // Ctrl+Enter or Shift+Enter is passed on.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter || !plain || button_.isNull() || !button_->isEnabled() || !button_->isVisible() ||
            !takes_enter_for_its_section(QApplication::focusWidget(), section_)) {
            return QObject::eventFilter(watched, event);
        }
        button_->click();
        // Stops the key here, so that no widget further out acts on the same press.
        return true;
    }

  private:
    QWidget* section_;
    // The button may be destroyed before the section, so it is held by a pointer that turns null.
    // The section is this object's parent and needs no such guard.
    QPointer<QAbstractButton> button_;
};

} // namespace

void press_on_enter(QWidget* section, QAbstractButton* button)
{
    new EnterPressesButton(section, button);
}

// Call this after setInputMask(): the mask found on the editor now is the one restored later.
void show_hint_while_empty(QLineEdit* editor)
{
    new MaskWhileEditing(editor);
}

NoWheelComboBox::NoWheelComboBox(QWidget* parent) : QComboBox(parent)
{
    // Focus by click and Tab, but not by the wheel, which QComboBox would otherwise accept.
    setFocusPolicy(Qt::StrongFocus);
    use_combo_accessible();
}

// Widens the list to its longest text, since the box itself may be narrower. The items are
// measured at each opening because they can change in between: a longest text of 200 px gives a
// list of at least 248.
void NoWheelComboBox::showPopup()
{
    // The list's frame, its scroll bar and the item padding of the style sheet.
    constexpr int LIST_CHROME = 48;
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int index = 0; index < count(); ++index) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(index)));
    }
    view()->setMinimumWidth(widest + LIST_CHROME);
    QComboBox::showPopup();
}

void NoWheelComboBox::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event goes on to the parent, so the page scrolls and the selection stays.
    event->ignore();
}

void NoWheelComboBox::paintEvent(QPaintEvent* /*event*/)
{
    // As QComboBox paints itself, less the arrow's button.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRectF arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);

    // The arrow is a triangle pointing down, centred where the style would put its own: around
    // (100, 12) its corners are (95.5, 9.5), (104.5, 9.5) and (100, 14.5).
    constexpr double HALF_WIDTH = 4.5;
    constexpr double HEIGHT = 5.0;
    const QPointF centre = arrow.center();
    const QPointF corners[] = {
        {centre.x() - HALF_WIDTH, centre.y() - HEIGHT / 2},
        {centre.x() + HALF_WIDTH, centre.y() - HEIGHT / 2},
        {centre.x(), centre.y() + HEIGHT / 2},
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QString::fromLatin1(isEnabled() ? INK_NAVY : DISABLED_TEXT)));
    painter.drawPolygon(corners, 3);
}

TickCheckBox::TickCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void TickCheckBox::paintEvent(QPaintEvent* event)
{
    // The base class paints first; the ring and the tick go on top of it.
    QCheckBox::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        // Qt's focus frame here is a pale dotted line: the label is ringed in
        // the accent colour instead.
        const QRectF label = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this);
        painter.setPen(QPen(QColor(QString::fromLatin1(SAGE_TEAL)), FOCUS_WIDTH));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(label.adjusted(1, 1, -1, -1), 4, 4);
    }
    if (!isChecked()) {
        return;
    }
    const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // Maps fractions of the indicator to pixels, so the tick scales with the box: in a 20 px box
    // at the origin, (0.27, 0.52) is (5.4, 10.4).
    const auto at = [&box](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    const QPointF tick[] = {at(0.27, 0.52), at(0.44, 0.69), at(0.75, 0.34)};
    painter.setPen(QPen(QColor(QString::fromLatin1(isEnabled() ? SURFACE : DISABLED_TEXT)), 2.0, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(tick, 3);
}

RowNavigatingMoneySpinBox::RowNavigatingMoneySpinBox(QWidget* parent) : QSpinBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void RowNavigatingMoneySpinBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

// Up and Down move to the same column of the neighbouring row instead of stepping the amount.
// Outside a table, or when no cell lies under the editor, they step the value as in any spin box.
void RowNavigatingMoneySpinBox::keyPressEvent(QKeyEvent* event)
{
    const bool up = event->key() == Qt::Key_Up;
    if (!up && event->key() != Qt::Key_Down) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    QTableWidget* table = enclosing_table(this);
    if (table == nullptr) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    // indexAt() expects viewport coordinates. Asking by position gives the row the editor is in
    // now, with no stored row number to keep up to date.
    const QPoint centre = mapTo(table->viewport(), rect().center());
    const QModelIndex index = table->indexAt(centre);
    if (!index.isValid()) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    const int target_row = index.row() + (up ? -1 : 1);
    if (target_row >= 0 && target_row < table->rowCount()) {
        if (QWidget* target = table->cellWidget(target_row, index.column())) {
            target->setFocus(Qt::OtherFocusReason);
            if (auto* spin_box = qobject_cast<QAbstractSpinBox*>(target)) {
                spin_box->selectAll();
            }
        }
    }
    // Accepted even when there is no row or editor to move to, so Up in the first row does not
    // change the amount.
    event->accept();
}

QLineEdit* month_edit(const Date& today)
{
    // The first seven characters of the ISO date are the month: "2025-03-14" gives "2025-03".
    auto* editor = new QLineEdit(QString::fromStdString(format_date(today).substr(0, 7)));
    // A 0 in the mask allows a digit but does not require one, so a half-typed month is possible
    // and is judged only when selected_month() reads it.
    editor->setInputMask(QStringLiteral("0000-00;_"));
    editor->setPlaceholderText(QStringLiteral("YYYY-MM"));
    editor->setAccessibleName(QStringLiteral("대상 연월"));
    editor->setMaximumWidth(SHORT_FIELD_WIDTH);
    show_hint_while_empty(editor);
    return editor;
}

// Any failure of the parser is replaced by one code tied to the editor, whatever the parser itself
// reported.
domain::YearMonth selected_month(QLineEdit* editor)
{
    try {
        return domain::YearMonth::parse(trimmed_text(editor));
    } catch (const std::exception&) {
        throw FieldError("invalid_year_month", editor);
    }
}

QLineEdit* _form_date(const QString& accessible_name, const Date& today)
{
    auto* editor = new QLineEdit(QString::fromStdString(format_date(today)));
    editor->setInputMask(QStringLiteral("0000-00-00;_"));
    editor->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    editor->setAccessibleName(accessible_name);
    // A squeezed row must never cut a date short: room for the ten characters
    // plus the style sheet's padding and border on both sides.
    constexpr int PADDING_AND_BORDER = 2 * (8 + 2) + 8;
    editor->setMinimumWidth(editor->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + PADDING_AND_BORDER);
    show_hint_while_empty(editor);
    return editor;
}

Date _date_from_editor(QLineEdit* editor)
{
    const auto date = parse_date(trimmed_text(editor));
    if (!date) {
        throw FieldError("invalid_date", editor);
    }
    return *date;
}

// Shows a value that comes from the program, not from the user. Signals are blocked so that
// listeners do not take it for an edit; a mark set by mark_field() therefore stays too.
void show_in_editor(QComboBox* box, int index)
{
    if (box->currentIndex() != index) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    }
}

void show_in_editor(QSpinBox* editor, int value)
{
    // An equal value is not set again, which would reformat text the user is still typing, such as
    // "1000" into "1,000".
    if (editor->value() != value) {
        const QSignalBlocker quiet(editor);
        editor->setValue(value);
    }
}

QSpinBox* _money_editor(int value)
{
    auto* editor = new RowNavigatingMoneySpinBox;
    // Separators follow the locale; the Korean one groups with commas like
    // every amount the program shows.
    editor->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // The range must come before the value: a new spin box allows 0 to 99 and would cut 150000 to
    // 99. Values outside the range set here are clamped in the same way.
    editor->setRange(0, MONEY_EDITOR_LIMIT);
    editor->setGroupSeparatorShown(true);
    editor->setSuffix(QStringLiteral(" 원"));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setValue(value);
    return editor;
}

QSpinBox* _signed_money_editor()
{
    QSpinBox* editor = _money_editor(0);
    editor->setRange(-MONEY_EDITOR_LIMIT, MONEY_EDITOR_LIMIT);
    return editor;
}

QPushButton* _primary(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("primaryButton"));
    // Lets Enter press the button while it has the focus, outside a dialog too. This adds to
    // press_on_enter(), which acts only when the focus is in a field.
    button->setAutoDefault(true);
    return button;
}

QPushButton* _secondary(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("secondaryButton"));
    return button;
}

} // namespace orvane::ui

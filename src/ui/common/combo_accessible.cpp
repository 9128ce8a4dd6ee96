/*
 * Gives combo boxes an accessible interface of their own, with the current entry as value and the
 * popup's list as the single child. Qt asks the registered factory for an interface; it answers
 * for one class and returns null otherwise, which lets Qt go on to its other choices.
 */
#include "ui/common/combo_accessible.h"

#include "ui/common/inputs.h"

#include <QAbstractItemView>

namespace orvane::ui {

ComboAccessible::ComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

QComboBox* ComboAccessible::box() const
{
    // The constructor accepts only a QComboBox, so the cast holds.
    return static_cast<QComboBox*>(widget());
}

QString ComboAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value) {
        return box()->currentText();
    }
    // The accessible name, else the text of the label whose buddy it is.
    return QAccessibleWidget::text(type);
}

int ComboAccessible::childCount() const
{
    return box()->view() != nullptr ? 1 : 0;
}

QAccessibleInterface* ComboAccessible::child(int index) const
{
    return index == 0 && box()->view() != nullptr ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
}

// Mirrors child(): the list is index 0, and anything else, null included, is -1.
int ComboAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child != nullptr && child->object() == box()->view() ? 0 : -1;
}

QStringList ComboAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void ComboAccessible::doAction(const QString& action)
{
    // Both actions open the list; other names go to the base class.
    if (action == showMenuAction() || action == pressAction()) {
        box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}

namespace {

QAccessibleInterface* combo_interface(const QString& class_name, QObject* object)
{
    // Qt asks again with each base class name in turn, so a subclass without an interface of its
    // own is matched here too.
    if (class_name == QLatin1String(NoWheelComboBox::staticMetaObject.className())) {
        if (auto* box = qobject_cast<NoWheelComboBox*>(object)) {
            return new ComboAccessible(box);
        }
    }
    return nullptr;
}

} // namespace

void use_combo_accessible()
{
    // Qt keeps the factories for the life of the program; the first combo
    // box made registers this one.
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(&combo_interface), true);
}

} // namespace orvane::ui

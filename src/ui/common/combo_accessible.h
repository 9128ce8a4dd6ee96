#pragma once

// What a screen reader reads for the program's combo boxes. Qt's own
// interface names a combo box on Linux by its current entry and leaves its
// label to a relation, so "강사 보기 설정" was read as "재직": this one is
// named by its accessible name or its label on every platform, with the
// entry as its value.

#include <QAccessibleWidget>
#include <QComboBox>

namespace orvane::ui {

class ComboAccessible : public QAccessibleWidget {
  public:
    explicit ComboAccessible(QComboBox* box);

    QString text(QAccessible::Text type) const override;
    // The list it opens, as Qt's own interface gives it.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;

  private:
    QComboBox* box() const;
};

// Makes ComboAccessible the interface of every NoWheelComboBox; once is enough.
void use_combo_accessible();

} // namespace orvane::ui

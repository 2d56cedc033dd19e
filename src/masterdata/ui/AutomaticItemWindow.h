#pragma once
// One automatic item of an employee: the item chosen by description, and the quantity and
// unit value where the item's rules let the user give them.

#include <QDialog>
#include <optional>

#include "masterdata/Employees.h"

class QComboBox;
class QLineEdit;

namespace tavernix::masterdata::ui {

class AutomaticItemWindow : public QDialog {
    Q_OBJECT
public:
    // item: the row edited; none for a new row.
    AutomaticItemWindow(CompanyDatabases dbs, int employee, std::optional<int> item, QWidget* parent = nullptr);

    QComboBox* itemCombo() const { return item_; }
    QLineEdit* quantityEdit() const { return quantity_; }
    QLineEdit* valueEdit() const { return value_; }
    void applyEnabling();
    void gravarClick();

private:
    CompanyDatabases dbs_;
    int employee_;
    std::optional<int> original_;
    std::optional<store::Row> asRead_; // the item's row as read, for the save's check
    QComboBox* item_;
    QLineEdit *quantity_, *value_;
    std::vector<store::Row> items_;
};

} // namespace tavernix::masterdata::ui

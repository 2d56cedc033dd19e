#pragma once
// The new-employee dialog: proposes a number, checks it, and saves at once the automatic
// items of the salary and meal allowance typed; the employee itself is saved from the
// employee window.

#include <QDialog>

#include "masterdata/Employees.h"

class QLineEdit;
class QPushButton;

namespace tavernix::masterdata::ui {

class NewEmployeeWindow : public QDialog {
    Q_OBJECT
public:
    NewEmployeeWindow(CompanyDatabases dbs, QWidget* parent = nullptr);
    // The values confirmed (valid after "yes").
    const NewEmployee& result() const { return result_; }

    QLineEdit* numberEdit() const { return number_; }

private:
    void showEvent(QShowEvent* e) override;
    void inserirClick();

    CompanyDatabases dbs_;
    QLineEdit *number_, *name_, *salary_, *meal_;
    NewEmployee result_;
};

} // namespace tavernix::masterdata::ui

#pragma once
// The employee window: every field of the employee record, the enabling rules, the derived
// hourly wage, and the two lists of the employee (automatic items and holiday periods).

#include <QDialog>
#include <optional>

#include "masterdata/Employees.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

class QVBoxLayout;

namespace tavernix::ui {
class RecordNavigator;
}

namespace tavernix::masterdata::ui {

class FormBinder;
class IdentifierWatch;

class EmployeeWindow : public QDialog {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    EmployeeWindow(CompanyDatabases dbs, std::string companyCode, QWidget* parent = nullptr);

    // Browses an existing employee.
    int showEmployee(int number);
    // Shows a new, not yet saved employee.
    int showNew(const store::Row& record);

    State state() const { return state_; }
    int currentNumber() const { return number_; }
    FormBinder& binder() const { return *binder_; }
    QPushButton* exitButton() const { return exit_; }
    QPushButton* cancelButton() const { return cancel_; }
    IdentifierWatch& identifierWatch() const { return *identifiers_; }

    // Buttons of the two lists (for the main window's shortcuts and the tests).
    void autoInsert();
    void autoEdit();
    void autoDelete();
    void holidayInsert();
    void holidayEdit();
    void holidayDelete();

private:
    void build();
    void addTaxResidenceFields(QVBoxLayout* lay, FormBinder* b,
                               const std::vector<std::pair<QString, store::Value>>& yesNo);
    void fillLists();
    void loadEmployee(int number);
    void applyState();
    void applyEnablingRules();
    void fieldChanged(const QString& column);
    void fieldLeft(const QString& column);
    void startEditing();
    void exitClick();
    void cancelClick();
    void navigate(int button);
    void refreshAutoList();
    HolidayPeriod holidayAt(int row) const;
    void refreshHolidayList();
    void reject() override;

    CompanyDatabases dbs_;
    std::string companyCode_;
    FormBinder* binder_ = nullptr;
    State state_ = State::Browse;
    int number_ = 0;
    store::Row original_;
    QPushButton *exit_ = nullptr, *cancel_ = nullptr;
    tavernix::ui::RecordNavigator* navigator_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget *autoList_ = nullptr, *holidayList_ = nullptr;
    QLabel* irtDate_ = nullptr;
    IdentifierWatch* identifiers_ = nullptr;
};

} // namespace tavernix::masterdata::ui

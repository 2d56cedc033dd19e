#pragma once
// One holiday period of an employee.

#include <QDialog>
#include <optional>

#include "masterdata/Employees.h"

class QLineEdit;

namespace tavernix::masterdata::ui {

class HolidayPeriodWindow : public QDialog {
    Q_OBJECT
public:
    HolidayPeriodWindow(store::Database& company, int employee, std::optional<HolidayPeriod> period,
                        QWidget* parent = nullptr);

private:
    void gravarClick();

    store::Database& company_;
    int employee_;
    std::optional<HolidayPeriod> period_;
    QLineEdit *start_, *end_;
};

} // namespace tavernix::masterdata::ui

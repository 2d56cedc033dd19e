#pragma once
// "Cálculo dos valores de Layoff": what the employer pays for the hours worked under a
// layoff scheme, the minimum pay due, the compensation and its split, and the two lines to
// enter in manual processing. It only shows figures; it writes nothing.

#include <QDialog>
#include <vector>

#include "payroll/tax/LawParameters.h"
#include "payroll/tax/Layoff.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavernix::payroll::ui {

class LayoffWindow : public QDialog {
    Q_OBJECT
public:
    // The zone's minimum wage and layoff cap of the month, as the command line and the runs
    // read them from the yearly parameters.
    explicit LayoffWindow(LayoffValues values, QWidget* parent = nullptr);

    void setPay(double pay);
    void recalculate();
    const LayoffResult& result() const { return result_; }

    // Results, in the order of the window: (3), (4), (5), (6), (7), then the salary line's
    // days, daily value, total and the compensation line's days, daily value, total.
    std::vector<QLabel*> results;

private:
    QLineEdit* pay = nullptr;     // (1)
    QLineEdit* percent = nullptr; // (2)
    QLineEdit* days = nullptr;
    QPushButton* calculateButton = nullptr;
    QPushButton* closeButton = nullptr;
    LayoffValues values_;
    LayoffResult result_;
};

} // namespace tavernix::payroll::ui

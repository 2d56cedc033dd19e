#pragma once
// "   Alteração Manual do Valor de IRS": the employee's IRS of this run typed by hand.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavernix::payroll::ui {

class IrsOverrideDialog : public QDialog {
    Q_OBJECT
public:
    IrsOverrideDialog(double current, QWidget* parent = nullptr);

    double current() const { return current_; }
    // The value typed; valid after the dialog closed with "&Alterar".
    double typed() const { return typed_; }
    void changeClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* currentValue = nullptr; // "Valor actual"
    QLineEdit* newValue = nullptr;     // "Novo valor"
    QPushButton* changeButton = nullptr;
    QPushButton* cancelButton = nullptr;
    double current_;
    double typed_ = 0;
};

} // namespace tavernix::payroll::ui

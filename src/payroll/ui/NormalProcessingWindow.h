#pragma once
// "Processamento Automatico": every active employee of a number range paid the automatic
// items of the employee file on the run date, replacing what that date held for them.

#include "payroll/ui/ProcessingWizard.h"

namespace tavernix::ui {
class DateField;
}

class QLineEdit;
class QSpinBox;

namespace tavernix::payroll::ui {

class NormalProcessingWindow : public ProcessingWizard {
    Q_OBJECT
public:
    NormalProcessingWindow(ProgramIdentity& id, store::DataModule& dm, tavernix::ui::WindowRegistry* registry,
                           QWidget* parent = nullptr);

protected:
    void buildDataPage(QFormLayout* form) override;
    void focusDataPage() override;
    bool checkData() override;
    Run prepareRun() override;
    Scope scope() const override;

private:
    tavernix::ui::DateField* runDate = nullptr; // "Data do Processamento :"
    QLineEdit* salaryDays = nullptr;            // "Dias de Vencimento :"
    QLineEdit* mealDays = nullptr;              // "Dias de Alimentação :"
    QSpinBox* fromEmployee = nullptr;           // "Desde o Funcionário Nº :"
    QSpinBox* toEmployee = nullptr;             // "Até ao Funcionário Nº :"
};

} // namespace tavernix::payroll::ui

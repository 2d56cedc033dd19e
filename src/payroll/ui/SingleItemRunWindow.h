#pragma once
// "Processamento Especial": one chosen item paid to every active employee of a number
// range on its own date, ignoring the employees' automatic items (typically a subsidy).

#include "payroll/ui/ProcessingWizard.h"

namespace tavernix::ui {
class DateField;
}

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tavernix::payroll::ui {

class SingleItemRunWindow : public ProcessingWizard {
    Q_OBJECT
public:
    SingleItemRunWindow(ProgramIdentity& id, store::DataModule& dm, tavernix::ui::WindowRegistry* registry,
                        QWidget* parent = nullptr);

protected:
    void buildDataPage(QFormLayout* form) override;
    void focusDataPage() override;
    bool checkData() override;
    Run prepareRun() override;
    Scope scope() const override;

private:
    tavernix::ui::DateField* runDate = nullptr;
    QLineEdit* quantity = nullptr; // "Dias de Vencimento :"
    QSpinBox* fromEmployee = nullptr;
    QSpinBox* toEmployee = nullptr;
    QSpinBox* itemCode = nullptr;  // "Cód."
    QComboBox* itemList = nullptr; // "Descrição": the items of type "A"
};

} // namespace tavernix::payroll::ui

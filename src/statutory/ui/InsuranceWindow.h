#pragma once
// "Mapa para o Seguro": the month's wages of the staff insured with one insurer, as the
// insurers' text file or as a printed list.

#include "statutory/ui/ExportWindow.h"

namespace tavernix::ui {
class DateField;
}

class QComboBox;

namespace tavernix::statutory::ui {

class InsuranceWindow : public ExportWindow {
    Q_OBJECT
public:
    InsuranceWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    void FormShow();
    void GravarClick();

protected:
    void applyDestination() override;

private:
    QComboBox* ComboSeguro;
    tavernix::ui::DateField* DataInicio;
    tavernix::ui::DateField* DataFim;
    QPushButton* BtnValidar;
};

} // namespace tavernix::statutory::ui

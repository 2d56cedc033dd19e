#pragma once
// "Declaração Mensal de Remunerações": the month's income declaration for the tax authority,
// written as the text file its application opens.

#include "statutory/ui/ExportWindow.h"

class QCheckBox;
namespace tavernix::ui {
class DateField;
}

class QComboBox;

namespace tavernix::statutory::ui {

class DmrWindow : public ExportWindow {
    Q_OBJECT
public:
    DmrWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    void FormShow();
    void GravarClick();
    void showFileName();

private:
    QComboBox* ComboMes;
    QSpinBox* Ano;
    tavernix::ui::DateField* DataDeclaracao;
    QCheckBox* CheckSubstituicao;
    tavernix::ui::DateField* DataAlteracao; // of a substitution
    QSpinBox* FuncInicio;
    QSpinBox* FuncFim;
    QRadioButton* RadioContinente;
    QRadioButton* RadioAcores;
    QRadioButton* RadioMadeira;
};

} // namespace tavernix::statutory::ui

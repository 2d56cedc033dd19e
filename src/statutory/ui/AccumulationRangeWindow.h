#pragma once
// "Calcular Acumulados Anuais" and "Limpar Acumulados Anuais": the year's income
// accumulations of a range of employees, recalculated from the runs or cleared.

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

class AccumulationRangeWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Recalculate, Clear };
    AccumulationRangeWindow(ProgramIdentity& id, store::DataModule& dm, Mode mode, QWidget* parent = nullptr);

    void ExecutarClick();

private:
    QSpinBox* Ano;
    QSpinBox* FuncInicio;
    QSpinBox* FuncFim;
    QPushButton* BtnExecutar; // "&Recalcular" or "&Limpar"
    QPushButton* BtnCancelar;
    ProgramIdentity& id_;
    store::DataModule& dm_;
    Mode mode_;
};

} // namespace tavernix::statutory::ui

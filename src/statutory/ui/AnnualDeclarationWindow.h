#pragma once
// "Declaração de Rendimentos - Colectiva" (the file for the tax authority, or the map to
// check it) and "Declaração de Rendimentos - Individual" (one statement per employee).

#include "statutory/ui/ExportWindow.h"

namespace tavernix::ui {
class DateField;
}

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace tavernix::statutory::ui {

// The destination box and "&Gravar" exist for the collective declaration only.
class AnnualDeclarationWindow : public ExportWindow {
    Q_OBJECT
public:
    enum class Kind { Collective, Individual };
    AnnualDeclarationWindow(ProgramIdentity& id, store::DataModule& dm, Kind kind, QWidget* parent = nullptr);

    void GravarClick();
    void ImprimirClick();

private:
    QSpinBox* Ano;
    tavernix::ui::DateField* DataDeclaracao;
    QSpinBox* FuncInicio;
    QSpinBox* FuncFim;
    QLineEdit* Localidade = nullptr; // individual
    QTabWidget* Paginas = nullptr;   // collective: "Imprimir mapa", "Exportar para ficheiro"
    QCheckBox* CheckRosto = nullptr;
    QCheckBox* CheckIntercalares = nullptr;
    QPushButton* BtnImprimir;
    Kind kind_;
};

} // namespace tavernix::statutory::ui

#pragma once
// "Declaração de Rendimentos - Colectiva" (the file for the tax authority, or the map to
// check it) and "Declaração de Rendimentos - Individual" (one statement per employee).

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

class ExportFolderBox;

class AnnualDeclarationWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Collective, Individual };
    AnnualDeclarationWindow(ProgramIdentity& id, store::DataModule& dm, Kind kind, QWidget* parent = nullptr);

    QSpinBox* Ano;
    QDateEdit* DataDeclaracao;
    QSpinBox* FuncInicio;
    QSpinBox* FuncFim;
    QLineEdit* Localidade = nullptr; // individual
    QTabWidget* Paginas = nullptr;   // collective: "Imprimir mapa", "Exportar para ficheiro"
    QCheckBox* CheckRosto = nullptr;
    QCheckBox* CheckIntercalares = nullptr;
    ExportFolderBox* Destino = nullptr;
    QPushButton* BtnGravar = nullptr;
    QPushButton* BtnImprimir;
    QPushButton* BtnSair;

    void GravarClick();
    void ImprimirClick();

protected:
    void done(int result) override;

private:
    ProgramIdentity& id_;
    store::DataModule& dm_;
    Kind kind_;
};

} // namespace tavernix::statutory::ui

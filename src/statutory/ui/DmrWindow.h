#pragma once
// "Declaração Mensal de Remunerações": the month's income declaration for the tax authority,
// written as the text file its application opens.

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

class ExportFolderBox;

class DmrWindow : public QDialog {
    Q_OBJECT
public:
    DmrWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    QComboBox* ComboMes;
    QSpinBox* Ano;
    QDateEdit* DataDeclaracao;
    QSpinBox* FuncInicio;
    QSpinBox* FuncFim;
    QRadioButton* RadioContinente;
    QRadioButton* RadioAcores;
    QRadioButton* RadioMadeira;
    ExportFolderBox* Destino;
    QPushButton* BtnGravar;
    QPushButton* BtnSair;

    void FormShow();
    void GravarClick();
    void showFileName();

protected:
    void done(int result) override;

private:
    ProgramIdentity& id_;
    store::DataModule& dm_;
};

} // namespace tavernix::statutory::ui

#pragma once
// "Quadros de Pessoal": the October staff tables of the single annual report, as XML.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

class ExportFolderBox;

class StaffTablesWindow : public QDialog {
    Q_OBJECT
public:
    StaffTablesWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    QSpinBox* Ano;
    QComboBox* ComboMes;
    QComboBox* ComboEstab;
    ExportFolderBox* Destino;
    QLabel* NotaTexto;
    QPushButton* BtnGravar;
    QPushButton* BtnSair;
    QPushButton* BtnInformacao;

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

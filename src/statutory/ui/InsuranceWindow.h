#pragma once
// "Mapa para o Seguro": the month's wages of the staff insured with one insurer, as the
// insurers' text file or as a printed list.

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

class ExportFolderBox;

class InsuranceWindow : public QDialog {
    Q_OBJECT
public:
    InsuranceWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    QComboBox* ComboSeguro;
    QDateEdit* DataInicio;
    QDateEdit* DataFim;
    QRadioButton* RadioFicheiro;
    QRadioButton* RadioPapel;
    ExportFolderBox* Destino;
    QPushButton* BtnValidar;
    QPushButton* BtnGravar;
    QPushButton* BtnSair;

    void FormShow();
    void GravarClick();

protected:
    void done(int result) override;

private:
    void applyDestination();
    ProgramIdentity& id_;
    store::DataModule& dm_;
};

} // namespace tavernix::statutory::ui

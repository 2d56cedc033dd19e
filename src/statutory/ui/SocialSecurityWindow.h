#pragma once
// "Mapa para a Segurança Social": the month's remuneration declaration as the text file for
// the Social Security portal or as a printed map, by contribution class.

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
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

class SocialSecurityWindow : public QDialog {
    Q_OBJECT
public:
    SocialSecurityWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    QDateEdit* DataInicio;
    QDateEdit* DataFim;
    QRadioButton* RadioFicheiro;
    QRadioButton* RadioPapel;
    QCheckBox* CheckNormal;
    QCheckBox* CheckPat50;
    QCheckBox* CheckPat00;
    QLabel* NotaPrazo;
    ExportFolderBox* Destino;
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

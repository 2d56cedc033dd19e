#pragma once
// "Declaração à Segurança Social" (TFormDeclaracaoSegSocial): the month under the new
// contributory model. The clerk types the month and sees the declaration as the program
// computes it, the exceptions to communicate, the permanent-pay changes, admissions and
// terminations with their deadline (and marks them communicated), and the comparison with
// the values the Social Security computed. The company's early joining is recorded here too.

#include <QDialog>
#include <vector>

#include "statutory/MonthDeclaration.h"
#include "statutory/PermanentPay.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::ui {

class SocialSecurityMonthWindow : public QDialog {
    Q_OBJECT
public:
    SocialSecurityMonthWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent);

    void Calcular();
    void RegistarAdesao();
    void MarcarComunicado();
    void Comparar();
    void Imprimir();

private:
    QLineEdit* Mes = nullptr;        // "mm-aaaa"
    QLineEdit* Adesao = nullptr;     // the month the company joined early, "mm-aaaa" or empty
    QLineEdit* FicheiroSS = nullptr; // the Social Security's values (CSV)
    QLabel* Modelo = nullptr;
    QLabel* Prazos = nullptr;
    QLabel* Totais = nullptr;
    QTabWidget* Paginas = nullptr;
    QTableWidget* Declaracao = nullptr;
    QTableWidget* Excecoes = nullptr;
    QTableWidget* Comunicacoes = nullptr;
    QTableWidget* Diferencas = nullptr;
    QPushButton* BtnCalcular = nullptr;
    QPushButton* BtnAdesao = nullptr;
    QPushButton* BtnMarcar = nullptr;
    QPushButton* BtnProcurar = nullptr;
    QPushButton* BtnComparar = nullptr;
    QPushButton* BtnImprimir = nullptr;
    QPushButton* BtnSair = nullptr;
    bool readMonth(int& year, int& month);
    void showAll();
    ProgramIdentity& id_;
    store::DataModule& dm_;
    bool computed_ = false;
    statutory::MonthDeclaration declaration_;
    std::vector<statutory::Communication> communications_;
};

} // namespace tavernix::ui

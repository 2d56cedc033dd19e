#pragma once
// "Rendimentos de <name>": an employee's annual income accumulations, with the footer sums,
// moving through the employees, and opening each row to see, correct, add or delete it.

#include <vector>

#include <QDialog>

#include "store/Row.h"

class QPushButton;
class QTableWidget;

namespace tavernix::store {
class DataModule;
}

namespace tavernix::statutory::ui {

class AnnualIncomeViewer : public QDialog {
    Q_OBJECT
public:
    AnnualIncomeViewer(store::DataModule& dm, int employee, QWidget* parent = nullptr);

    int employee() const { return employee_; }
    void load();
    void ApagarClick();
    // Opens the row window; tests replace the opener.
    std::function<void(QDialog&)> runDialog = [](QDialog& d) { d.exec(); };

private:
    QTableWidget* Grelha;
    QPushButton* BtnPrimeiro;
    QPushButton* BtnAnterior;
    QPushButton* BtnSeguinte;
    QPushButton* BtnUltimo;
    QPushButton* BtnVer;
    QPushButton* BtnEditar;
    QPushButton* BtnInserir;
    QPushButton* BtnApagar;
    QPushButton* BtnSair;
    void open(int mode);
    void move(int step, bool toEnd);

    store::DataModule& dm_;
    int employee_;
    std::string name_;
    std::vector<int> employees_;
    std::vector<store::Row> rows_;
};

} // namespace tavernix::statutory::ui

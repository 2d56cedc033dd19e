#pragma once
// "Manutenção de Rendimentos": one row of an employee's annual income accumulations, seen,
// corrected or added by hand.

#include <optional>

#include <QDialog>

#include "store/Row.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tavernix::store {
class DataModule;
}

namespace tavernix::statutory::ui {

class AnnualIncomeRowWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode { View, Edit, Insert };
    // `row` is the stored row (View, Edit); Insert starts a new one for the employee.
    AnnualIncomeRowWindow(store::DataModule& dm, Mode mode, int employee, const std::string& employeeName,
                          std::optional<store::Row> row, QWidget* parent = nullptr);

    void GravarClick();

private:
    QLabel* Funcionario;
    QSpinBox* Ano;
    QSpinBox* Reporte;
    QComboBox* ComboRend;
    QDoubleSpinBox* Rendimento;
    QDoubleSpinBox* Retido;
    QDoubleSpinBox* Descontos;
    QDoubleSpinBox* Sindicato;
    QDoubleSpinBox* Taxa2011;
    QComboBox* ComboAlte;
    QDoubleSpinBox* TaxasLiber;
    QDoubleSpinBox* Compensa;
    QPushButton* BtnGravar;
    QPushButton* BtnCancelar;
    store::DataModule& dm_;
    Mode mode_;
    int employee_;
    std::optional<store::Row> original_;
};

} // namespace tavernix::statutory::ui

#pragma once
// "Emissão de Recibos": the payslips of one processing date for a range of employees.

#include <optional>

#include <QDialog>

#include "reports/PayslipData.h"

namespace tavernix::ui {
class DateField;
}

class QComboBox;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::reports::ui {

class ReportStyleMenu;

class PayslipsWindow : public QDialog {
    Q_OBJECT
public:
    PayslipsWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);
    ~PayslipsWindow() override;

    // Set by manual processing before opening: both ends of the range are its employee.
    void setManualEmployee(std::optional<int> employee) { manualEmployee_ = employee; }

    void FormShow();
    void RzBitBtnImprimirClick();
    bool settingsChanged() const { return settingsChanged_; }
    // The rows of the last print (memRecibos), in printing order.
    const std::vector<MemReciboRow>& memRecibos() const { return memRecibos_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    tavernix::ui::DateField* DataProcessamento;
    QComboBox* ComboFormato;
    QComboBox* ComboPapel;
    QSpinBox* FuncInicio;
    QSpinBox* FuncFim;
    QSpinBox* NumeroVias;
    QSpinBox* ProximoRecibo;
    QPushButton* RzBitBtnImprimir;
    QPushButton* RzBitBtnSair;
    QToolButton* EstiloButton;
    void SaveSelectionSettings();

    ProgramIdentity& id_;
    store::DataModule& dm_;
    ReportStyleMenu* styleMenu_;
    std::optional<int> manualEmployee_;
    bool settingsChanged_ = false;
    bool loading_ = false;
    std::vector<MemReciboRow> memRecibos_;
};

} // namespace tavernix::reports::ui

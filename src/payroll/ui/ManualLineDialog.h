#pragma once
// "   Processamento Manual - Abonos e Descontos": one earning or deduction line of the
// employee, new or changed. The item's rules decide which of quantity and unit value the
// user types; the dialog shows the figures the pay calculation will use.

#include <QDialog>
#include <QPointer>
#include <optional>

#include "payroll/ui/LayoffWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavernix::payroll {
class ManualProcessing;
}

namespace tavernix::payroll::ui {

class ManualLineDialog : public QDialog {
    Q_OBJECT
public:
    // `index`: the memory line to change; none for a new line.
    ManualLineDialog(ManualProcessing& manual, std::optional<std::size_t> index, QWidget* parent = nullptr);
    ~ManualLineDialog() override;

    LayoffWindow* layoffWindow() const { return layoff_; }

    // Checks and writes the line (with the recalculation); stays open on a refusal.
    void saveClicked();
    void openLayoff();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLabel* employeeLabel = nullptr;
    QSpinBox* code = nullptr;       // "Cód."
    QComboBox* itemList = nullptr;  // "Descrição"
    QLineEdit* quantity = nullptr;  // "Quantidade"
    QLineEdit* unitValue = nullptr; // "Valor Unitário"
    QLineEdit* total = nullptr;     // "Valor Total"
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* layoffButton = nullptr;
    int shownFor_ = 0; // the item the quantity and value fields were filled for
    void validate();
    void codeTyped();
    void updateTotal();

    ManualProcessing& manual_;
    std::optional<std::size_t> index_;
    double computedUnitValue_ = 0;
    QPointer<LayoffWindow> layoff_;
};

} // namespace tavernix::payroll::ui

#pragma once
// "   Observações do Funcionário": the employee's observation of the run, printed on the
// payslip.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tavernix::payroll::ui {

class ObservationDialog : public QDialog {
    Q_OBJECT
public:
    ObservationDialog(const QString& text, QWidget* parent = nullptr);

    // True after "&Gravar" when the memo was modified: the text to store.
    bool modified() const;
    QString text() const;

    // Esc asks before typed text is lost.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* memo = nullptr; // "Observações:"
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

} // namespace tavernix::payroll::ui

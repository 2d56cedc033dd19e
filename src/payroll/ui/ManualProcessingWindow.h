#pragma once
// "Processamento Manual": one employee's lines of the current run, changed line by line
// with the deductions and the amount to receive recomputed at once; the navigator moves
// through the active employees, saving the one left when it changed.

#include <QDialog>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "payroll/ManualProcessing.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
namespace ui {
class WindowRegistry;
}
} // namespace tavernix

namespace tavernix::payroll::ui {

class ManualProcessingWindow : public QDialog {
    Q_OBJECT
public:
    ManualProcessingWindow(ProgramIdentity& id, store::DataModule& dm, tavernix::ui::WindowRegistry* registry,
                           int employee, QWidget* parent = nullptr);
    ~ManualProcessingWindow() override;

    // Loads the employee the window was opened on; false (after telling the user) when
    // there is nothing to work on.
    bool start();

    ManualProcessing& manual() { return *session_; }

    void insertClicked();
    void editClicked();
    void deleteClicked();
    void irsClicked();
    void observationClicked();
    void payslipClicked();
    // A button of the record navigator (`RecordNavigator::Button`).
    void navigate(int where);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* employeeLabel = nullptr;
    QLabel* dateLabel = nullptr;
    QTableWidget* grid = nullptr;
    QToolButton *firstButton = nullptr, *priorButton = nullptr, *nextButton = nullptr, *lastButton = nullptr;
    bool saveIfChanged();
    bool loadEmployee(int number);
    void rebuild(std::optional<std::size_t> selectIndex = std::nullopt);
    std::optional<std::size_t> selectedLine();
    void updateNavigator();

    ProgramIdentity& id_;
    store::DataModule& dm_;
    tavernix::ui::WindowRegistry* registry_;
    std::map<TotalsLine, QLabel*> totals_; // the amounts of the totals panel
    QPushButton *editButton = nullptr, *insertButton = nullptr, *deleteButton = nullptr, *irsButton = nullptr,
                *payslipButton = nullptr, *observationButton = nullptr, *closeButton = nullptr;

    ManualSession session_;
    std::vector<int> employees_;
    std::size_t position_ = 0;
    std::vector<ManualListLine> shown_;
};

} // namespace tavernix::payroll::ui

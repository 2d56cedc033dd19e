#pragma once
// "Processamentos Efectuados": the company's run dates, to choose the current run or to
// delete the runs of a date range.

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "base/Date.h"

class QPushButton;
class QTableWidget;

namespace tavernix {
namespace store {
class DataModule;
}
namespace ui {
class WindowRegistry;
}
} // namespace tavernix

namespace tavernix::payroll::ui {

class RunsWindow : public QDialog {
    Q_OBJECT
public:
    RunsWindow(store::DataModule& dm, tavernix::ui::WindowRegistry* registry, QWidget* parent = nullptr);

    const std::vector<Date>& runs() const { return runs_; }

    void selectClicked();
    void deleteClicked();
    // Answers the confirmation window (tests and screenshots look at it while it is open).
    std::function<int(QDialog&)> onConfirmation;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* grid = nullptr;
    QPushButton* selectButton = nullptr; // "&Seleccionar"
    QPushButton* deleteButton = nullptr; // "Apagar"
    QPushButton* closeButton = nullptr;  // "Sair"
    void reload(std::optional<std::size_t> select);

    store::DataModule& dm_;
    tavernix::ui::WindowRegistry* registry_;
    std::vector<Date> runs_;
};

} // namespace tavernix::payroll::ui

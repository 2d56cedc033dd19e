#pragma once
// File maintenance: checks and repairs and/or compacts the common database and the current
// company's, with the databases closed meanwhile and a bar per option and database.

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::utilities::ui {

class MaintenanceWindow : public QDialog {
    Q_OBJECT
public:
    MaintenanceWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    QCheckBox* repairBox() const { return repair_; }
    QCheckBox* compactBox() const { return compact_; }
    // [0] repair, [1] compaction; each [0] common files, [1] current company.
    QProgressBar* bar(int option, int database) const { return bars_[option][database]; }
    QPushButton* executeButton() const { return execute_; }
    QPushButton* exitButton() const { return exit_; }

    void ExecuteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void shapeBars(int option, bool ticked);

    ProgramIdentity& id_;
    store::DataModule& dm_;
    QCheckBox* repair_;
    QCheckBox* compact_;
    QProgressBar* bars_[2][2];
    QPushButton* execute_;
    QPushButton* exit_;
};

} // namespace tavernix::utilities::ui

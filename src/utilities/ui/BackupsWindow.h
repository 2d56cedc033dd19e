#pragma once
// The backup window: copies the data folder's databases into zip archives on its first tab
// and restores them on its second, with a bar for the whole work and one for the file.

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::utilities::ui {

class BackupsWindow : public QDialog {
    Q_OBJECT
public:
    BackupsWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent = nullptr);

    // One tab's controls: 0 copies, 1 restores.
    struct Tab {
        QRadioButton* local = nullptr;
        QRadioButton* drive = nullptr;
        QComboBox* drives = nullptr;
        QToolButton* browse = nullptr;
        QRadioButton* what[3] = {};
        QProgressBar* total = nullptr;
        QProgressBar* file = nullptr;
        QLabel* fileName = nullptr;
        QPushButton* action = nullptr;
        QPushButton* exit = nullptr;
    };
    Tab& tab(int index) { return tabs_[index]; }
    QTabWidget* tabWidget() const { return tabWidget_; }
    QLabel* heading() const { return heading_; }

    void CopyClick();
    void RestoreClick();
    // Called after a restore changed the data (the main window re-reads its lists).
    std::function<void()> onDataChanged;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildTab(int index);
    void resetTab(int index);
    void tabChanged(int index);
    int chosenWhat(int index) const;
    bool run(int index);
    void setBusy(int index, bool busy);

    ProgramIdentity& id_;
    store::DataModule& dm_;
    QTabWidget* tabWidget_ = nullptr;
    QLabel* heading_ = nullptr;
    Tab tabs_[2];
};

} // namespace tavernix::utilities::ui

#pragma once
// The three pages normal and special processing share: information, data, progress. The
// run goes on in the window's own thread; its progress lines repaint the list as they come,
// so a long run can be followed and the window never looks frozen.

#include <QDialog>
#include <string>
#include <vector>

#include "payroll/Processing.h"

class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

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

class ProcessingWizard : public QDialog {
    Q_OBJECT
public:
    ProcessingWizard(ProgramIdentity& id, store::DataModule& dm, tavernix::ui::WindowRegistry* registry,
                     QWidget* parent);

    void continueClicked();
    void processClicked();
    bool processed() const { return processed_; }
    // The progress page as a run of every active employee would fill it, without running
    // (the screenshot mode shows the page this way and writes nothing).
    void previewProgress();

protected:
    // A run cannot be left half-way: closing waits for it to end.
    void done(int result) override;
    // Fills the window: the heading, the information page's three paragraphs (the second
    // shown in red), and the data page's fields.
    void build(const QString& heading, const std::vector<QString>& information);
    virtual void buildDataPage(QFormLayout* form) = 0;
    virtual void focusDataPage() = 0;
    // Checks the fields; false (after telling the user) keeps the data page.
    virtual bool checkData() { return true; }
    virtual ProcessingResult run(const ProgressFn& progress) = 0;
    // The date and the employees the run would write.
    struct Scope {
        Date date;
        int from = 1, to = 9999;
        std::optional<int> onlyItem; // a run of one item (special processing)
    };
    virtual Scope scope() const = 0;
    // The date the data page starts with: the current run, else the end of the work month.
    Date initialDate() const;

    ProgramIdentity& id_;
    store::DataModule& dm_;
    tavernix::ui::WindowRegistry* registry_;

protected:
    // The derived windows lay out and drive the same buttons.
    QStackedWidget* pages = nullptr;
    QPushButton* continueButton = nullptr; // "&Continuar"
    QPushButton* cancelButton = nullptr;   // "Cancelar" / "&Cancelar"
    QPushButton* processButton = nullptr;  // "&Processar"
    QPushButton* finishButton = nullptr;   // "&Terminar"
    QListWidget* progressList = nullptr;

private:
    void showPage(int page);
    // A run over a date already run replaces it: the user is told what would be lost and
    // must say yes.
    bool confirmReplacing(const Scope& s);
    bool processed_ = false;
    bool running_ = false;
};

} // namespace tavernix::payroll::ui

#pragma once
// The three pages normal and special processing share: information, data, progress. The
// run goes on a thread of its own, on connections it opens there, while the window shows its
// lines and "employee n of N" as they come and stays free to answer: a long run can be
// followed and stopped ("Cancelar", or Esc and a yes) between two employees, and a stopped
// run keeps nothing.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "payroll/Processing.h"

class QFormLayout;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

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
    // A run still going when the window goes (the program closing) is stopped and waited for.
    ~ProcessingWizard() override;

    void continueClicked();
    void processClicked();
    bool processed() const { return processed_; }
    bool running() const { return worker_.joinable(); }
    // The progress page as a run of every active employee would fill it, without running
    // (the screenshot mode shows the page this way and writes nothing).
    void previewProgress();

protected:
    // A run cannot be left half-way: closing while it goes asks whether to stop it, and the
    // window stays until it has stopped.
    void done(int result) override;
    // Fills the window: the heading, the information page's three paragraphs (the second
    // shown in red), and the data page's fields.
    void build(const QString& heading, const std::vector<QString>& information);
    virtual void buildDataPage(QFormLayout* form) = 0;
    virtual void focusDataPage() = 0;
    // Checks the fields; false (after telling the user) keeps the data page.
    virtual bool checkData() { return true; }
    // The run as the fields ask for it, with everything it needs taken from them now (on the
    // window's thread); it is then called on the run's own thread with its own connections.
    using Run = std::function<ProcessingResult(Databases, const ProgressFn&, Progress&)>;
    virtual Run prepareRun() = 0;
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
    QProgressBar* progressBar = nullptr; // "Funcionário n de N"

private:
    struct Shared;
    void showPage(int page);
    void cancelClicked();
    void askToStop();
    // Takes what the run has told since the last look; once it has ended, what it came to.
    void collect();
    void runEnded(const std::shared_ptr<Shared>& shared);
    // A run over a date already run replaces it: the user is told what would be lost and
    // must say yes.
    bool confirmReplacing(const Scope& s);
    bool processed_ = false;
    Date runDate_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    QTimer* poll_ = nullptr;
};

} // namespace tavernix::payroll::ui

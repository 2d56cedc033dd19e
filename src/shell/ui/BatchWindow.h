#pragma once
// "Processamento em lote": the month of many companies at once. The clerk types the
// companies ("todas", "001-500", "1,4,7-9"), the processing date and the destination folder,
// ticks what to do, and starts it with "Iniciar" (Alt+I or a click: Enter only moves between
// fields, so a half-typed form never starts a batch). The batch runs off the interface
// thread; the window shows each company's step and the overall count, and "Interromper"
// stops it between companies. At the end the summary is shown and saved beside the files,
// as PDF and XLSX.

#include <QDialog>

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "shell/Batch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tavernix {
class ProgramIdentity;
namespace reports {
class PdfMaker;
}
} // namespace tavernix

namespace tavernix::ui {

class BatchWindow : public QDialog {
    Q_OBJECT
public:
    BatchWindow(ProgramIdentity& id, QWidget* parent = nullptr);
    ~BatchWindow() override;

    bool running() const { return worker_.joinable() && !finished_; }
    // The reports of the last batch (empty until one ends).
    const std::vector<shell::CompanyReport>& reports() const { return reports_; }

    // Called when a batch ends, after the summary is shown and saved.
    std::function<void()> onFinished;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* companies = nullptr; // "Firmas :"
    QLineEdit* date = nullptr;      // "Data do processamento :"
    QLineEdit* folder = nullptr;    // "Pasta de destino :"
    QLineEdit* maps = nullptr;      // "Mapas :"
    QCheckBox *process = nullptr, *payslips = nullptr, *dmr = nullptr, *socialSecurity = nullptr, *transfers = nullptr;
    QPushButton *start = nullptr, *stop = nullptr, *close = nullptr;
    QProgressBar* overall = nullptr;
    QTableWidget* table = nullptr; // one row per company: step, then the outcome
    QPlainTextEdit* summary = nullptr;
    void startBatch();
    void finish(std::vector<shell::CompanyReport> reports, QString failure);
    int rowOf(const std::string& code) const;

    ProgramIdentity& id_;
    std::unique_ptr<reports::PdfMaker> pdf_;
    shell::BatchSetup setup_;
    shell::BatchRequest request_;
    std::vector<shell::CompanyReport> reports_;
    std::stop_source stopSource_;
    std::thread worker_;
    bool finished_ = true;
    QLabel* status_ = nullptr;
};

} // namespace tavernix::ui

#include "payroll/ui/ProcessingWizard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>
#include <optional>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "base/ui/DateField.h"
#include "base/ui/WindowRegistry.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/PayrollStore.h"

namespace tavernix::payroll::ui {

namespace {
enum Page { Information = 0, Data = 1, ProgressPage = 2 };

// How often the window looks at what the run has told: often enough for the count to move
// smoothly, rarely enough to cost the run nothing.
constexpr int kPollMs = 40;

const char* const kCancelled = "O processamento foi cancelado. Nada foi gravado.";
} // namespace

// What the run's thread and the window share, only under `lock` (the stop flag aside). No Qt
// object crosses: the run hands over plain lines and counts, and the window draws them.
struct ProcessingWizard::Shared : tavernix::Progress {
    std::mutex lock;
    std::vector<std::string> lines; // told and not yet shown
    long long done = 0, total = -1; // employees written, of (-1: not yet known)
    bool ended = false;
    std::optional<ProcessingResult> result;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};

    void begin(std::string_view, long long employees) override {
        const std::lock_guard guard(lock);
        total = employees;
    }
    bool advance(long long written, std::string_view) override {
        const std::lock_guard guard(lock);
        done = written;
        return !stop;
    }
    void end() override {}
};

ProcessingWizard::ProcessingWizard(ProgramIdentity& id, store::DataModule& dm, tavernix::ui::WindowRegistry* registry,
                                   QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm), registry_(registry) {}

ProcessingWizard::~ProcessingWizard() {
    if (!worker_.joinable()) return;
    shared_->stop = true;
    worker_.join();
}

void ProcessingWizard::build(const QString& heading, const std::vector<QString>& information) {
    setWindowTitle(heading);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(heading, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    title->setFont(f);
    layout->addWidget(title);

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    auto* info = new QLabel(this);
    info->setObjectName(QStringLiteral("RTF"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::RichText);
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QString html;
    for (std::size_t i = 0; i < information.size(); ++i)
        html += (i == 1 ? QStringLiteral("<p style=\"color:#c00000\">") : QStringLiteral("<p>")) +
                information[i].toHtmlEscaped() + QStringLiteral("</p>");
    info->setText(html);
    info->setMargin(12);
    pages->addWidget(info);

    auto* data = new QWidget(this);
    auto* form = new QFormLayout(data);
    form->setLabelAlignment(Qt::AlignRight);
    buildDataPage(form);
    pages->addWidget(data);

    auto* progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressList = new QListWidget(progress);
    progressList->setObjectName(QStringLiteral("Lista"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    progressList->setFont(mono);
    progressLayout->addWidget(progressList, 1);
    progressBar = new QProgressBar(progress);
    progressBar->setObjectName(QStringLiteral("Progresso"));
    progressBar->setFormat(QStringLiteral("Funcionário %v de %m"));
    progressLayout->addWidget(progressBar);
    pages->addWidget(progress);
    layout->addWidget(pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    continueButton = new QPushButton(QStringLiteral("&Continuar"), this);
    continueButton->setObjectName(QStringLiteral("continueButton"));
    processButton = new QPushButton(QStringLiteral("&Processar"), this);
    processButton->setObjectName(QStringLiteral("processButton"));
    finishButton = new QPushButton(QStringLiteral("&Terminar"), this);
    finishButton->setObjectName(QStringLiteral("finishButton"));
    cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (auto* b : {continueButton, processButton, finishButton, cancelButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(continueButton, &QPushButton::clicked, this, &ProcessingWizard::continueClicked);
    connect(processButton, &QPushButton::clicked, this, &ProcessingWizard::processClicked);
    connect(finishButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &ProcessingWizard::cancelClicked);
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &ProcessingWizard::collect);
    resize(560, 420);
    showPage(Information);
}

Date ProcessingWizard::initialDate() const {
    if (!dm_.ProcessingDate.isNull()) return dm_.ProcessingDate;
    return LastDayOfMonth(id_.WorkDate.isNull() ? Date::today() : id_.WorkDate);
}

void ProcessingWizard::showPage(int page) {
    pages->setCurrentIndex(page);
    continueButton->setVisible(page == Information);
    processButton->setVisible(page == Data);
    cancelButton->setVisible(true);
    cancelButton->setEnabled(true);
    cancelButton->setText(page == Information ? QStringLiteral("Cancelar") : QStringLiteral("&Cancelar"));
    finishButton->setVisible(page != Information);
    finishButton->setEnabled(false);
    if (page == Information) continueButton->setFocus();
}

void ProcessingWizard::done(int result) {
    if (running()) {
        askToStop();
        return;
    }
    QDialog::done(result);
}

void ProcessingWizard::cancelClicked() {
    if (!running()) {
        reject();
        return;
    }
    // The button says what it does: no question, unlike Esc, which is easily pressed by chance.
    shared_->stop = true;
    cancelButton->setEnabled(false);
    progressList->setFocus();
}

void ProcessingWizard::askToStop() {
    if (shared_->stop) return;
    if (ShowDialog("Deseja cancelar o processamento?\r\n\r\nNada do que já foi processado será gravado.",
                   DialogKind::Confirmation, Yes | No, windowTitle().toStdString(), No) != Yes)
        return;
    // It may have ended while the question was up: then there is nothing left to stop.
    if (running()) cancelClicked();
}

void ProcessingWizard::previewProgress() {
    showPage(ProgressPage);
    progressList->clear();
    int n = 0;
    for (const auto& e : store::LoadEmployees(dm_.dbFirma()))
        if (IsActiveEmployee(e)) {
            progressList->addItem(QString::fromStdString(ProgressLine(e.CODI, e.NOME)));
            ++n;
        }
    for (const auto& l : ClosingLines(n))
        progressList->addItem(QString::fromStdString(l));
    progressBar->setRange(0, n);
    progressBar->setValue(n);
    cancelButton->setVisible(false);
    finishButton->setEnabled(true);
}

void ProcessingWizard::continueClicked() {
    showPage(Data);
    focusDataPage();
}

bool ProcessingWizard::confirmReplacing(const Scope& s) {
    const store::ExistingRun existing = store::LoadExistingRun(dm_.dbFirma(), s.date, s.from, s.to, s.onlyItem);
    if (!existing.any()) return true;
    const std::string date = s.date.toDisplay();
    std::string lost;
    auto add = [&lost](const std::string& part) { lost += (lost.empty() ? "" : ", ") + part; };
    auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (existing.manualLines > 0)
        add(count(existing.manualLines, "linha que este processamento não refaz (lançada à mão)",
                  "linhas que este processamento não refaz (lançadas à mão)"));
    if (existing.observations > 0) add(count(existing.observations, "observação", "observações"));
    add("os valores de IRS alterados à mão");
    const std::string text = "Já existe um processamento com a data " + date + " (" +
                             count(existing.employees, "funcionário", "funcionários") +
                             ").\r\n\r\nProcessar de novo apaga-o e substitui-o pelo novo; perdem-se " + lost +
                             ".\r\n\r\nDeseja substituir o processamento de " + date + "?";
    return ShowDialog(text, DialogKind::Confirmation, Yes | No, windowTitle().toStdString(), No) == Yes;
}

void ProcessingWizard::processClicked() {
    if (running()) return;
    if (tavernix::ui::RefuseUntypedDates(this, windowTitle().toStdString())) return;
    if (!checkData()) return;
    const Scope s = scope();
    if (!confirmReplacing(s)) return;
    Run run;
    try {
        run = prepareRun();
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::optional<std::string>() : e.title());
        return;
    }
    showPage(ProgressPage);
    progressList->clear();
    progressBar->setRange(0, 0); // busy until the run has counted its employees
    finishButton->setEnabled(false);
    progressList->setFocus(); // not on "Cancelar": an Enter meant for a field must not stop the run
    runDate_ = s.date;
    shared_ = std::make_shared<Shared>();
    // The run opens the company on connections of its own, in its thread: the window's stay
    // free for it, and nothing here waits on the company's write lock the run holds.
    worker_ = std::thread([shared = shared_, run = std::move(run), userData = id_.UserDataPath(),
                           systemFolder = id_.SystemFolder, code = dm_.CurrentCompanyCode] {
        try {
            // Scratch tables of its own, apart from those of the window's connections.
            const store::MemoryDatabase::ThreadScope scratch("processamento");
            store::CompanySession session(userData, systemFolder, code);
            const auto told = [&shared](const std::string& line) {
                const std::lock_guard guard(shared->lock);
                shared->lines.push_back(line);
            };
            ProcessingResult r = run(Databases{session.common(), session.company(), session.code()}, told, *shared);
            const std::lock_guard guard(shared->lock);
            shared->result = std::move(r);
        } catch (...) {
            const std::lock_guard guard(shared->lock);
            shared->failure = std::current_exception();
        }
        const std::lock_guard guard(shared->lock);
        shared->ended = true;
    });
    poll_->start();
}

void ProcessingWizard::collect() {
    if (!shared_) return;
    std::vector<std::string> lines;
    long long done = 0, total = -1;
    bool ended = false;
    {
        const std::lock_guard guard(shared_->lock);
        lines.swap(shared_->lines);
        done = shared_->done;
        total = shared_->total;
        ended = shared_->ended;
    }
    for (const auto& l : lines)
        progressList->addItem(QString::fromStdString(l));
    if (!lines.empty()) progressList->scrollToBottom();
    if (total >= 0) {
        progressBar->setRange(0, int(total));
        progressBar->setValue(int(done));
    }
    if (!ended) return;
    poll_->stop();
    worker_.join();
    const std::shared_ptr<Shared> shared = std::move(shared_);
    runEnded(shared);
}

void ProcessingWizard::runEnded(const std::shared_ptr<Shared>& shared) {
    cancelButton->setVisible(false);
    if (shared->failure) {
        try {
            std::rethrow_exception(shared->failure);
        } catch (const WorkCancelled&) {
            // The run stopped between two employees and rolled its transaction back.
            progressList->addItem(QString());
            progressList->addItem(QString::fromUtf8(kCancelled));
            progressList->scrollToBottom();
            ShowDialog(kCancelled, DialogKind::Information, Ok, windowTitle().toStdString());
            finishButton->setEnabled(true);
            finishButton->setFocus();
        } catch (const UserError& e) {
            ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::optional<std::string>() : e.title());
            showPage(Data);
            focusDataPage();
        } catch (const std::exception& e) {
            ShowDialog(std::string("Ocorreu um erro durante o processamento. Nada foi gravado.\r\n\r\n") + e.what(),
                       DialogKind::Error, Ok, std::string("Processamento"));
            showPage(Data);
            focusDataPage();
        }
        return;
    }
    const ProcessingResult& result = *shared->result;
    // A run dated before the latest one leaves that one current.
    dm_.ProcessingDate = result.currentRun.isNull() ? runDate_ : result.currentRun;
    // What the run has to say (tables of an earlier year used, what a run done again changed,
    // the withholding's notices) stays on the page under the list of employees.
    if (!result.messages.empty()) progressList->addItem(QString());
    for (const auto& m : result.messages)
        progressList->addItem(QString::fromStdString(m));
    progressList->scrollToBottom();
    processed_ = true;
    if (registry_) registry_->refreshAfterChange();
    finishButton->setEnabled(true);
    finishButton->setFocus();
}

} // namespace tavernix::payroll::ui

#include "payroll/ui/ProcessingWizard.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "base/ui/DateField.h"
#include "base/ui/WindowRegistry.h"
#include "store/DataModule.h"
#include "store/PayrollStore.h"

namespace tavernix::payroll::ui {

namespace {
enum Page { Information = 0, Data = 1, Progress = 2 };
}

ProcessingWizard::ProcessingWizard(ProgramIdentity& id, store::DataModule& dm, tavernix::ui::WindowRegistry* registry,
                                   QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm), registry_(registry) {}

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

    progressList = new QListWidget(this);
    progressList->setObjectName(QStringLiteral("Lista"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    progressList->setFont(mono);
    pages->addWidget(progressList);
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
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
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
    cancelButton->setVisible(page != Progress);
    cancelButton->setText(page == Information ? QStringLiteral("Cancelar") : QStringLiteral("&Cancelar"));
    finishButton->setVisible(page != Information);
    finishButton->setEnabled(false);
    if (page == Information) continueButton->setFocus();
}

void ProcessingWizard::done(int result) {
    if (running_) return;
    QDialog::done(result);
}

void ProcessingWizard::previewProgress() {
    showPage(Progress);
    progressList->clear();
    int n = 0;
    for (const auto& e : store::LoadEmployees(dm_.dbFirma()))
        if (IsActiveEmployee(e)) {
            progressList->addItem(QString::fromStdString(ProgressLine(e.CODI, e.NOME)));
            ++n;
        }
    for (const auto& l : ClosingLines(n))
        progressList->addItem(QString::fromStdString(l));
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
    if (tavernix::ui::RefuseUntypedDates(this, windowTitle().toStdString())) return;
    if (!checkData()) return;
    if (!confirmReplacing(scope())) return;
    showPage(Progress);
    progressList->clear();
    QApplication::processEvents();
    // Other input waits while the run goes on: the run is one transaction on the company.
    auto progress = [this](const std::string& line) {
        progressList->addItem(QString::fromStdString(line));
        progressList->scrollToBottom();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    ProcessingResult result;
    try {
        result = run(progress);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::optional<std::string>() : e.title());
        showPage(Data);
        focusDataPage();
        return;
    } catch (const std::exception& e) {
        ShowDialog(std::string("Ocorreu um erro durante o processamento. Nada foi gravado.\r\n\r\n") + e.what(),
                   DialogKind::Error, Ok, std::string("Processamento"));
        showPage(Data);
        focusDataPage();
        return;
    }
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

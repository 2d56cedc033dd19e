#include "shell/ui/BatchWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "reports/render/PdfFiles.h"

namespace tavernix::ui {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The last day of the month before the work date: the month an office closes.
Date ProposedDate(const Date& workDate) {
    const Date today = workDate.isNull() ? Date::today() : workDate;
    return LastDayOfMonth(FirstDayOfMonth(today).addDays(-1));
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

BatchWindow::BatchWindow(ProgramIdentity& id, QWidget* parent) : QDialog(parent), id_(id) {
    setObjectName("ProcessamentoLote");
    setWindowTitle(QStringLiteral("Processamento em lote"));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    companies = new QLineEdit(QStringLiteral("todas"), this);
    companies->setObjectName("Firmas");
    companies->setToolTip(QStringLiteral("todas, 001-500 ou 1,4,7-9"));
    date = new QLineEdit(Q(ProposedDate(id.WorkDate).toDisplay()), this);
    date->setObjectName("DataProcessamento");
    date->setToolTip(QStringLiteral("dd-mm-aaaa"));
    folder = new QLineEdit(QString::fromStdString((id.ProgramFolder / "Lote").string()), this);
    folder->setObjectName("PastaDestino");
    auto* browse = Button(QStringLiteral("..."), this);
    browse->setObjectName("EscolherPasta");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    maps = new QLineEdit(this);
    maps->setObjectName("Mapas");
    maps->setToolTip(QStringLiteral("Nomes separados por vírgulas, por exemplo folha-resumido,contabilidade"));
    form->addRow(QStringLiteral("&Firmas :"), companies);
    form->addRow(QStringLiteral("&Data do processamento :"), date);
    auto* folderLabel = new QLabel(QStringLiteral("&Pasta de destino :"), this);
    folderLabel->setBuddy(folder);
    form->addRow(folderLabel, folderRow);
    form->addRow(QStringLiteral("&Mapas :"), maps);
    layout->addLayout(form);

    auto* what = new QGroupBox(QStringLiteral(" Em cada firma "), this);
    auto* grid = new QGridLayout(what);
    process = new QCheckBox(QStringLiteral("Pr&ocessar o mês"), what);
    process->setObjectName(QStringLiteral("process"));
    payslips = new QCheckBox(QStringLiteral("Re&cibos (PDF)"), what);
    payslips->setObjectName(QStringLiteral("payslips"));
    dmr = new QCheckBox(QStringLiteral("DM&R"), what);
    dmr->setObjectName(QStringLiteral("dmr"));
    socialSecurity = new QCheckBox(QStringLiteral("Se&gurança Social"), what);
    socialSecurity->setObjectName(QStringLiteral("socialSecurity"));
    transfers = new QCheckBox(QStringLiteral("&Transferências (SEPA)"), what);
    transfers->setObjectName(QStringLiteral("transfers"));
    for (QCheckBox* box : {process, payslips, dmr, socialSecurity, transfers})
        box->setChecked(true);
    grid->addWidget(process, 0, 0);
    grid->addWidget(payslips, 0, 1);
    grid->addWidget(dmr, 0, 2);
    grid->addWidget(socialSecurity, 1, 0);
    grid->addWidget(transfers, 1, 1);
    layout->addWidget(what);

    overall = new QProgressBar(this);
    overall->setObjectName(QStringLiteral("overall"));
    overall->setFormat(QStringLiteral("%v de %m firmas"));
    overall->setValue(0);
    layout->addWidget(overall);
    table = new QTableWidget(0, 5, this);
    table->setObjectName("FirmasLote");
    table->setHorizontalHeaderLabels({QStringLiteral("Firma"), QStringLiteral("Nome"), QStringLiteral("Situação"),
                                      QStringLiteral("Processados"), QStringLiteral("Recusas e avisos")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(table, 2);
    summary = new QPlainTextEdit(this);
    summary->setObjectName("Resumo");
    summary->setReadOnly(true);
    summary->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(summary, 1);

    status_ = new QLabel(this);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    start = Button(QStringLiteral("&Iniciar"), this);
    start->setObjectName(QStringLiteral("start"));
    stop = Button(QStringLiteral("I&nterromper"), this);
    stop->setObjectName(QStringLiteral("stop"));
    close = Button(QStringLiteral("Fec&har"), this);
    close->setObjectName(QStringLiteral("close"));
    stop->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(stop);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Enter in a field goes to the next one and never reaches a button.
    for (QLineEdit* edit : {companies, date, folder, maps})
        edit->installEventFilter(this);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta de destino"), folder->text());
        if (!chosen.isEmpty()) folder->setText(QDir::toNativeSeparators(chosen));
    });
    connect(start, &QPushButton::clicked, this, &BatchWindow::startBatch);
    connect(stop, &QPushButton::clicked, this, [this] {
        stopSource_.request_stop();
        stop->setEnabled(false);
        status_->setText(QStringLiteral("A interromper: as firmas em curso terminam, as outras ficam por fazer."));
    });
    connect(close, &QPushButton::clicked, this, &BatchWindow::reject);
    resize(900, 620);
    companies->setFocus();
}

BatchWindow::~BatchWindow() {
    // The batch keeps running until its companies under way end; it must not outlive the window.
    stopSource_.request_stop();
    if (worker_.joinable()) worker_.join();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BatchWindow::reject() {
    if (running()) {
        // Esc or closing while the batch runs asks it to stop; the window stays until it has.
        if (stop->isEnabled()) stop->click();
        return;
    }
    QDialog::reject();
}

int BatchWindow::rowOf(const std::string& code) const {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text().toStdString() == code) return r;
    return -1;
}

void BatchWindow::startBatch() {
    if (running()) return;
    shell::BatchRequest r;
    try {
        const auto typed = Date::fromTyped(date->text().trimmed().toStdString());
        if (!typed || !typed->isValid()) {
            date->setFocus();
            throw UserError("A data do processamento não é válida: \"" + date->text().toStdString() +
                            "\" (escreva dd-mm-aaaa).");
        }
        r.date = *typed;
        r.process = process->isChecked();
        const std::filesystem::path base = folder->text().trimmed().toStdString();
        if (base.empty()) {
            folder->setFocus();
            throw UserError("Indique a pasta de destino.");
        }
        if (payslips->isChecked()) r.payslips = base / "Recibos";
        if (dmr->isChecked()) r.dmr = base / "DMR";
        if (socialSecurity->isChecked()) r.socialSecurity = base / "SegurancaSocial";
        if (transfers->isChecked()) r.transfers = base / "Transferencias";
        for (const auto& name : maps->text().split(',', Qt::SkipEmptyParts))
            r.mapNames.push_back(name.trimmed().toStdString());
        if (!r.mapNames.empty()) r.maps = base / "Mapas";
        if (!r.process && r.payslips.empty() && r.dmr.empty() && r.socialSecurity.empty() && r.transfers.empty() &&
            r.mapNames.empty())
            throw UserError("Escolha o que fazer em cada firma.");

        setup_ = shell::BatchSetup::From(id_);
        if (!pdf_)
            pdf_ = std::make_unique<reports::render::PdfFiles>(setup_.systemFolder, setup_.reportStyle, setup_.margins);
        setup_.pdf = pdf_.get();
        r.companies = shell::SelectCompanies(companies->text().toStdString(), shell::InstalledCompanies(setup_));
        shell::CheckBatchRequest(setup_, r);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Warning, Ok, "Processamento em lote");
        return;
    }
    request_ = std::move(r);

    table->setRowCount(int(request_.companies.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(Q(request_.companies[std::size_t(row)])));
        for (int c = 1; c < table->columnCount(); ++c)
            table->setItem(row, c, new QTableWidgetItem(c == 2 ? QStringLiteral("Em espera") : QString()));
    }
    overall->setRange(0, table->rowCount());
    overall->setValue(0);
    summary->clear();
    status_->setText(QStringLiteral("A trabalhar ..."));
    for (QWidget* w : std::initializer_list<QWidget*>{start, close, companies, date, folder, maps, process, payslips,
                                                      dmr, socialSecurity, transfers})
        w->setEnabled(false);
    stop->setEnabled(true);
    stop->setFocus();
    stopSource_ = std::stop_source();
    finished_ = false;

    // The workers report through queued calls: only this thread touches the widgets.
    QPointer<BatchWindow> self(this);
    shell::BatchEvents events;
    events.step = [self](const std::string& code, const std::string& step) {
        QMetaObject::invokeMethod(
            self,
            [self, code, step] {
                if (!self) return;
                if (const int row = self->rowOf(code); row >= 0) self->table->item(row, 2)->setText(Q(step));
            },
            Qt::QueuedConnection);
    };
    events.companyDone = [self](const shell::CompanyReport& rep, int done, int) {
        std::string notes;
        for (const auto& x : rep.refusals)
            notes += (notes.empty() ? "" : "; ") + x;
        for (const auto& w : rep.warnings)
            notes += (notes.empty() ? "" : "; ") + w;
        QMetaObject::invokeMethod(
            self,
            [self, code = rep.code, name = rep.name, outcome = shell::OutcomeText(rep.outcome),
             processed = rep.processed, notes, done] {
                if (!self) return;
                if (const int row = self->rowOf(code); row >= 0) {
                    self->table->item(row, 1)->setText(Q(name));
                    self->table->item(row, 2)->setText(Q(outcome));
                    self->table->item(row, 3)->setText(QString::number(processed));
                    self->table->item(row, 4)->setText(Q(notes));
                    self->table->scrollToItem(self->table->item(row, 0));
                }
                self->overall->setValue(done);
            },
            Qt::QueuedConnection);
    };
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, self, events] {
        std::vector<shell::CompanyReport> result;
        QString failure;
        try {
            result = shell::RunBatch(setup_, request_, events, stopSource_.get_token());
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            self,
            [self, result = std::move(result), failure]() mutable {
                if (self) self->finish(std::move(result), failure);
            },
            Qt::QueuedConnection);
    });
}

void BatchWindow::finish(std::vector<shell::CompanyReport> reports, QString failure) {
    if (worker_.joinable()) worker_.join();
    finished_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{start, close, companies, date, folder, maps, process, payslips,
                                                      dmr, socialSecurity, transfers})
        w->setEnabled(true);
    stop->setEnabled(false);
    start->setFocus();
    if (!failure.isEmpty()) {
        status_->setText(QStringLiteral("O lote não foi executado."));
        ShowDialog(failure.toStdString(), DialogKind::Error, Ok, "Processamento em lote");
        return;
    }
    reports_ = std::move(reports);
    summary->setPlainText(Q(shell::BatchSummaryText(reports_)));
    const std::filesystem::path base = folder->text().trimmed().toStdString();
    const std::string stem =
        fmt::format("Resumo_lote_{:04}{:02}{:02}", request_.date.year(), request_.date.month(), request_.date.day());
    QString saved;
    try {
        for (const char* ext : {".pdf", ".xlsx"}) {
            const auto file = base / (stem + ext);
            shell::SaveBatchSummary(setup_, reports_, file);
            saved += (saved.isEmpty() ? "" : "  ") + Q(file.string());
        }
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Warning, Ok, "Processamento em lote");
    }
    const auto attention = std::count_if(reports_.begin(), reports_.end(),
                                         [](const auto& r) { return r.outcome != shell::CompanyOutcome::Done; });
    status_->setText((attention ? QStringLiteral("%1 firma(s) com recusas ou por fazer. ").arg(attention)
                                : QStringLiteral("Lote concluído. ")) +
                     (saved.isEmpty() ? QString() : QStringLiteral("Resumo: ") + saved));
    if (onFinished) onFinished();
}

} // namespace tavernix::ui

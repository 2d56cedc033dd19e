#include "utilities/ui/MaintenanceWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "store/server/Connection.h"
#include "store/server/ServerMaintenance.h"

#include <optional>

namespace tavernix::utilities::ui {

MaintenanceWindow::MaintenanceWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormIndexar"));
    setWindowTitle(QStringLiteral(" ") + QString::fromStdString(id_.ProgramName));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Manutenção e Reparação de Ficheiros"), this);
    QFont hf = heading->font();
    hf.setPointSize(hf.pointSize() + 3);
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);

    auto* notes = new QFrame(this);
    notes->setFrameShape(QFrame::StyledPanel);
    notes->setStyleSheet(QStringLiteral("QFrame { background:#fffbe6; }"));
    auto* nl = new QVBoxLayout(notes);
    auto* notesTitle = new QLabel(QStringLiteral("NOTAS"), notes);
    QFont bf = notesTitle->font();
    bf.setBold(true);
    notesTitle->setFont(bf);
    nl->addWidget(notesTitle);
    auto* text = new QLabel(notes);
    text->setTextFormat(Qt::PlainText);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    text->setFont(mono);
    text->setText(QStringLiteral("Verificar e reparar ficheiros automaticamente\n"
                                 "   Deverá marcar esta opção quando desconfiar \n"
                                 "   que pode ter alguns ficheiros corrompidos.\n"
                                 "   Normalmente, o programa detecta de forma\n"
                                 "   automatica se é ou não necessário reparar  \n"
                                 "   os ficheiros.\n"
                                 "________________________________________________\n"
                                 "Comprimir ficheiros para reaproveitar espaço\n"
                                 "   Normalmente, o programa reaproveita de forma\n"
                                 "   automática o espaço despediçado, pelo que não\n"
                                 "   é necessário marcar esta opção."));
    nl->addWidget(text);
    layout->addWidget(notes);

    auto* grid = new QGridLayout;
    repair_ = new QCheckBox(QStringLiteral("Verificar e reparar ficheiros automaticamente"), this);
    compact_ = new QCheckBox(QStringLiteral("Comprimir ficheiros para reaproveitar espaço"), this);
    int row = 0;
    for (int option = 0; option < 2; ++option) {
        grid->addWidget(option == 0 ? repair_ : compact_, row++, 0, 1, 2);
        for (int db = 0; db < 2; ++db) {
            grid->addWidget(
                new QLabel(db == 0 ? QStringLiteral("Ficheiros Comuns") : QStringLiteral("Firma Corrente"), this), row,
                0);
            bars_[option][db] = new QProgressBar(this);
            bars_[option][db]->setRange(0, 100);
            grid->addWidget(bars_[option][db], row++, 1);
        }
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    connect(repair_, &QCheckBox::toggled, this, [this](bool on) { shapeBars(0, on); });
    connect(compact_, &QCheckBox::toggled, this, [this](bool on) { shapeBars(1, on); });

    auto* buttons = new QHBoxLayout;
    execute_ = new QPushButton(QStringLiteral("&Executar"), this);
    exit_ = new QPushButton(QStringLiteral("&Sair"), this);
    buttons->addStretch();
    buttons->addWidget(execute_);
    buttons->addWidget(exit_);
    layout->addLayout(buttons);
    connect(execute_, &QPushButton::clicked, this, &MaintenanceWindow::ExecuteClick);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

void MaintenanceWindow::shapeBars(int option, bool ticked) {
    for (QProgressBar* b : bars_[option]) {
        b->setFixedHeight(ticked ? 22 : 6);
        b->setTextVisible(ticked);
    }
}

void MaintenanceWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (auto* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    bool onServer = false;
    try {
        onServer = store::server::LoadChoice(id_.UserDataPath()).kind == store::server::StoreKind::Server;
    } catch (const UserError&) {
    }
    repair_->setText(onServer ? QStringLiteral("Verificar as tabelas e as chaves no servidor")
                              : QStringLiteral("Verificar e reparar ficheiros automaticamente"));
    compact_->setText(
        onServer ? QStringLiteral("Limpar e analisar no servidor: VACUUM ANALYZE (comprimir é só para ficheiros)")
                 : QStringLiteral("Comprimir ficheiros para reaproveitar espaço"));
    repair_->setChecked(true);
    compact_->setChecked(false);
    shapeBars(0, true);
    shapeBars(1, false);
    for (auto& option : bars_)
        for (QProgressBar* b : option)
            b->setValue(0);
    execute_->setFocus();
}

void MaintenanceWindow::ExecuteClick() {
    for (auto& option : bars_)
        for (QProgressBar* b : option)
            b->setValue(0);
    execute_->setEnabled(false);
    exit_->setEnabled(false);
    std::string error;
    std::optional<store::server::StoreChoice> choice;
    try {
        choice = store::server::LoadChoice(id_.UserDataPath());
    } catch (const UserError& e) {
        error = e.what();
    }
    if (!error.empty() || (choice && choice->kind == store::server::StoreKind::Server)) {
        // The data is on the server: its own check and VACUUM ANALYZE, never the files'.
        std::string report;
        if (error.empty()) try {
                report = store::server::MaintainServer(
                    *choice->server, dm_.companyOpen() ? dm_.CurrentCompanyCode : std::string(), repair_->isChecked(),
                    compact_->isChecked(), [this](int option, int database, int percent) {
                        bars_[option][database]->setValue(percent);
                        bars_[option][database]->repaint();
                        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    });
            } catch (const UserError& e) {
                error = e.what();
            }
        execute_->setEnabled(true);
        exit_->setEnabled(true);
        if (!error.empty())
            ShowDialog(error, DialogKind::Error, Ok, " " + id_.ProgramName);
        else
            ShowDialog(report, DialogKind::Information, Ok, " " + id_.ProgramName);
        exit_->setFocus();
        return;
    }
    try {
        // The data module closes both files, runs what is ticked and opens them again in every case.
        dm_.RunMaintenance(
            repair_->isChecked(), compact_->isChecked(), [this](store::MaintenanceOp op, int database, int percent) {
                QProgressBar* b = bars_[op == store::MaintenanceOp::Repair ? 0 : 1][database == 0 ? 0 : 1];
                b->setValue(percent);
                b->repaint();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    } catch (const UserError& e) {
        error = e.what();
    }
    execute_->setEnabled(true);
    exit_->setEnabled(true);
    ShowNotices(dm_.TakeNotices());
    if (!error.empty()) {
        ShowDialog(error, DialogKind::Error, Ok, " " + id_.ProgramName);
    } else {
        for (int option = 0; option < 2; ++option)
            if ((option == 0 ? repair_ : compact_)->isChecked())
                for (int db = 0; db < 2; ++db)
                    if (db == 0 || dm_.companyOpen()) bars_[option][db]->setValue(100);
        // Full bars alone do not tell the clerk what was looked at.
        std::string done = "Manutenção terminada.\r\n";
        std::string files = "\r\n   " + dm_.CommonDatabasePath().filename().string() + " (dados comuns)";
        if (dm_.companyOpen())
            files += "\r\n   " + dm_.CompanyDatabasePath(dm_.CurrentCompanyCode).filename().string() + " (empresa " +
                     dm_.CurrentCompanyCode + ")";
        if (repair_->isChecked()) done += "\r\nVerificados (e reparados onde foi preciso):" + files + "\r\n";
        if (compact_->isChecked()) done += "\r\nCompactados:" + files + "\r\n";
        if (!repair_->isChecked() && !compact_->isChecked())
            done += "\r\nNão escolheu reparar nem compactar: os ficheiros foram só fechados e abertos de novo.";
        ShowDialog(done, DialogKind::Information, Ok, " " + id_.ProgramName);
    }
    exit_->setFocus();
}

} // namespace tavernix::utilities::ui

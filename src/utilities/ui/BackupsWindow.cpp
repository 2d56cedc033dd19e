#include "utilities/ui/BackupsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/Notice.h"
#include "base/Platform.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "utilities/Backups.h"

namespace tavernix::utilities::ui {
namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

const char* kWhat[3] = {"Só a firma corrente", "Ficheiros comuns", "Cópia global"};

} // namespace

BackupsWindow::BackupsWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TfmBackupsTBX"));
    setWindowTitle(q(id_.ProgramName) + QStringLiteral(" - Seguranças"));
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setMinimumHeight(34);
    QFont f = heading_->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    heading_->setFont(f);
    layout->addWidget(heading_);
    tabWidget_ = new QTabWidget(this);
    tabWidget_->addTab(buildTab(0), QStringLiteral("&1. Fazer cópias"));
    tabWidget_->addTab(buildTab(1), QStringLiteral("&2. Repor cópias"));
    layout->addWidget(tabWidget_);
    connect(tabWidget_, &QTabWidget::currentChanged, this, &BackupsWindow::tabChanged);
    resize(520, 470);
}

QWidget* BackupsWindow::buildTab(int index) {
    const bool copy = index == 0;
    Tab& t = tabs_[index];
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    auto* where =
        new QGroupBox(copy ? QStringLiteral(" Destino da cópia ") : QStringLiteral(" Origem da cópia "), page);
    auto* wl = new QGridLayout(where);
    t.local = new QRadioButton(
        copy ? QStringLiteral("Cópia para o disco local") : QStringLiteral("Repor do disco local"), where);
    t.drive =
        new QRadioButton(copy ? QStringLiteral("Copiar para a unidade") : QStringLiteral("Repor da unidade"), where);
    t.drives = new QComboBox(where);
    t.drives->setObjectName(copy ? QStringLiteral("DriveListCopy") : QStringLiteral("DriveListRestore"));
    t.drives->setMinimumWidth(220);
    // Where there are no drive letters, any folder (a USB disk's) stands for the drive.
    t.browse = new QToolButton(where);
    t.browse->setText(QStringLiteral("..."));
    t.browse->setToolTip(QStringLiteral("Escolher outra pasta ou disco"));
    wl->addWidget(t.local, 0, 0, 1, 3);
    wl->addWidget(t.drive, 1, 0);
    wl->addWidget(t.drives, 1, 1);
    wl->addWidget(t.browse, 1, 2);
    wl->setColumnStretch(1, 1);
    v->addWidget(where);
    auto enableDrives = [&t] {
        t.drives->setEnabled(t.drive->isChecked());
        t.browse->setEnabled(t.drive->isChecked());
    };
    connect(t.local, &QRadioButton::toggled, this, enableDrives);
    connect(t.drive, &QRadioButton::toggled, this, enableDrives);
    connect(t.browse, &QToolButton::clicked, this, [this, &t] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Escolher a pasta da cópia"),
                                                              t.drives->currentText());
        id_.RestoreCurrentFolder();
        if (dir.isEmpty()) return;
        if (t.drives->findText(dir) < 0) t.drives->addItem(dir);
        t.drives->setCurrentIndex(t.drives->findText(dir));
    });

    auto* what =
        new QGroupBox(copy ? QStringLiteral(" Ficheiros a copiar ") : QStringLiteral(" Ficheiros a repor "), page);
    auto* whatLayout = new QVBoxLayout(what);
    for (int i = 0; i < 3; ++i) {
        t.what[i] = new QRadioButton(QString::fromUtf8(kWhat[i]), what);
        whatLayout->addWidget(t.what[i]);
    }
    v->addWidget(what);

    auto* progress = new QGridLayout;
    t.total = new QProgressBar(page);
    t.file = new QProgressBar(page);
    t.fileName = new QLabel(page);
    progress->addWidget(new QLabel(QStringLiteral("Progresso total"), page), 0, 0);
    progress->addWidget(t.total, 0, 1);
    progress->addWidget(new QLabel(QStringLiteral("Ficheiro corrente"), page), 1, 0);
    progress->addWidget(t.file, 1, 1);
    progress->addWidget(t.fileName, 2, 1);
    v->addLayout(progress);
    v->addStretch();

    auto* buttons = new QHBoxLayout;
    t.action = new QPushButton(copy ? QStringLiteral("&Copiar") : QStringLiteral("&Repor"), page);
    t.exit = new QPushButton(QStringLiteral("&Sair"), page);
    buttons->addStretch();
    buttons->addWidget(t.action);
    buttons->addWidget(t.exit);
    v->addLayout(buttons);
    connect(t.action, &QPushButton::clicked, this, copy ? &BackupsWindow::CopyClick : &BackupsWindow::RestoreClick);
    connect(t.exit, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

void BackupsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (auto* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    for (int i = 0; i < 2; ++i) {
        Tab& t = tabs_[i];
        t.drives->clear();
        for (const auto& d : platform::Drives())
            t.drives->addItem(q(d.string()));
        const std::string folder = id_.settings().readString(keys::SecBackups, keys::PastaPorDefeito);
        if (!folder.empty() && t.drives->findText(q(folder)) < 0) t.drives->addItem(q(folder));
        const int stored = id_.DefaultBackupDrive;
        t.drives->setCurrentIndex(!folder.empty() ? t.drives->findText(q(folder))
                                                  : (stored >= 0 && stored < t.drives->count() ? stored : 0));
    }
    resetTab(0);
    resetTab(1);
    {
        const QSignalBlocker block(tabWidget_);
        tabWidget_->setCurrentIndex(0);
    }
    tabChanged(0);
    tabs_[0].action->setFocus();
}

void BackupsWindow::resetTab(int index) {
    Tab& t = tabs_[index];
    t.fileName->clear();
    t.total->setValue(0);
    t.file->setValue(0);
    // The destination used last is offered again; a fresh installation chooses none.
    for (QRadioButton* r : {t.local, t.drive}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    if (id_.DefaultBackupTarget == 1)
        t.local->setChecked(true);
    else if (id_.DefaultBackupTarget == 2)
        t.drive->setChecked(true);
    t.drives->setEnabled(t.drive->isChecked());
    t.browse->setEnabled(t.drive->isChecked());
    t.what[0]->setChecked(true);
}

void BackupsWindow::tabChanged(int index) {
    for (int i = 0; i < 2; ++i) {
        tabs_[i].fileName->clear();
        tabs_[i].total->setValue(0);
    }
    resetTab(index);
    if (index == 0) {
        heading_->setText(QStringLiteral("Fazer cópias de segurança"));
        heading_->setStyleSheet(QStringLiteral("background:#87ceeb; color:#10304a; border-radius:3px;"));
    } else {
        heading_->setText(QStringLiteral("Repor cópias de segurança"));
        heading_->setStyleSheet(QStringLiteral("background:#f4a6a6; color:#5a1010; border-radius:3px;"));
    }
}

int BackupsWindow::chosenWhat(int index) const {
    for (int i = 0; i < 3; ++i)
        if (tabs_[index].what[i]->isChecked()) return i;
    return -1;
}

void BackupsWindow::setBusy(int index, bool busy) {
    Tab& t = tabs_[index];
    t.exit->setEnabled(!busy);
    t.action->setEnabled(!busy);
    tabWidget_->setTabEnabled(1 - index, !busy);
}

void BackupsWindow::CopyClick() {
    if (run(0)) accept();
}

void BackupsWindow::RestoreClick() {
    if (run(1)) accept();
}

// The common path of both tabs; true when the work was done.
bool BackupsWindow::run(int index) {
    const bool copy = index == 0;
    Tab& t = tabs_[index];
    const std::string title = id_.ProgramName;
    const int what = chosenWhat(index);
    if (what == 0 && NoCompanySelected(dm_)) {
        ShowDialog("Não está nenhuma firma seleccionada", DialogKind::Error, Ok, title);
        return false;
    }
    if ((!t.local->isChecked() && !t.drive->isChecked()) || what < 0) {
        ShowDialog(copy ? "Por favor selecione o \"Destino da cópia\" e os \"Ficheiros a copiar\"."
                        : "Por favor selecione a \"Origem da cópia\" e os \"Ficheiros a repor\".",
                   DialogKind::Error, Ok, title);
        return false;
    }
    BackupRequest request;
    request.scope = BackupScope(what);
    if (t.drive->isChecked()) request.drive = std::filesystem::path(t.drives->currentText().toStdString());

    if (!copy) {
        const auto archive =
            BackupFolder(id_.ProgramFolder, request.drive) / BackupArchiveName(request.scope, dm_.CurrentCompanyCode);
        std::error_code ec;
        if (!std::filesystem::exists(archive, ec)) {
            ShowDialog("O ficheiro " + ToUpperPt(archive.string()) + " não foi encontrado", DialogKind::Error, Ok,
                       title);
            return false;
        }
        if (ShowDialog(
                "          ---------- ATENÇÃO ----------\r\n\r\nA reposição de copias irá substituir os ficheiros \r\n"
                "existentes pelos que se encontram na cópia de \r\nsegurança.\r\n\r\nConfirma a operação ?",
                DialogKind::Warning, Yes | No, std::string("Reposição de Copias"), No) != Yes)
            return false;
    }

    BackupProgress progress;
    progress.total = [&t](int pct) {
        t.total->setValue(pct);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.file = [&t](BackupPhase phase, const std::string& file, int pct) {
        const QString name = q(file);
        t.fileName->setText(phase == BackupPhase::Verifying || phase == BackupPhase::Checking
                                ? QStringLiteral("A verificar ") + name
                                : name);
        t.file->setValue(pct);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    setBusy(index, true);
    if (request.drive) {
        id_.DefaultBackupDrive = t.drives->currentIndex();
    }
    bool done = false;
    std::string finished;
    try {
        if (copy) {
            const BackupOutcome out = MakeBackup(id_, dm_, request, progress);
            finished = "Cópia de segurança completa e verificada (" + std::to_string(out.entries.size()) +
                       (out.entries.size() == 1 ? " ficheiro" : " ficheiros") +
                       " lidos de novo do arquivo e comparados).\r\n\r\nArquivo:\r\n" + out.archive.string();
        } else {
            const std::vector<std::string> restored = RestoreBackup(id_, dm_, request, progress);
            finished =
                "Reposição completa: " + std::to_string(restored.size()) +
                (restored.size() == 1 ? " ficheiro verificado e reposto." : " ficheiros verificados e repostos.");
            for (const auto& f : restored)
                finished += "\r\n   " + f;
        }
        done = true;
    } catch (const UserError& e) {
        setBusy(index, false);
        t.file->setValue(0);
        t.fileName->clear();
        if (!copy && onDataChanged) onDataChanged();
        ShowNotices(dm_.TakeNotices());
        ShowDialog(e.what(), DialogKind::Error, Ok, title);
        return false;
    }
    t.file->setValue(0);
    t.fileName->clear();
    if (!copy && onDataChanged) onDataChanged();
    // What reopening the files had to tell (an upgraded restored file).
    ShowNotices(dm_.TakeNotices());
    ShowDialog(finished, DialogKind::Information, Ok, title);
    setBusy(index, false);
    return done;
}

} // namespace tavernix::utilities::ui

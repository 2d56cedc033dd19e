#include "utilities/ui/RemoteSupportWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "base/Identity.h"
#include "base/Notice.h"
#include "base/Settings.h"
#include "base/ui/BusyWindow.h"
#include "utilities/RemoteSupport.h"
#include "utilities/ui/DownloadWindow.h"
#include "utilities/ui/UpdateCheck.h"

namespace tavernix::utilities::ui {
namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

void wait(int ms) {
    QElapsedTimer t;
    t.start();
    QApplication::processEvents();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

QLabel* paragraph(const QString& html, QWidget* parent) {
    auto* l = new QLabel(html, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

std::string supportPage(ProgramIdentity& id) {
    const std::string key = Settings::PadKey("Suporte remoto");
    const std::string def = "https://www.tavernix.pt/suporte/";
    if (!id.settings().keyExists("Endereços", key)) id.settings().writeString("Endereços", key, def);
    return id.settings().readString("Endereços", key, def);
}

} // namespace

RemoteSupportWindow::RemoteSupportWindow(ProgramIdentity& id, QWidget* parent) : QDialog(parent), id_(id) {
    setObjectName(QStringLiteral("TAcessoRemoto"));
    setWindowTitle(QStringLiteral(" Acesso remoto ..."));
    const RemoteClientSettings client = LoadRemoteClientSettings(id_.settings(), UpdateSiteAddress(id_));
    const QString name = q(client.name).toHtmlEscaped();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("Suporte Remoto On-line"), this));
    layout->addWidget(
        paragraph(QStringLiteral("Usamos o programa de assistência remota <i>") + name +
                      QStringLiteral("</i> para aceder ao seu computador e ajuda-lo a resolver um problema."),
                  this));
    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral("Política de segurança"), this));
    layout->addWidget(paragraph(
        QStringLiteral("O programa de acesso remoto está assinado digitalmente e a sua assinatura é verificável."),
        this));
    layout->addWidget(paragraph(
        QStringLiteral("Assim que sair do programa, o acesso é imediatamente terminado, não sendo possível um novo "
                       "acesso sem que o programa seja executado novamente e volte a ser autorizado o acesso."),
        this));
    const QString page = q(supportPage(id_)).toHtmlEscaped();
    auto* link =
        new QLabel(QStringLiteral("<a href=\"") + page + QStringLiteral("\">") + page + QStringLiteral("</a>"), this);
    link->setOpenExternalLinks(true);
    layout->addWidget(link);
    force_ = new QCheckBox(QStringLiteral("Forçar o download da versão mais recente do programa"), this);
    layout->addWidget(force_);
    auto* buttons = new QHBoxLayout;
    run_ = new QPushButton(QStringLiteral("Executar o &") + q(client.name), this);
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    buttons->addStretch();
    buttons->addWidget(run_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(run_, &QPushButton::clicked, this, &RemoteSupportWindow::RunClick);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    binFolder = id_.SystemFolder / "Bin";
    setMinimumWidth(520);
}

void RemoteSupportWindow::RunClick() {
    DownloadWindow download(this);
    RemoteClientRequest r;
    r.client = LoadRemoteClientSettings(id_.settings(), UpdateSiteAddress(id_));
    r.binFolder = binFolder;
    r.forceDownload = force_->isChecked();
    r.siteAddress = r.client.address;
    r.download.allowLoopbackHttpForTests = allowLoopbackHttpForTests;
    r.publicKey = publicKey;
    r.observer = download.observer();
    const RemoteClientResult prepared = PrepareRemoteClient(r);
    download.hide();
    ShowNotices(prepared.notices);
    const auto& client = prepared.client;
    if (client) {
        tavernix::ui::BusyWindow& busy = tavernix::ui::Busy();
        busy.setFixedWidth(400);
        busy.setText(QStringLiteral("A Carregar o ") + q(r.client.name));
        busy.show();
        wait(loadingWaitMs);
        hide();
        // Checked again now: the file may have been changed while the window waited.
        Notices refused;
        if (!CheckRemoteClient(r, *client, refused)) {
            busy.hide();
            ShowNotices(refused);
            accept();
            return;
        }
        if (startProgram) startProgram(q(client->string()));
        wait(startedWaitMs);
        busy.hide();
    }
    accept();
}

} // namespace tavernix::utilities::ui

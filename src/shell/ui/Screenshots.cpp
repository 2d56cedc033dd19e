#include "shell/ui/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <vector>

#include "base/UserError.h"
#include "base/ui/ScreenFit.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SettingsWindow.h"
#include "utilities/ui/DownloadWindow.h"

namespace tavernix::ui {

QString ScreenshotFileName(int page, const QString& title) {
    QString clean = title.isEmpty() ? QStringLiteral("Pagina") : title;
    for (QChar c : QStringLiteral("/\\:*?\"<>|")) clean.replace(c, '_');
    return QString("%1 - %2.png").arg(page, 2, 10, QChar('0')).arg(clean.simplified());
}

namespace {

std::vector<QString>* noted = nullptr;
QSize limit;

void noteOversized() {
    if (!noted) return;
    for (const QString& w : OversizedWindows(limit))
        if (std::find(noted->begin(), noted->end(), w) == noted->end()) noted->push_back(w);
}

bool save(QWidget& w, const QDir& dir, const QString& name) {
    PaintAndWait(50);
    noteOversized();
    return w.grab().save(dir.filePath(name), "PNG");
}

// Presses a button that opens a modal window, saves that window and closes it unsaved.
bool saveModal(QPushButton* opener, const QDir& dir, const QString& name) {
    if (!opener || !opener->isEnabled()) return false;
    bool shot = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        PaintAndWait(100);
        shot = save(*w, dir, name);
        if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
        else w->close();
    });
    opener->click();
    return shot;
}

struct ModalShot {
    int number;
    QString name;
    std::function<void(QWidget&)> prepare;
};

// Runs a command whose window is modal and photographs that window once it is up, in each
// of the states asked, then closes it.
int shootModal(MainWindow& form, int command, const QDir& dir, const std::vector<ModalShot>& shots) {
    int written = 0;
    QTimer::singleShot(0, &form, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        for (const auto& shot : shots) {
            if (shot.prepare) shot.prepare(*w);
            written += save(*w, dir, ScreenshotFileName(shot.number, shot.name));
        }
        w->close();
    });
    form.ExecuteOption(command);
    return written;
}

} // namespace

int TakeScreenshots(MainWindow& form, const QString& outFolder, std::vector<QString>* oversized, QSize screen) {
    noted = oversized;
    limit = screen;
    QDir dir(outFolder);
    if (!dir.exists() && !QDir().mkpath(outFolder))
        throw UserError("Não foi possível criar a pasta " + outFolder.toStdString() + ".");
    int written = 0;
    form.show();
    form.ShowPage(22);
    form.userNameEdit()->setText("NORMAL");
    form.userKeyEdit()->clear();
    written += save(form, dir, ScreenshotFileName(22, form.pageTitle()));

    form.BtnLoginClick();
    if (form.currentPage() != 1) return written;
    written += save(form, dir, ScreenshotFileName(1, form.pageTitle()));
    if (form.model(1)->rowCount() > 0)
        written += saveModal(form.pageButton(1, QStringLiteral("&Editar / Ver")), dir, ScreenshotFileName(101, QStringLiteral("Ficha da Firma")));

    const int before = MainWindow::CompanyOpenWaitMs;
    MainWindow::CompanyOpenWaitMs = 0;
    // The company selected last, or the default company database when the list is empty.
    if (form.model(1)->rowCount() > 0) form.SelectCompany();
    else form.OpenCompany(form.data()->currentCompanyCode());
    MainWindow::CompanyOpenWaitMs = before;
    for (int page = 2; page <= 21; ++page) {
        form.ShowPage(page);
        written += save(form, dir, ScreenshotFileName(page, form.pageTitle()));
    }

    // The record windows, on the first row of their lists.
    struct Record {
        int page;
        const char* button;
        int number;
        const char* name;
    };
    const Record records[] = {
        {2, "&Editar / Ver", 202, "Ficha do Funcionário"},
        {2, "&Novo Funcionário", 203, "Novo Funcionário"},
        {3, "&Editar", 303, "Tabela de Abonos e Faltas - registo"},
        {4, "&Editar", 404, "Tabela de Profissões - registo"},
        {5, "&Editar", 505, "Tabela de Situações - registo"},
        {14, "&Editar", 1414, "Tabela de Estabelecimentos - registo"},
        {16, "&Editar", 1616, "Tabela de Regimes - registo"},
    };
    for (const auto& r : records) {
        form.ShowPage(r.page);
        written += saveModal(form.pageButton(r.page, QString::fromUtf8(r.button)), dir, ScreenshotFileName(r.number, QString::fromUtf8(r.name)));
    }
    form.ShowPage(20);

    bool shot = false;
    form.onSettingsWindow = [&](QDialog& window) {
        shot = save(window, dir, ScreenshotFileName(530, "Configurar programa"));
        if (auto* config = qobject_cast<SettingsWindow*>(&window)) {
            config->tabs()->setCurrentIndex(1);
            shot = save(window, dir, ScreenshotFileName(531, "Configurar programa - Cálculo de IRS")) && shot;
        }
        window.close();
    };
    form.ExecuteOption(530);
    form.onSettingsWindow = nullptr;
    written += shot ? 2 : 0;

    // The utilities: backups (both tabs), file maintenance, remote support, and the window a
    // download shows.
    auto check = [](QWidget& w, const char* text) {
        for (auto* b : w.findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == QString::fromUtf8(text)) b->setChecked(true);
    };
    written += shootModal(form, 510, dir,
                          {{510, "Copias de segurança",
                            [&](QWidget& w) {
                                check(w, "Cópia para o disco local");
                                check(w, "Cópia global");
                            }},
                           {511, "Copias de segurança - Repor", [](QWidget& w) {
                                if (auto* tabs = w.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
                            }}});
    written += shootModal(form, 520, dir, {{520, "Manutenção de ficheiros", {}}});
    written += shootModal(form, 630, dir, {{630, "Suporte remoto on-line", {}}});
    {
        utilities::ui::DownloadWindow download(&form);
        download.begin(QStringLiteral("iTavernix.zip"), QStringLiteral("https://www.tavernix.pt/update/"),
                       QStringLiteral("System/Update"));
        download.observer()("iTavernix.zip", 3400000, 9100000);
        written += save(download, dir, ScreenshotFileName(620, "Procurar actualização - A descarregar"));
        download.hide();
    }
    noted = nullptr;
    return written;
}

} // namespace tavernix::ui

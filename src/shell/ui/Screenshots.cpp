#include "shell/ui/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <functional>
#include <tuple>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <vector>

#include "payroll/ui/LayoffWindow.h"
#include "payroll/ui/ManualLineDialog.h"
#include "payroll/ui/ManualProcessingWindow.h"
#include "payroll/ui/ProcessingWizard.h"
#include "payroll/ui/RunsWindow.h"

#include "base/UserError.h"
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

bool save(QWidget& w, const QDir& dir, const QString& name) {
    PaintAndWait(50);
    return w.grab().save(dir.filePath(name), "PNG");
}

// Runs `inside` on the modal window that opens next, then closes it.
void OnNextModal(std::function<void(QDialog&)> inside) {
    QTimer::singleShot(0, [inside = std::move(inside)] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            inside(*w);
            w->reject();
        }
    });
}

// The processing windows over the company opened, on its current run and the first active
// employee; nothing is processed or written.
int ShootProcessingWindows(MainWindow& form, const QDir& dir) {
    int written = 0;
    auto open = [&form](const std::string& id, std::string key = {}) {
        WindowRequest r;
        r.id = id;
        r.page = 20;
        r.key = std::move(key);
        form.openRequest(form, r);
    };
    for (auto [id, number, title] : {std::tuple{"ProcessamentoAutomatico", 440, "Processamento Automatico"},
                                     std::tuple{"ProcessamentoEspecial", 450, "Processamento Especial"}}) {
        OnNextModal([&, number = number, title = QString(title)](QDialog& w) {
            auto* wizard = qobject_cast<payroll::ui::ProcessingWizard*>(&w);
            if (!wizard) return;
            written += save(w, dir, ScreenshotFileName(number, title + " - Informação"));
            wizard->continueClicked();
            written += save(w, dir, ScreenshotFileName(number + 1, title + " - Dados"));
            wizard->previewProgress();
            written += save(w, dir, ScreenshotFileName(number + 2, title + " - Progresso"));
        });
        open(id);
    }

    const shell::ListRow* first = form.model(20) ? form.model(20)->row(0) : nullptr;
    if (first) {
        OnNextModal([&](QDialog& w) {
            auto* manual = qobject_cast<payroll::ui::ManualProcessingWindow*>(&w);
            if (!manual) return;
            written += save(w, dir, ScreenshotFileName(460, "Processamento Manual"));
            OnNextModal([&](QDialog& line) {
                written += save(line, dir, ScreenshotFileName(461, "Processamento Manual - Abonos e Descontos"));
                if (auto* d = qobject_cast<payroll::ui::ManualLineDialog*>(&line)) {
                    d->openLayoff();
                    if (auto* layoff = d->layoffWindow())
                        written += save(*layoff, dir, ScreenshotFileName(470, "Cálculo dos valores de Layoff"));
                }
            });
            manual->editClicked();
            OnNextModal([&](QDialog& irs) {
                written += save(irs, dir, ScreenshotFileName(462, "Alteração Manual do Valor de IRS"));
            });
            manual->irsClicked();
            OnNextModal([&](QDialog& obs) {
                written += save(obs, dir, ScreenshotFileName(463, "Observações do Funcionário"));
            });
            manual->observationClicked();
        });
        open("ProcessamentoManual", first->key);
    }

    OnNextModal([&](QDialog& w) {
        auto* runs = qobject_cast<payroll::ui::RunsWindow*>(&w);
        if (!runs) return;
        written += save(w, dir, ScreenshotFileName(480, "Processamentos Efectuados"));
        runs->onConfirmation = [&](QDialog& confirm) {
            confirm.show();
            written += save(confirm, dir, ScreenshotFileName(481, "Apagar processamento"));
            return int(QDialog::Rejected);
        };
        runs->deleteClicked();
    });
    open("ProcessamentosEfectuados");
    return written;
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

int TakeScreenshots(MainWindow& form, const QString& outFolder) {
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
    form.ShowPage(20);

    bool shot = false;
    form.onSettingsWindow = [&](QDialog& window) {
        shot = save(window, dir, ScreenshotFileName(530, "Configurar programa"));
        if (auto* config = qobject_cast<SettingsWindow*>(&window)) {
            config->tabs()->setCurrentIndex(1);
            shot = save(window, dir, ScreenshotFileName(531, "Configurar programa - Cálculo de IRS")) && shot;
            if (config->tabs()->count() > 2 && config->tabs()->isTabVisible(2)) {
                config->tabs()->setCurrentIndex(2);
                save(window, dir, ScreenshotFileName(532, "Configurar programa - Parâmetros anuais"));
            }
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
    written += ShootProcessingWindows(form, dir);
    return written;
}

} // namespace tavernix::ui

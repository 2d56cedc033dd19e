#include "shell/ui/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <tuple>
#include <vector>

#include "base/ui/DateField.h"
#include "payroll/ui/LayoffWindow.h"
#include "payroll/ui/ManualLineDialog.h"
#include "payroll/ui/ManualProcessingWindow.h"
#include "payroll/ui/ProcessingWizard.h"
#include "payroll/ui/RunsWindow.h"

#include "base/Identity.h"
#include "base/UserError.h"
#include "base/ui/KeyboardRules.h"
#include "base/ui/ScreenFit.h"
#include "masterdata/TableAccess.h"
#include "reports/Maps.h"
#include "reports/render/ReportRenderer.h"
#include "reports/ui/MapSelectionWindow.h"
#include "reports/ui/MapWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TaxTablePage.h"
#include "statutory/ui/AccumulationRangeWindow.h"
#include "statutory/ui/AnnualDeclarationWindow.h"
#include "statutory/ui/AnnualIncomeRowWindow.h"
#include "statutory/ui/AnnualIncomeViewer.h"
#include "statutory/ui/DmrWindow.h"
#include "statutory/ui/InsuranceWindow.h"
#include "statutory/ui/SocialSecurityWindow.h"
#include "statutory/ui/StaffTablesWindow.h"
#include "store/DataModule.h"
#include "utilities/ui/BackupsWindow.h"
#include "utilities/ui/DownloadWindow.h"

namespace tavernix::ui {

QString ScreenshotFileName(int page, const QString& title) {
    QString clean = title.isEmpty() ? QStringLiteral("Pagina") : title;
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        clean.replace(c, '_');
    return QString("%1 - %2.png").arg(page, 2, 10, QChar('0')).arg(clean.simplified());
}

namespace {

std::vector<QString>* noted = nullptr;
std::vector<QString>* keyboardNoted = nullptr;
QSize limit;

void noteOnce(std::vector<QString>& list, const QString& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void noteOversized() {
    if (keyboardNoted)
        for (const QString& f : KeyboardFaults())
            noteOnce(*keyboardNoted, f);
    if (!noted) return;
    for (const QString& w : OversizedWindows(limit))
        noteOnce(*noted, w);
}

} // namespace

void NoteKeyboardFaults(std::vector<QString>* faults) {
    keyboardNoted = faults;
}

namespace {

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
        if (auto* d = qobject_cast<QDialog*>(w))
            d->done(QDialog::Rejected);
        else
            w->close();
    });
    opener->click();
    return shot;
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
    auto open = [&form](WindowId id, std::string key = {}) {
        WindowRequest r;
        r.id = id;
        r.page = shell::PageNumber(shell::Page::Processing);
        r.key = std::move(key);
        form.openRequest(form, r);
    };
    for (auto [id, number, title] : {std::tuple{WindowId::AutomaticProcessing, 440, "Processamento Automatico"},
                                     std::tuple{WindowId::SpecialProcessing, 450, "Processamento Especial"}}) {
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

    const shell::ListRow* first =
        form.model(shell::Page::Processing) ? form.model(shell::Page::Processing)->row(0) : nullptr;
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
        open(WindowId::ManualProcessing, first->key);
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
    open(WindowId::Runs);
    return written;
}

struct ModalShot {
    int number;
    QString name;
    std::function<void(QWidget&)> prepare;
};

// Runs a command whose window is modal and photographs that window once it is up, in each
// of the states asked, then closes it.
int shootModal(MainWindow& form, shell::Command command, const QDir& dir, const std::vector<ModalShot>& shots) {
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
    using shell::Page;
    form.ShowPage(Page::SignIn);
    form.findChild<QLineEdit*>("EditUserName")->setText("NORMAL");
    form.findChild<QLineEdit*>("EditUserPass")->clear();
    written += save(form, dir, ScreenshotFileName(shell::PageNumber(Page::SignIn), form.pageTitle()));

    form.BtnLoginClick();
    if (form.currentPage() != Page::Companies) return written;
    written += save(form, dir, ScreenshotFileName(shell::PageNumber(Page::Companies), form.pageTitle()));
    if (form.model(Page::Companies)->rowCount() > 0)
        written += saveModal(form.pageButton(Page::Companies, shell::PageAction::EditCompany), dir,
                             ScreenshotFileName(101, QStringLiteral("Ficha da Firma")));

    const int before = MainWindow::CompanyOpenWaitMs;
    MainWindow::CompanyOpenWaitMs = 0;
    // The company selected last, or the default company database when the list is empty.
    if (form.model(Page::Companies)->rowCount() > 0)
        form.SelectCompany();
    else
        form.OpenCompany(form.data()->currentCompanyCode());
    MainWindow::CompanyOpenWaitMs = before;
    for (int number = shell::PageNumber(Page::Employees); number <= shell::PageNumber(Page::AnnualIncome); ++number) {
        form.ShowPage(shell::PageAt(number));
        written += save(form, dir, ScreenshotFileName(number, form.pageTitle()));
    }
    // The income-tax page looking at another zone and one table of it.
    form.ShowPage(Page::TaxTable);
    if (TaxTablePage* tax = form.taxTablePage(); tax->isVisible()) {
        tax->zoneBox()->setCurrentIndex(tax->zoneBox()->findData(1));
        tax->tableBox()->setCurrentIndex(tax->tableBox()->findData(4));
        written += save(form, dir, ScreenshotFileName(901, form.pageTitle()));
    }

    // The record windows, on the first row of their lists.
    struct RecordShot {
        Page page;
        shell::PageAction button;
        int number;
        const char* name;
    };
    const RecordShot records[] = {
        {Page::Employees, shell::PageAction::EditEmployee, 202, "Ficha do Funcionário"},
        {Page::Employees, shell::PageAction::NewEmployee, 203, "Novo Funcionário"},
        {Page::AllowancesAndAbsences, shell::PageAction::EditRow, 303, "Tabela de Abonos e Faltas - registo"},
        {Page::Professions, shell::PageAction::EditRow, 404, "Tabela de Profissões - registo"},
        {Page::JobSituations, shell::PageAction::EditRow, 505, "Tabela de Situações - registo"},
        {Page::Establishments, shell::PageAction::EditRow, 1414, "Tabela de Estabelecimentos - registo"},
        {Page::Regimes, shell::PageAction::EditRow, 1616, "Tabela de Regimes - registo"},
    };
    for (const auto& r : records) {
        form.ShowPage(r.page);
        written +=
            saveModal(form.pageButton(r.page, r.button), dir, ScreenshotFileName(r.number, QString::fromUtf8(r.name)));
    }
    form.ShowPage(Page::Processing);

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
    form.ExecuteOption(shell::Command::Settings);
    form.onSettingsWindow = nullptr;
    written += shot ? 2 : 0;

    // The utilities: backups (both tabs), file maintenance, remote support, and the window a
    // download shows.
    written += shootModal(form, shell::Command::Backups, dir,
                          {{510, "Copias de segurança",
                            [](QWidget& w) {
                                // A copy to the local disk, of everything.
                                if (auto* backups = qobject_cast<utilities::ui::BackupsWindow*>(&w)) {
                                    backups->tab(0).local->setChecked(true);
                                    backups->tab(0).what[2]->setChecked(true);
                                }
                            }},
                           {511, "Copias de segurança - Repor", [](QWidget& w) {
                                if (auto* tabs = w.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
                            }}});
    written += shootModal(form, shell::Command::Maintenance, dir, {{520, "Manutenção de ficheiros", {}}});
    written += shootModal(form, shell::Command::SocialSecurityDeclaration, dir,
                          {{391, "Declaração à Segurança Social", [](QWidget& w) {
                                if (auto* b = w.findChild<QPushButton*>(QStringLiteral("BtnCalcular"))) b->click();
                            }}});
    written += shootModal(form, shell::Command::RemoteSupport, dir, {{630, "Suporte remoto on-line", {}}});
    {
        utilities::ui::DownloadWindow download(&form);
        download.begin(QStringLiteral("iTavernix.zip"), QStringLiteral("https://www.tavernix.pt/update/"),
                       QStringLiteral("System/Update"));
        download.observer()("iTavernix.zip", 3400000, 9100000);
        written += save(download, dir, ScreenshotFileName(620, "Procurar actualização - A descarregar"));
        download.hide();
    }
    written += ShootProcessingWindows(form, dir);
    noted = nullptr;
    return written;
}

int TakeMapScreenshots(ProgramIdentity& id, store::DataModule& dm, const QString& outFolder) {
    QDir dir(outFolder);
    if (!dm.companyOpen()) return 0;
    int written = 0;
    int number = 800;
    auto shoot = [&](QDialog& w) {
        w.show();
        w.adjustSize();
        FitToScreen(&w);
        written += save(w, dir, ScreenshotFileName(number++, w.windowTitle() + " (" + w.objectName() + ")"));
        w.close();
    };
    namespace sui = statutory::ui;
    {
        sui::SocialSecurityWindow w(id, dm);
        shoot(w);
    }
    {
        sui::DmrWindow w(id, dm);
        shoot(w);
    }
    {
        sui::InsuranceWindow w(id, dm);
        shoot(w);
    }
    {
        sui::StaffTablesWindow w(id, dm);
        shoot(w);
    }
    {
        sui::AccumulationRangeWindow w(id, dm, sui::AccumulationRangeWindow::Mode::Recalculate);
        shoot(w);
    }
    {
        sui::AccumulationRangeWindow w(id, dm, sui::AccumulationRangeWindow::Mode::Clear);
        shoot(w);
    }
    {
        const auto first = masterdata::SelectRows(dm.dbFirma(), "func", {}, {{"CODI"}});
        const int employee = first.empty() ? 1 : int(first.front().optionalInteger("CODI").value_or(1));
        sui::AnnualIncomeViewer w(dm, employee);
        shoot(w);
        const auto rows = masterdata::SelectRows(dm.dbFirma(), "rend", {{"C_FUNC", static_cast<long long>(employee)}});
        sui::AnnualIncomeRowWindow row(dm, sui::AnnualIncomeRowWindow::Mode::View, employee,
                                       first.empty() ? "" : first.front().text("NOME"),
                                       rows.empty() ? std::nullopt : std::optional(rows.front()));
        shoot(row);
    }
    {
        sui::AnnualDeclarationWindow w(id, dm, sui::AnnualDeclarationWindow::Kind::Collective);
        shoot(w);
    }
    {
        sui::AnnualDeclarationWindow w(id, dm, sui::AnnualDeclarationWindow::Kind::Individual);
        shoot(w);
    }
    for (const auto& setup : reports::ui::MapWindowSetups()) {
        reports::ui::MapSelectionWindow w(id, dm, setup);
        if (auto* codes = w.findChild<QComboBox*>(QStringLiteral("ComboCodigo")); codes && codes->count() > 1)
            codes->setCurrentIndex(1);
        shoot(w);
    }

    // The first page of every map, with the selection its window proposes.
    bool previewShot = false;
    const Date proc = dm.ProcessingDate.isNull() ? Date::today() : dm.ProcessingDate;
    for (const auto& def : reports::MapDefinitions()) {
        reports::MapSelection sel;
        sel.companyCode = dm.CurrentCompanyCode;
        sel.companyName = dm.CurrentCompanyName;
        sel.from = Date(proc.year(), proc.month(), 1);
        sel.to = Date(proc.year(), proc.month(), Date::daysInMonth(proc.year(), proc.month()));
        sel.date = proc;
        sel.year = proc.year();
        sel.declarationDate = Date::today();
        if (def.name == "ferias") {
            sel.from = Date(proc.year(), 1, 1);
            sel.to = Date(proc.year(), 12, 31);
        }
        if (def.name == "transferencias") sel.code = 3;
        if (def.name == "seguro") sel.code = 2;
        if (def.name == "sindicato") sel.code = 1;
        try {
            const reports::CompanyIdentity company{dm.CurrentCompanyName, dm.CurrentCompanyCode, dm.CurrentCompanyNif};
            const auto result = reports::RunMap(dm.dbFirma(), dm.dbComum(), id.SystemFolder, def, sel,
                                                reports::ProgramVariables(id, company, proc));
            reports::ReleaseMapData(dm.dbFirma());
            reports::PreparedMap map;
            reports::MapDeveloperOptions plain;
            if (reports::PrepareMap(id.SystemFolder, def.templateName, false, id.ReportStyle, result.variables, map,
                                    plain) != reports::PrepareOutcome::Ready)
                continue;
            map.title = def.title;
            reports::render::PageSetup setup;
            setup.margins = id.ReportMargins;
            const auto report =
                reports::render::RenderMapPages(map, reports::MapPages(def, result, map.templateText), setup);
            if (report->pageCount() > 0 &&
                report->pageImage(0, 60).save(
                    dir.filePath(ScreenshotFileName(number++, "Mapa " + QString::fromStdString(def.name))), "PNG"))
                ++written;
            // The preview the clerk reads the map in, once: it must fit the screen as the
            // windows do.
            if (!previewShot) {
                previewShot = true;
                OnNextModal([&](QDialog& preview) {
                    PaintAndWait(200);
                    written +=
                        save(preview, dir, ScreenshotFileName(number++, "Pré-visualização " + preview.windowTitle()));
                });
                reports::ui::ShowMap(id, map, report.get(), result.rows, nullptr);
            }
        } catch (const std::exception&) {
            reports::ReleaseMapData(dm.dbFirma());
        }
    }
    return written;
}

} // namespace tavernix::ui

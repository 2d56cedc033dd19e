/*
 * Registers on the main window one handler per window id, plus one per table page for editors and
 * deletions. Each handler opens the matching window of the masterdata, payroll, report, utility or
 * statutory part. The same call also sets the main window's tax-table choice, its access to the
 * common database and its update check. The handlers capture form, id, main and dm by reference,
 * so all four must outlive the main window's use of them. Nothing opens here: the main window
 * calls a handler when one of its commands or page buttons asks for that window.
 */
#include "shell/ui/DesktopWiring.h"

#include <cstdlib>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/Notice.h"
#include "masterdata/ui/MasterdataWindows.h"
#include "payroll/tax/IrsTables.h"
#include "payroll/ui/PayrollWindows.h"
#include "reports/ui/MapMarginsWindow.h"
#include "reports/ui/MapPrinting.h"
#include "reports/ui/ReportWindows.h"
#include "shell/Commands.h"
#include "shell/ui/BatchWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SocialSecurityMonthWindow.h"
#include "statutory/ui/ExportMessages.h"
#include "statutory/ui/StatutoryWindows.h"
#include "store/DataModule.h"
#include "utilities/ui/UpdateCheck.h"
#include "utilities/ui/UtilityWindows.h"

namespace tavernix::ui {
namespace {

// Reads the request's key with atoll. Leading digits are read and the rest is ignored, so "12" and
// "12x" both give 12, and a key that does not start with a number gives 0.
long long codeOf(const WindowRequest& r) {
    return std::atoll(r.key.c_str());
}

} // namespace

void ConnectDesktop(MainWindow& form, ProgramIdentity& id, MainSettings& main, store::DataModule& dm) {
    namespace md = masterdata::ui;
    // The settings window's tax-table choice. The chosen year, zone and semester are looked up
    // against the common database, and any script the choice needs runs on that same database. The
    // notices are shown, and the return value tells the settings window whether to close.
    form.setTaxTableChoice([&id, &main, &dm](int year, int zone, int semester) {
        const auto result = payroll::SelectTaxTable(
            {year, zone, semester}, id.settings(), dm.dbComum(), main, id.SystemFolder,
            [&dm](const std::filesystem::path& script) { payroll::RunTaxScript(dm.dbComum(), script); });
        ShowNotices(result.notices);
        return result.closeWindow();
    });
    // Returns null when the common database can't be opened, so every caller has to check before
    // using it.
    form.commonDatabase = [&dm]() -> store::Database* { return dm.commonOpen() ? &dm.dbComum() : nullptr; };

    // Companies and employees.
    form.registerWindow(WindowId::NewCompany,
                        [&](QWidget& f, const WindowRequest&) { md::ShowNewCompanyWindow(&f, id, dm); });
    form.registerWindow(WindowId::Company,
                        [&](QWidget& f, const WindowRequest& r) { md::ShowCompanyWindow(&f, id, dm, r.key); });
    form.registerWindow(WindowId::DeleteCompany,
                        [&](QWidget& f, const WindowRequest& r) { md::ShowDeleteCompanyWindow(&f, id, dm, r.key); });
    form.registerWindow(WindowId::NewEmployee,
                        [&](QWidget& f, const WindowRequest&) { md::ShowNewEmployeeWindow(&f, id, dm); });
    form.registerWindow(WindowId::Employee, [&](QWidget& f, const WindowRequest& r) {
        md::ShowEmployeeWindow(&f, id, dm, static_cast<int>(codeOf(r)));
    });
    form.registerWindow(WindowId::DeleteEmployee, [&](QWidget& f, const WindowRequest& r) {
        md::ShowDeleteEmployeeWindow(&f, id, dm, static_cast<int>(codeOf(r)));
    });

    // Table pages: their editors and deletions.
    using shell::Page;
    // Walks the page numbers from the allowances page to the insurers page inclusive, so every
    // table page numbered between them gets an editor. The tax table gets its own editor and no
    // deletion handler.
    for (int number = shell::PageNumber(Page::AllowancesAndAbsences); number <= shell::PageNumber(Page::Insurers);
         ++number) {
        const Page page = shell::PageAt(number);
        const std::string table = shell::PageInfoOf(page).table;
        if (page == Page::TaxTable) {
            form.registerPageWindow(WindowId::TableEditor, number, [&](QWidget& f, const WindowRequest& r) {
                std::optional<std::pair<int, double>> key;
                // The key of a row of the older table is "situation|bracket".
                if (!r.insertMode) {
                    // Without a bar the key can't be split, and no window opens. For example,
                    // "2|750.5" gives situation 2 and bracket 750.5. In insert mode no key is
                    // passed, so the window opens on a new row.
                    const auto bar = r.key.find('|');
                    if (bar == std::string::npos) return;
                    key = std::make_pair(std::atoi(r.key.substr(0, bar).c_str()),
                                         std::atof(r.key.substr(bar + 1).c_str()));
                }
                md::ShowIrsRowWindow(&f, id, dm, key);
            });
            continue;
        }
        // page and table are copied into the handler because the loop's own variables are gone by
        // the time it runs. Allowances and absences have their own item window; every other page
        // shares the reference-table window, which is told its table by name.
        form.registerPageWindow(WindowId::TableEditor, number, [&, page, table](QWidget& f, const WindowRequest& r) {
            const std::optional<long long> code = r.insertMode ? std::nullopt : std::optional(codeOf(r));
            if (page == Page::AllowancesAndAbsences)
                md::ShowItemWindow(&f, id, dm, code);
            else
                md::ShowReferenceTableWindow(&f, id, dm, table, code);
        });
        // Deletion passes the row's numeric code, read from the key, together with the table name.
        form.registerPageWindow(WindowId::TableDelete, number, [&, table](QWidget& f, const WindowRequest& r) {
            md::DeleteReferenceTableRow(&f, id, dm, table, codeOf(r));
        });
    }
    form.registerWindow(WindowId::ItemGroupEditor,
                        [&](QWidget& f, const WindowRequest& r) { md::ShowGroupWindow(&f, id, dm, codeOf(r)); });

    form.registerWindow(WindowId::MapMargins, [&](QWidget& f, const WindowRequest&) {
        reports::ui::MapMarginsWindow window(id, &f);
        window.exec();
    });
    payroll::ui::RegisterPayrollWindows(form, id, dm);
    form.registerWindow(WindowId::BatchProcessing, [&](QWidget& f, const WindowRequest&) {
        // The batch window lives only for the length of the modal exec, so onFinished can fire
        // only while it runs.
        BatchWindow window(id, &f);
        // The companies' processing dates and runs changed under the open lists.
        window.onFinished = [&form] { form.refreshAfterChange(); };
        window.exec();
    });
    reports::ui::RegisterReportWindows(form, id, dm);
    utilities::ui::RegisterUtilityWindows(form, id, dm);
    form.runUpdate = [&form, &id] { return utilities::ui::RunUpdateCheck(form, id); };
    statutory::ui::RegisterStatutoryWindows(form, id, dm);
    form.registerWindow(WindowId::SocialSecurityDeclaration, [&](QWidget& f, const WindowRequest&) {
        // The declaration works on the open company, so without one only an error dialog appears.
        if (!dm.companyOpen()) {
            ShowDialog("Não está nenhuma firma seleccionada", DialogKind::Error, Ok);
            return;
        }
        SocialSecurityMonthWindow w(id, dm, &f);
        w.exec();
    });
    // Statutory windows print their paper maps through the reports part's map printer.
    statutory::ui::SetPaperPrinter(reports::ui::PrintMap);
}

} // namespace tavernix::ui

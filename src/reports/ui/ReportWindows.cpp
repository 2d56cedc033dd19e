/*
 * Registers the report windows with the window registry: the payslips window, the single-employee
 * payslip and one handler for each map setup. Each handler builds its dialog on the stack and runs
 * it modally, so the window is destroyed when exec returns.
 */
#include "reports/ui/ReportWindows.h"

#include "base/Dialogs.h"
#include "base/ui/WindowRegistry.h"
#include "reports/ui/MapSelectionWindow.h"
#include "reports/ui/PayslipsWindow.h"
#include "store/DataModule.h"

#include <cstdlib>

namespace tavernix::reports::ui {

void RegisterReportWindows(tavernix::ui::WindowRegistry& form, ProgramIdentity& id, store::DataModule& dm) {
    form.registerWindow(WindowId::Payslips, [&id, &dm](QWidget& main, const tavernix::ui::WindowRequest&) {
        PayslipsWindow window(id, dm, &main);
        window.exec();
    });
    // The payslip of one employee, from manual processing.
    form.registerWindow(WindowId::EmployeePayslip, [&id, &dm](QWidget& parent, const tavernix::ui::WindowRequest& r) {
        PayslipsWindow window(id, dm, &parent);
        // atoi turns a non-numeric key into 0, which FuncInicio's 1..9999 range raises to 1.
        window.setManualEmployee(std::atoi(r.key.c_str()));
        window.exec();
    });
    for (const MapWindowSetup& map : MapWindowSetups()) {
        // The handler keeps a pointer into the vector returned by MapWindowSetups, so its elements
        // must stay in place while the registry holds the handler.
        const MapWindowSetup* setup = &map;
        form.registerWindow(map.window, [&id, &dm, setup](QWidget& main, const tavernix::ui::WindowRequest&) {
            // Without an open company no map window opens, only the error message.
            if (!dm.companyOpen()) {
                ShowDialog("Não está nenhuma firma seleccionada", DialogKind::Error, Ok);
                return;
            }
            MapSelectionWindow w(id, dm, *setup, &main);
            w.exec();
        });
    }
}

} // namespace tavernix::reports::ui

#include "reports/ui/ReportWindows.h"

#include "reports/ui/PayslipsWindow.h"
#include "base/ui/WindowRegistry.h"

#include <cstdlib>

namespace tavernix::reports::ui {

void RegisterReportWindows(tavernix::ui::WindowRegistry& form, ProgramIdentity& id, store::DataModule& dm) {
    form.registerWindow("Recibos", [&id, &dm](QWidget& main, const tavernix::ui::WindowRequest&) {
        PayslipsWindow window(id, dm, &main);
        window.exec();
    });
    // The payslip of one employee, from manual processing.
    form.registerWindow("ReciboFuncionario", [&id, &dm](QWidget& parent, const tavernix::ui::WindowRequest& r) {
        PayslipsWindow window(id, dm, &parent);
        window.setManualEmployee(std::atoi(r.key.c_str()));
        window.exec();
    });
}

} // namespace tavernix::reports::ui

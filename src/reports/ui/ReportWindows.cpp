#include "reports/ui/ReportWindows.h"

#include "reports/ui/PayslipsWindow.h"
#include "base/ui/WindowRegistry.h"

namespace tavernix::reports::ui {

void RegisterReportWindows(tavernix::ui::WindowRegistry& form, ProgramIdentity& id, store::DataModule& dm) {
    form.registerWindow("Recibos", [&id, &dm](QWidget& main, const tavernix::ui::WindowRequest&) {
        PayslipsWindow window(id, dm, &main);
        window.exec();
    });
}

} // namespace tavernix::reports::ui

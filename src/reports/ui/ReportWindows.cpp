#include "reports/ui/ReportWindows.h"

#include "reports/ui/TFormRecibos.h"
#include "shell/ui/TForm1.h"

namespace tavernix::reports::ui {

void RegisterReportWindows(tavernix::ui::TForm1& form, TID& id, store::TDM& dm) {
    form.registerWindow("Recibos", [&id, &dm](tavernix::ui::TForm1& main, const tavernix::ui::WindowRequest&) {
        TFormRecibos window(id, dm, &main);
        window.exec();
    });
}

} // namespace tavernix::reports::ui

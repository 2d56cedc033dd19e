#include "shell/ui/DesktopWiring.h"

#include "payroll/tax/IrsTables.h"
#include "shell/Identity.h"
#include "shell/MainSettings.h"
#include "shell/ui/TForm1.h"
#include "store/DataModule.h"

namespace tavernix::ui {

void ConnectDesktop(TForm1& form, TID& id, MainSettings& main, store::TDM& dm) {
    form.setTaxTableChoice([&id, &main, &dm](int year, int zone, int semester) {
        const auto result = payroll::SelectTaxTable({year, zone, semester}, id.settings(), main, id.SystemFolder,
                                                    [&dm](const std::filesystem::path& script) {
                                                        payroll::RunTaxScript(dm.dbComum(), script);
                                                    });
        return result.closeWindow();
    });
}

} // namespace tavernix::ui

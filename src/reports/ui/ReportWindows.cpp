#include "reports/ui/ReportWindows.h"

#include "base/Dialogs.h"
#include "base/ui/WindowRegistry.h"
#include "reports/ui/MapSelectionWindow.h"
#include "reports/ui/PayslipsWindow.h"
#include "store/DataModule.h"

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
    const std::pair<const char*, const char*> maps[] = {
        {"FolhaVencimentos", "TFormMapaFolhaVenc"},      {"MapaContabilidade", "TFormMapaContab"},
        {"TransferenciasBancarias", "TFormTransfBanco"}, {"MapaLiquidacaoIRS", "TFormMapaLiqIRS"},
        {"MapaSindicato", "TFormMapaSindicato"},         {"MapaAlteracoes", "TFormMapaAlteraMensais"},
        {"AcumuladosMensais", "TFormMapaAcumMensais"},   {"MapaFerias", "TFormMapaFerias"},
        {"MapaAbonosFaltas", "TFormMapaAbonosFaltas"},   {"FichasFuncionarios", "TFormMapaFuncionarios"},
        {"Sobretaxa2013", "TFormMapaLiqTX2011"},
    };
    for (const auto& [command, window] : maps) {
        const MapWindowSetup* setup = FindMapWindowSetup(window);
        form.registerWindow(command, [&id, &dm, setup](QWidget& main, const tavernix::ui::WindowRequest&) {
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

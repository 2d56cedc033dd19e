#include "utilities/ui/UtilityWindows.h"

#include "base/ui/WindowRegistry.h"
#include "utilities/ui/BackupsWindow.h"
#include "utilities/ui/MaintenanceWindow.h"
#include "utilities/ui/RemoteSupportWindow.h"

namespace tavernix::utilities::ui {

void RegisterUtilityWindows(tavernix::ui::WindowRegistry& registry, ProgramIdentity& id, store::DataModule& dm) {
    registry.registerWindow(WindowId::Backups,
                            [&registry, &id, &dm](QWidget& main, const tavernix::ui::WindowRequest&) {
                                BackupsWindow window(id, dm, &main);
                                window.onDataChanged = [&registry] { registry.refreshAfterChange(); };
                                window.exec();
                            });
    registry.registerWindow(WindowId::Maintenance,
                            [&registry, &id, &dm](QWidget& main, const tavernix::ui::WindowRequest&) {
                                MaintenanceWindow window(id, dm, &main);
                                window.exec();
                                registry.refreshAfterChange();
                            });
    registry.registerWindow(WindowId::RemoteSupport, [&id](QWidget& main, const tavernix::ui::WindowRequest&) {
        RemoteSupportWindow window(id, &main);
        window.exec();
    });
}

} // namespace tavernix::utilities::ui

#include "payroll/ui/PayrollWindows.h"

#include <cstdlib>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "base/ui/WindowRegistry.h"
#include "payroll/ui/ManualProcessingWindow.h"
#include "payroll/ui/NormalProcessingWindow.h"
#include "payroll/ui/RunsWindow.h"
#include "payroll/ui/SingleItemRunWindow.h"

namespace tavernix::payroll::ui {

namespace {
// A window that cannot start (a missing tax table, say) tells the user why.
template <class Open> void Guarded(Open open) {
    try {
        open();
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::optional<std::string>() : e.title());
    }
}
} // namespace

void RegisterPayrollWindows(tavernix::ui::WindowRegistry& registry, ProgramIdentity& id, store::DataModule& dm) {
    using tavernix::ui::WindowRequest;
    auto* reg = &registry;
    registry.registerWindow(WindowId::AutomaticProcessing, [reg, &id, &dm](QWidget& parent, const WindowRequest&) {
        Guarded([&] {
            NormalProcessingWindow window(id, dm, reg, &parent);
            window.exec();
        });
    });
    registry.registerWindow(WindowId::SpecialProcessing, [reg, &id, &dm](QWidget& parent, const WindowRequest&) {
        Guarded([&] {
            SingleItemRunWindow window(id, dm, reg, &parent);
            window.exec();
        });
    });
    registry.registerWindow(WindowId::ManualProcessing, [reg, &id, &dm](QWidget& parent, const WindowRequest& r) {
        Guarded([&] {
            ManualProcessingWindow window(id, dm, reg, std::atoi(r.key.c_str()), &parent);
            if (window.start()) window.exec();
        });
    });
    registry.registerWindow(WindowId::Runs, [reg, &dm](QWidget& parent, const WindowRequest&) {
        Guarded([&] {
            RunsWindow window(dm, reg, &parent);
            window.exec();
        });
    });
}

} // namespace tavernix::payroll::ui

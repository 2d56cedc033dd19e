#pragma once
// Makes the processing windows reachable from the main window's commands.

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
namespace ui {
class WindowRegistry;
}
} // namespace tavernix

namespace tavernix::payroll::ui {

void RegisterPayrollWindows(tavernix::ui::WindowRegistry& registry, ProgramIdentity& id, store::DataModule& dm);

} // namespace tavernix::payroll::ui

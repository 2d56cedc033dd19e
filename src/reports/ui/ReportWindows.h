#pragma once
// Makes the report windows reachable from the main window's commands.

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
namespace ui {
class WindowRegistry;
}
} // namespace tavernix

namespace tavernix::reports::ui {

void RegisterReportWindows(tavernix::ui::WindowRegistry& form, ProgramIdentity& id, store::DataModule& dm);

} // namespace tavernix::reports::ui

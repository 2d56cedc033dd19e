#pragma once
// Makes the declaration windows reachable from the main window's commands.

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
namespace ui {
class WindowRegistry;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

void RegisterStatutoryWindows(tavernix::ui::WindowRegistry& registry, ProgramIdentity& id, store::DataModule& dm);

} // namespace tavernix::statutory::ui

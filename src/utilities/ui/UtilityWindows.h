#pragma once
// The utilities' windows, reachable from the main window's commands: backups (510), file
// maintenance (520) and remote support (630).

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
namespace ui {
class WindowRegistry;
}
} // namespace tavernix

namespace tavernix::utilities::ui {

void RegisterUtilityWindows(tavernix::ui::WindowRegistry& registry, ProgramIdentity& id, store::DataModule& dm);

} // namespace tavernix::utilities::ui

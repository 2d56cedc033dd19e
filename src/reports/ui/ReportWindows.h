#pragma once
// Makes the report windows reachable from the main window's commands.

namespace tavernix {
class TID;
namespace store {
class TDM;
}
namespace ui {
class TForm1;
}
} // namespace tavernix

namespace tavernix::reports::ui {

void RegisterReportWindows(tavernix::ui::TForm1& form, TID& id, store::TDM& dm);

} // namespace tavernix::reports::ui

#pragma once
// Connects the main window to the rest of the program: the income-tax table choice of the
// settings window and the windows of the other parts, opened by their command numbers.

namespace tavernix {
class TID;
struct MainSettings;
namespace store {
class TDM;
}
} // namespace tavernix

namespace tavernix::ui {

class TForm1;

void ConnectDesktop(TForm1& form, TID& id, MainSettings& main, store::TDM& dm);

} // namespace tavernix::ui

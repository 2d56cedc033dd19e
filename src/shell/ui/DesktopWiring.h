#pragma once
// Connects the main window to the rest of the program: the income-tax table choice of the
// settings window and the windows of the other parts, opened by their command numbers.

namespace tavernix {
class ProgramIdentity;
struct MainSettings;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::ui {

class MainWindow;

void ConnectDesktop(MainWindow& form, ProgramIdentity& id, MainSettings& main, store::DataModule& dm);

} // namespace tavernix::ui

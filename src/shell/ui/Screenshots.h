#pragma once
// Screenshots mode: signs in as NORMAL, saves the sign-in page, the company list, every page
// of the main window after selecting the company, the record windows (company, employee,
// new employee, item, reference tables) and the settings window as PNG files. While it
// runs it can also note every window that does not fit a given screen size.

#include <QSize>
#include <QString>
#include <vector>

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::ui {

class MainWindow;

// The declaration and map windows of the open company, and the first page of each map
// printed with its proposed selection. Returns the number of files written.
int TakeMapScreenshots(ProgramIdentity& id, store::DataModule& dm, const QString& outFolder);

// Returns the number of files written; throws UserError when the folder cannot be made.
// With `oversized`, each window larger than `screen` (its outer frame) is added to it as
// "TFormFuncs 1400x820".
int TakeScreenshots(MainWindow& form, const QString& outFolder, std::vector<QString>* oversized = nullptr,
                    QSize screen = {});

// While the walks above run, what breaks the keyboard's rules in each window shot (a default
// button, one Alt letter twice) is added to `faults`; nullptr stops it.
void NoteKeyboardFaults(std::vector<QString>* faults);

// "07 - Tabela de Sindicatos.png": number and title, characters a file name cannot hold
// replaced.
QString ScreenshotFileName(int page, const QString& title);

} // namespace tavernix::ui

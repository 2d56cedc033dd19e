#pragma once
// Screenshots mode: signs in as NORMAL, saves the sign-in page, the company list, every page
// of the main window after selecting the company, and the settings window as PNG files.

#include <QString>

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
int TakeScreenshots(MainWindow& form, const QString& outFolder);

// "07 - Tabela de Sindicatos.png": number and title, characters a file name cannot hold
// replaced.
QString ScreenshotFileName(int page, const QString& title);

} // namespace tavernix::ui

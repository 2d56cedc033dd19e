#pragma once
// Screenshots mode: signs in as NORMAL, saves the sign-in page, the company list, every page
// of the main window after selecting the company, and the settings window as PNG files.

#include <QString>

namespace tavernix::ui {

class MainWindow;

// Returns the number of files written; throws UserError when the folder cannot be made.
int TakeScreenshots(MainWindow& form, const QString& outFolder);

// "07 - Tabela de Sindicatos.png": number and title, characters a file name cannot hold
// replaced.
QString ScreenshotFileName(int page, const QString& title);

} // namespace tavernix::ui

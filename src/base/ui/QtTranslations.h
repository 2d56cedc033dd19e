#pragma once
// Qt's own texts (the buttons of message boxes, the file, print and colour dialogs, the
// print preview) in the Portuguese of Portugal. Qt ships a complete Brazilian catalogue and
// an old, partial European one; the program's own catalogue puts the European words over
// the Brazilian texts ("Ficheiro", not "Arquivo"), mends the European one's slips, and has
// the texts neither translates (the file chooser's "Folder").

#include <QString>

class QCoreApplication;

namespace tavernix::ui {

// Installs the catalogue. False when Qt's translations are not installed: only the
// program's own table then answers.
bool InstallQtTranslations(QCoreApplication& app);

// Called before the application object exists: the dates Qt's own dialogs show (the file
// chooser's "Data de modificação") follow the system's time locale, so it is set to Portugal's
// unless the user set every category with LC_ALL. Only the dates: amounts never follow a locale.
void UsePortugueseDates();

// What the catalogue answers for one of Qt's texts; empty when it has nothing.
QString EuropeanPortuguese(const char* context, const char* source, const char* disambiguation = nullptr, int n = -1);

} // namespace tavernix::ui

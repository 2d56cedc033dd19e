#pragma once
// Qt's own texts (the buttons of message boxes, the file, print and colour dialogs, the
// print preview) in Portuguese, from the translations installed with Qt.

class QCoreApplication;

namespace tavernix::ui {

// Loads the European Portuguese catalogue, with the Brazilian one under it for the texts
// the first lacks. False when neither is installed (Qt then speaks English).
bool InstallQtTranslations(QCoreApplication& app);

} // namespace tavernix::ui

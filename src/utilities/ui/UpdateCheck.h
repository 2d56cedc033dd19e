#pragma once
// The update command of the main window: runs the check with its download window and
// returns the result code (-1 when the program must close to let the new version in).

#include <string>

class QWidget;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::utilities::ui {

// The update site's address in the settings ("Endereços", "Actualizações").
std::string UpdateSiteAddress(ProgramIdentity& id);

int RunUpdateCheck(QWidget& parent, ProgramIdentity& id);

} // namespace tavernix::utilities::ui

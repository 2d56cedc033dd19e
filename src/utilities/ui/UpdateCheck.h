#pragma once
// The update command of the main window: runs the check with its download window, asks its
// questions and shows what it told, and returns the result code (-1 when the program must
// close to let the new version in).

#include <string>

class QWidget;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::utilities {
struct UpdateRequest;
}

namespace tavernix::utilities::ui {

// The update site's address in the settings ("Endereços", "Actualizações").
std::string UpdateSiteAddress(ProgramIdentity& id);

int RunUpdateCheck(QWidget& parent, ProgramIdentity& id);

// The check with its questions asked through the dialog service and its notices shown once
// it is over; the request's own question callback is replaced.
int CheckForUpdateAsking(UpdateRequest request);

} // namespace tavernix::utilities::ui

#pragma once
// The dialog service of the desktop program: message boxes with the kind's icon, the
// buttons asked, the title and the default button; beeps through the system.

#include "base/Dialogs.h"

namespace tavernix::ui {

class QtDialogService : public DialogService {
public:
    DialogButton show(const DialogRequest& request) override;
    void beep(BeepKind kind) override;
};

// The title a box gets when its caller gives none.
const char* DefaultDialogTitle(DialogKind kind);

} // namespace tavernix::ui

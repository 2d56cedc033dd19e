#pragma once
// The command line's dialog service: each message on standard error, answered with its
// default button (a script cannot answer questions; the commands take --yes instead).

#include "base/Dialogs.h"

namespace tavernix {

class ConsoleDialogService : public DialogService {
public:
    DialogButton show(const DialogRequest& request) override;
    void beep(BeepKind) override {}
};

} // namespace tavernix

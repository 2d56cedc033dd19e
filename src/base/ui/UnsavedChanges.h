#pragma once
// Leaving a record with unsaved changes never loses them silently: the clerk is asked
// "Gravar as alterações?" and answers save, discard, or stay.

#include <functional>

#include "base/Dialogs.h"

namespace tavernix {

enum class LeaveChoice { Save, Discard, Stay };

// Sim: save and leave; Não: leave without saving; Cancelar: stay on the record.
inline LeaveChoice AskSaveChanges() {
    switch (ShowDialog("Gravar as alterações?", DialogKind::Confirmation, Yes | No | Cancel, std::nullopt, Yes)) {
    case Yes:
        return LeaveChoice::Save;
    case No:
        return LeaveChoice::Discard;
    default:
        return LeaveChoice::Stay;
    }
}

// Esc or closing a record window: with nothing unsaved it leaves at once; otherwise it asks,
// then saves (a window whose save is refused stays open), discards, or stays on the record.
inline void LeaveAskingToSave(bool unsaved, const std::function<void()>& leave, const std::function<void()>& save,
                              const std::function<void()>& discard) {
    if (!unsaved) {
        leave();
        return;
    }
    switch (AskSaveChanges()) {
    case LeaveChoice::Save:
        save();
        break;
    case LeaveChoice::Discard:
        discard();
        break;
    case LeaveChoice::Stay:
        break;
    }
}

} // namespace tavernix

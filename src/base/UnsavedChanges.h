#pragma once
// Leaving a record with unsaved changes never loses them silently: the clerk is asked
// "Gravar as alterações?" and answers save, discard, or stay.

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

} // namespace tavernix

#pragma once
// The questions a window asks when a save failed: the message of the operation through the
// dialog service and, for a locked file, whether to try again. Passed as the SaveErrorAnswer
// of a cursor's write; the engine itself only returns the error.

#include "store/SaveErrors.h"

namespace tavernix::store::ui {

// Shows the message of the failed operation and says what the write should do next; a row
// changed or deleted by another station is never retried (the caller shows it again).
ErrorAction AskAfterSaveError(SaveOperation op, const SaveError& e);

} // namespace tavernix::store::ui

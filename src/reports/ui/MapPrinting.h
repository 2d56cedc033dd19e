#pragma once
// The standard path of a printed map from a window: run its SQL text for the selection,
// prepare the template with the program variables, page it and show the preview (or, for
// the developer, the rows). Shared by the map windows and the paper versions of the
// declarations.

#include "reports/Maps.h"

class QWidget;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::reports::ui {

// Fills the company of the selection from the data module, prints, and drops the scratch
// tables afterwards. Errors reach the caller (the window shows them).
void PrintMap(ProgramIdentity& id, store::DataModule& dm, const MapDefinition& def, MapSelection sel, QWidget* parent);

} // namespace tavernix::reports::ui

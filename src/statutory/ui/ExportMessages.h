#pragma once
// How a declaration window reports an export: each warning met while writing, then the
// closing message with the export's own title; a refused export names why.

#include <string>

#include "statutory/RecordText.h"
#include "statutory/StatutoryExports.h"

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::statutory::ui {

void ShowExportOutcome(const ExportOutcome& outcome);
StatutoryContext ContextOf(const ProgramIdentity& id);

} // namespace tavernix::statutory::ui

#pragma once
// How a declaration window reports an export: each warning met while writing, then the
// closing message with the export's own title; a refused export names why.

#include <string>

#include "statutory/RecordText.h"
#include "statutory/StatutoryExports.h"

#include <functional>

#include "reports/Maps.h"

class QWidget;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::statutory::ui {

void ShowExportOutcome(const ExportOutcome& outcome);
StatutoryContext ContextOf(const ProgramIdentity& id);

// The paper versions go through the report windows' map path, which the declaration windows
// do not know: the desktop wiring installs it.
using PaperPrinter = std::function<void(ProgramIdentity&, store::DataModule&, const reports::MapDefinition&,
                                        reports::MapSelection, QWidget*)>;
void SetPaperPrinter(PaperPrinter printer);
// Prints the named map, or says the option is not available when no printer is installed.
void PrintOnPaper(ProgramIdentity& id, store::DataModule& dm, const std::string& map, reports::MapSelection sel,
                  QWidget* parent);

} // namespace tavernix::statutory::ui

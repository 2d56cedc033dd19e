/*
 * Turns an export's outcome into message boxes, holds the one installable printer for paper maps,
 * and gathers the program details the exports need into a StatutoryContext.
 */
#include "statutory/ui/ExportMessages.h"

#include "base/Dialogs.h"
#include "base/Identity.h"

namespace tavernix::statutory::ui {

void ShowExportOutcome(const ExportOutcome& o) {
    // Each warning gets its own box, all before the closing message.
    for (const auto& w : o.warnings)
        ShowDialog(w, DialogKind::Warning, Ok, std::string("ATENÇÃO"));
    // A run that found nothing to file is shown as information, not as an error.
    if (o.ok || o.nothingToFile) {
        ShowDialog(o.message, DialogKind::Information, Ok, o.title);
        return;
    }
    // The detail is appended after a blank line only when there is one.
    ShowDialog(o.detail.empty() ? o.message : o.message + "\r\n\r\n" + o.detail, DialogKind::Error, Ok, o.title);
}

namespace {
PaperPrinter& Printer() {
    // A function-local static, so the whole program shares one printer, which stays empty until
    // SetPaperPrinter installs one.
    static PaperPrinter printer;
    return printer;
}
} // namespace

void SetPaperPrinter(PaperPrinter printer) {
    Printer() = std::move(printer);
}

void PrintOnPaper(ProgramIdentity& id, store::DataModule& dm, const std::string& map, reports::MapSelection sel,
                  QWidget* parent) {
    const reports::MapDefinition* def = reports::FindMap(map);
    // An unknown map name and a missing printer both end in the same warning.
    if (!def || !Printer()) {
        ShowDialog("Opção não disponível", DialogKind::Warning, Ok, std::string("Informação"));
        return;
    }
    Printer()(id, dm, *def, std::move(sel), parent);
}

StatutoryContext ContextOf(const ProgramIdentity& id) {
    StatutoryContext s;
    s.userData = id.UserDataPath();
    s.systemFolder = id.SystemFolder;
    s.versionText = id.VersionText;
    return s;
}

} // namespace tavernix::statutory::ui

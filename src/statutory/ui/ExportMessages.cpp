#include "statutory/ui/ExportMessages.h"

#include "base/Dialogs.h"
#include "base/Identity.h"

namespace tavernix::statutory::ui {

void ShowExportOutcome(const ExportOutcome& o) {
    for (const auto& w : o.warnings) ShowDialog(w, DialogKind::Warning, Ok, std::string("ATENÇÃO"));
    if (o.ok) {
        ShowDialog(o.message, DialogKind::Information, Ok, o.title);
        return;
    }
    ShowDialog(o.detail.empty() ? o.message : o.message + "\r\n\r\n" + o.detail, DialogKind::Error, Ok, o.title);
}

StatutoryContext ContextOf(const ProgramIdentity& id) {
    StatutoryContext s;
    s.userData = id.UserDataPath();
    s.systemFolder = id.SystemFolder;
    s.versionText = id.VersionText;
    return s;
}

} // namespace tavernix::statutory::ui

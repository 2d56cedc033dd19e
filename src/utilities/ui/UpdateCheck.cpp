#include "utilities/ui/UpdateCheck.h"

#include <QCoreApplication>
#include <QProcess>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Notice.h"
#include "base/Settings.h"
#include "base/UserError.h"
#include "utilities/Update.h"
#include "utilities/ui/DownloadWindow.h"

namespace tavernix::utilities::ui {

std::string UpdateSiteAddress(ProgramIdentity& id) {
    // The main window's section of web addresses, where the clerk may point to a mirror.
    const std::string key = Settings::PadKey("Actualizações");
    if (!id.settings().keyExists("Endereços", key)) id.settings().writeString("Endereços", key, kDefaultUpdateSite);
    return id.settings().readString("Endereços", key, kDefaultUpdateSite);
}

int CheckForUpdateAsking(UpdateRequest request) {
    request.ask = [](const UpdateQuestion& q) { return ShowDialog(q.text, q.kind, q.buttons) == q.goOn; };
    const UpdateResult result = CheckForUpdate(request);
    ShowNotices(result.notices);
    return result.code;
}

int RunUpdateCheck(QWidget& parent, ProgramIdentity& id) {
    DownloadWindow window(&parent);
    UpdateRequest r;
    r.runningBuild = id.BuildNumber;
    r.launch = true;
    r.localFolder = id.SystemFolder / "Update";
    r.runningDate = id.PublicationDate;
    r.runningVersion = id.VersionText;
    r.siteAddress = UpdateSiteAddress(id);
    window.begin(QString(), QString::fromStdString(r.siteAddress), QString::fromStdString(r.localFolder.string()));
    window.hide();
    r.observer = window.observer();
    r.startInstaller = [](const std::filesystem::path& installer) {
#ifdef _WIN32
        return QProcess::startDetached(QString::fromStdString(installer.string()), {});
#else
        try {
            // The program's own files live beside the executable, whatever folder holds the data.
            StageRelease(installer, QCoreApplication::applicationDirPath().toStdString());
            return true;
        } catch (const UserError& e) {
            ShowDialog(e.what(), DialogKind::Error, Ok);
            return false;
        }
#endif
    };
    const int result = CheckForUpdateAsking(std::move(r));
    window.hide();
    return result;
}

} // namespace tavernix::utilities::ui

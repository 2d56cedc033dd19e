#pragma once
// The online update: a signed control INI tells the latest build; when it is newer and the
// user agrees, the signed installer is fetched, its signature checked against the built-in
// release key, and only then started (Windows) or staged for the next start (Linux).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Notice.h"
#include "utilities/Download.h"
#include "utilities/Signatures.h"

namespace tavernix::utilities {

inline constexpr int kUpdateInstall = -1;
inline constexpr int kIniNotFound = 903;
inline constexpr int kNoNewBuild = 904;

// Where the release files are published when the settings name no other address.
inline constexpr const char* kDefaultUpdateSite = "https://www.tavernix.pt/update/";

// The message of a result code of an update or a client download; nothing for the others.
std::optional<Notice> UpdateNoticeFor(int code, const std::string& siteAddress);

// A question the check asks on its way (the offer of the new version, the warning that the
// program closes). The engine only words it; the caller asks it and says whether to go on.
struct UpdateQuestion {
    std::string text;
    DialogKind kind = DialogKind::Information;
    DialogButtons buttons = Yes | No;
    DialogButton goOn = Yes; // the answer that goes on
};
using UpdateAsk = std::function<bool(const UpdateQuestion& question)>;

// "iTavernix.exe" where installers are programs, "iTavernix.zip" (the release archive) elsewhere.
std::string InstallerFileName(const std::string& baseName);

struct UpdateRequest {
    int runningBuild = 0;
    bool launch = true;
    std::filesystem::path localFolder; // "System/Update"
    std::string baseName = "iTavernix";
    std::string runningDate; // publication date, dd/mm/yyyy
    std::string runningVersion;
    std::string siteAddress = kDefaultUpdateSite;
    DownloadOptions download;
    PublicKey publicKey = ReleasePublicKey();
    DownloadObserver observer;
    // Starts the checked installer (or stages the release); false when it could not.
    std::function<bool(const std::filesystem::path& installer)> startInstaller;
    // Asks the questions; without it every offer counts as declined.
    UpdateAsk ask;
};

struct UpdateResult {
    int code = kCancelled; // -1: the program must now close
    Notices notices;       // to show once the check is over
};
// Runs the whole check; what it has to tell comes back in the result.
UpdateResult CheckForUpdate(const UpdateRequest& request);

// The control INI's "Version Control" section.
struct ControlIni {
    int build = 0;
    std::string version = "0";
    std::string date = "01/01/2011";
    std::string sha256; // of the installer, when the publisher gives it
};
ControlIni ReadControlIni(const std::filesystem::path& file);

// The build a release archive names in its comment ("Build=20261201"); nothing when it names
// none or the file is no archive.
std::optional<int> ReleaseBuild(const std::filesystem::path& archive);

// Linux: the signed release archive ("<archive>.sig" beside it) waits beside the program
// folder ("<folder>.nova") and is switched in at the next start; the data folder, the
// backups and the settings file are never part of it. Its signature by `key` and its build
// (above `runningBuild`) are checked here, so the user hears at once, and again at the switch.
// Throws UserError; a refused archive leaves nothing behind.
void StageRelease(const std::filesystem::path& archive, const std::filesystem::path& programFolder,
                  int runningBuild = ProgramIdentity::kBuildNumber, const PublicKey& key = ReleasePublicKey());
// At start: the staged archive is read once, its signature and build checked on the bytes
// read, and only those bytes unpacked and put in place (what they replace goes to
// "<folder>.anterior"). True when it did, so the caller starts the new program; a staged
// release that fails its checks is deleted and the running program goes on.
bool SwitchInStagedRelease(const std::filesystem::path& programFolder, int runningBuild = ProgramIdentity::kBuildNumber,
                           const PublicKey& key = ReleasePublicKey());

} // namespace tavernix::utilities

#pragma once
// The remote-support client: an outside program fetched into "System/Bin" on first use (or
// when asked) and started only after its signature by the publisher's release key (and the
// SHA-256 digest of the settings, when one is given) has been checked, again right before it
// starts. A client that fails the check is deleted.

#include <filesystem>
#include <optional>
#include <string>

#include "base/Notice.h"
#include "utilities/Download.h"
#include "utilities/Signatures.h"

namespace tavernix {
class Settings;
}

namespace tavernix::utilities {

// Section "Suporte Remoto" of the settings file.
struct RemoteClientSettings {
    std::string name = "AnyDesk";
    std::string address;  // where the client is downloaded from
    std::string fileName; // its name in "System/Bin"
    std::string sha256;   // a digest it must also have; the signature "<address>.sig" is always required
};
// Reads the section, writing the defaults of missing keys (so a clerk can see and change them).
RemoteClientSettings LoadRemoteClientSettings(Settings& settings, const std::string& updateSite);

struct RemoteClientRequest {
    RemoteClientSettings client;
    std::filesystem::path binFolder; // "System/Bin"
    bool forceDownload = false;
    std::string siteAddress; // named in the connection failure message
    DownloadOptions download;
    PublicKey publicKey = ReleasePublicKey();
    DownloadObserver observer;
};

struct RemoteClientResult {
    std::optional<std::filesystem::path> client; // ready to start; nothing when missing or refused
    Notices notices;                             // why not, to show once the preparation is over
};
// Downloads when needed, checks, and returns the client ready to start.
RemoteClientResult PrepareRemoteClient(const RemoteClientRequest& request);
// The check itself, for the moment the client is started; false (the client deleted and
// the notice added) when it fails.
bool CheckRemoteClient(const RemoteClientRequest& request, const std::filesystem::path& client, Notices& notices);

} // namespace tavernix::utilities

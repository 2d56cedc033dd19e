#include "utilities/RemoteSupport.h"

#include <algorithm>

#include "base/Settings.h"
#include "utilities/Update.h"

namespace tavernix::utilities {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "Suporte Remoto";

std::string defaultFileName() {
#ifdef _WIN32
    return "AnyDesk_Velmo.exe";
#else
    return "AnyDesk_Velmo";
#endif
}

std::string lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file name that stays inside "System/Bin".
bool plainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

void deleteClient(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(file.string() + ".sig", ec);
    fs::remove(file.string() + ".part", ec);
}

} // namespace

RemoteClientSettings LoadRemoteClientSettings(Settings& s, const std::string& updateSite) {
    RemoteClientSettings c;
    c.fileName = defaultFileName();
    c.address = JoinUrl(updateSite, c.fileName);
    auto read = [&s](const char* label, std::string& value) {
        const std::string key = Settings::PadKey(label);
        if (!s.keyExists(kSection, key)) s.writeString(kSection, key, value);
        value = s.readString(kSection, key, value);
    };
    read("Nome do programa", c.name);
    read("Ficheiro do programa", c.fileName);
    read("Endereço do programa", c.address);
    read("SHA-256 do programa", c.sha256);
    c.sha256 = lower(c.sha256);
    return c;
}

RemoteClientResult PrepareRemoteClient(const RemoteClientRequest& r) {
    RemoteClientResult out;
    const std::string missing = "Não foi possível encontrar o programa de acesso remoto " + r.client.name + ".";
    if (!plainFileName(r.client.fileName)) {
        out.notices.push_back(
            {"O nome do programa de acesso remoto \"" + r.client.fileName + "\" não é válido.", "", DialogKind::Error});
        return out;
    }
    std::error_code ec;
    fs::create_directories(r.binFolder, ec);
    const fs::path file = r.binFolder / r.client.fileName;
    const fs::path sig = file.string() + ".sig";
    if (!fs::exists(file, ec) || r.forceDownload) {
        int code = DownloadFile(r.client.address, file, r.download, r.observer);
        if (code == kDownloaded) {
            DownloadOptions small = r.download;
            small.maxBytes = std::min<std::uint64_t>(small.maxBytes, 64 << 10);
            code = DownloadFile(r.client.address + ".sig", sig, small, r.observer);
        }
        if (code != kDownloaded) {
            // A failed fresh download takes any older copy with it: it was asked to be replaced.
            deleteClient(file);
            // One box, not two in a row: what is missing and why it could not be fetched.
            if (auto n = UpdateNoticeFor(code, r.siteAddress.empty() ? r.client.address : r.siteAddress)) {
                out.notices.push_back({missing + "\r\n\r\n" + n->text, n->title, n->kind});
                return out;
            }
        }
    }
    if (!fs::exists(file, ec)) {
        out.notices.push_back({missing, "", DialogKind::Warning});
        return out;
    }
    if (!CheckRemoteClient(r, file, out.notices)) return out;
    fs::permissions(file, fs::perms(0755), fs::perm_options::replace, ec);
    out.client = file;
    return out;
}

bool CheckRemoteClient(const RemoteClientRequest& r, const fs::path& file, Notices& notices) {
    // The signature by the built-in key always; a digest in the settings only adds to it, as
    // whoever can write the settings file must not be able to choose what runs.
    const bool sound = VerifyDetachedSignature(file, file.string() + ".sig", r.publicKey) &&
                       (r.client.sha256.empty() || Sha256Hex(file) == r.client.sha256);
    if (sound) return true;
    deleteClient(file);
    notices.push_back({"O programa de acesso remoto " + r.client.name +
                           " não passou a verificação de autenticidade (assinatura digital ou resumo "
                           "SHA-256).\r\n\r\nO ficheiro foi apagado e não será executado.",
                       "", DialogKind::Error});
    return false;
}

} // namespace tavernix::utilities

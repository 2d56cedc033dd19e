#include "base/Platform.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavernix::platform {

std::filesystem::path DocumentsFolder() {
    std::error_code ec;
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg && std::filesystem::is_directory(xdg, ec))
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        for (const char* name : {"Documentos", "Documents"}) {
            auto p = std::filesystem::path(home) / name;
            if (std::filesystem::is_directory(p, ec)) return p;
        }
        if (std::filesystem::is_directory(home, ec)) return home;
    }
    return {};
}

std::filesystem::path SystemTempFolder() {
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}

std::string WindowsDrive() {
    return {};
}

std::string ComputerName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return "Desconhecido";
    return buf;
}

namespace {
struct Mount {
    std::string point, type;
};

Mount mountOf(const std::filesystem::path& path) {
    std::error_code ec;
    const std::string p = std::filesystem::weakly_canonical(path, ec).string();
    std::ifstream in("/proc/mounts");
    std::string line;
    Mount best;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string dev, point, type;
        ls >> dev >> point >> type;
        if (p.rfind(point, 0) == 0 && point.size() >= best.point.size() &&
            (p.size() == point.size() || point == "/" || p[point.size()] == '/'))
            best = Mount{point, type};
    }
    return best;
}
} // namespace

std::string DriveOf(const std::filesystem::path& path) {
    return mountOf(path).point;
}

int DriveType(const std::filesystem::path& path) {
    const Mount m = mountOf(path);
    if (m.point.empty()) return 1;
    const std::string& t = m.type;
    if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "sshfs" || t == "fuse.sshfs")
        return 4;
    if (t == "iso9660" || t == "udf") return 5;
    if (t == "tmpfs" || t == "ramfs") return 6;
    if (t == "vfat" || t == "exfat") return 2;
    if (t == "overlay" || t == "ext4" || t == "ext3" || t == "xfs" || t == "btrfs" || t == "ext2" || t == "zfs" ||
        t == "ntfs" || t == "ntfs3" || t == "f2fs")
        return 3;
    return 0;
}

std::vector<std::filesystem::path> Drives() {
    std::vector<std::filesystem::path> out{"/"};
    std::error_code ec;
    for (const char* base : {"/media", "/mnt"})
        if (std::filesystem::is_directory(base, ec))
            for (const auto& e : std::filesystem::directory_iterator(base, ec))
                if (e.is_directory(ec)) out.push_back(e.path());
    return out;
}

void RestrictNewFilesToOwner() {
    ::umask(077);
}

void RestrictDataFolder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
}

} // namespace tavernix::platform

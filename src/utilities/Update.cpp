#include "utilities/Update.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/CodePage.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"

namespace tavernix::utilities {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStagedSuffix = ".nova";
constexpr const char* kPreviousSuffix = ".anterior";
constexpr const char* kReadyMark = ".pronta";
// The signed release archive and its signature, kept in the staging folder until the switch.
constexpr const char* kStagedArchive = ".versao.zip";
constexpr std::uint64_t kSignatureMaxBytes = 64 << 10;
constexpr std::uint64_t kControlMaxBytes = 1 << 20;

std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void removeWithSignature(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(file.string() + ".sig", ec);
}

Notice signatureFailed(const fs::path& file) {
    return {"A assinatura digital do ficheiro " + file.filename().string() +
                " não é válida ou não foi encontrada.\r\n\r\nO ficheiro foi apagado e não será usado.\r\n\r\n"
                "A operação foi cancelada.",
            "", DialogKind::Error};
}

Notice olderRelease(const fs::path& file, const std::optional<int>& build) {
    return {"O ficheiro " + file.filename().string() +
                (build ? " é de uma versão (" + std::to_string(*build) + ") que não é mais recente do que a instalada"
                       : " não diz a versão que contém") +
                ".\r\n\r\nO ficheiro foi apagado e não será usado.\r\n\r\nA operação foi cancelada.",
            "", DialogKind::Error};
}

void addCodeNotice(Notices& notices, int code, const std::string& site) {
    if (auto n = UpdateNoticeFor(code, site)) notices.push_back(std::move(*n));
}

// Fetches a file and its signature and checks one against the other; false (with the file
// deleted and the notice added) when the signature is missing or wrong.
bool fetchSigned(const UpdateRequest& r, const std::string& name, std::uint64_t maxBytes, int& code, Notices& notices) {
    const fs::path file = r.localFolder / name;
    DownloadOptions options = r.download;
    options.maxBytes = std::min(options.maxBytes, maxBytes);
    code = DownloadFile(JoinUrl(r.siteAddress, name), file, options, r.observer);
    if (code != kDownloaded) return false;
    const fs::path sig = file.string() + ".sig";
    options.maxBytes = kSignatureMaxBytes;
    const int sigCode = DownloadFile(JoinUrl(r.siteAddress, name + ".sig"), sig, options, r.observer);
    if (sigCode == kCancelled) {
        removeWithSignature(file);
        code = kCancelled;
        return false;
    }
    if (sigCode != kDownloaded || !VerifyDetachedSignature(file, sig, r.publicKey)) {
        removeWithSignature(file);
        notices.push_back(signatureFailed(file));
        return false;
    }
    return true;
}

// An entry of the release archive that may be written under the staging folder.
std::string releaseEntryError(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
        return "caminho absoluto ou inválido";
    std::string part;
    std::vector<std::string> parts;
    for (char c : name + "/") {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    for (const auto& p : parts)
        if (p == ".." || p == ".") return "caminho com \"..\"";
    if (parts.empty()) return "nome vazio";
    const std::string top = lower(parts.front());
    if (top == "userzurel" || top == "backups" || (parts.size() == 1 && top.ends_with(".ini")))
        return "os dados e a configuração não fazem parte de uma versão";
    return {};
}

Notice notice(DialogKind kind, std::string text) {
    return {std::move(text), "", kind};
}

} // namespace

std::optional<Notice> UpdateNoticeFor(int code, const std::string& site) {
    const std::string later = "\r\n\r\nA operação foi cancelada.\r\n\r\nTente mais tarde por favor.";
    switch (code) {
    case 0:
        return notice(DialogKind::Warning,
                      "Os ficheiros são iguais.\r\n\r\nNão existe nenhuma actualização de momento.");
    case 1:
        return notice(DialogKind::Error, "Não foi possível encontrar\r\no ficheiro de origem." + later);
    case 2:
        return notice(DialogKind::Error,
                      "Erro de acesso ao ficheiro origem. Reportado\r\num comprimento de 0 bytes." + later);
    case 3:
        return notice(DialogKind::Error, "Não foi possível gravar o\r\nficheiro de destino." + later);
    case 4:
        return notice(DialogKind::Error, "Erro de leitura.\r\n\r\nPor favor tente mais tarde.");
    case 5:
        return notice(DialogKind::Error, "Erro de escrita.\r\n\r\nPor favor tente mais tarde.");
    case 6:
        return notice(DialogKind::Error,
                      "Não foi possível conectar a\r\n" + site + "\r\n\r\nPor favor tente mais tarde.");
    case 404:
        return notice(DialogKind::Error, "Não foi possível encontrar o ficheiro de origem." + later);
    case kIniNotFound:
        return notice(DialogKind::Error, "Não foi possível encontrar o ficheiro INI de controle." + later);
    case kNoNewBuild:
        return notice(DialogKind::Information, "Não existe nenhuma versão nova neste momento.");
    case kTooLarge:
        return notice(DialogKind::Error, "O ficheiro recebido é maior do que o tamanho máximo permitido e foi "
                                         "apagado." +
                                             later);
    default:
        return std::nullopt;
    }
}

std::string InstallerFileName(const std::string& baseName) {
#ifdef _WIN32
    return baseName + ".exe";
#else
    return baseName + ".zip";
#endif
}

ControlIni ReadControlIni(const fs::path& file) {
    ControlIni ini;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            inSection = lower(trim(line.substr(1, line.find(']') - 1))) == "version control";
            continue;
        }
        const auto eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const std::string key = lower(trim(line.substr(0, eq)));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "build") {
            try {
                ini.build = std::stoi(value);
            } catch (...) {
                ini.build = 0;
            }
        } else if (key == "version")
            ini.version = value;
        else if (key == "date")
            ini.date = value;
        else if (key == "sha256")
            ini.sha256 = lower(value);
    }
    return ini;
}

UpdateResult CheckForUpdate(const UpdateRequest& r) {
    UpdateResult out;
    // Each way out tells at most one thing, after every question was asked.
    const auto finish = [&out, &r](int code, bool tell) {
        out.code = code;
        if (tell) addCodeNotice(out.notices, code, r.siteAddress);
        return out;
    };
    const std::string iniName = r.baseName + ".ini";
    const fs::path ini = r.localFolder / iniName;
    removeWithSignature(ini);
    int result = kDownloaded;
    const bool signedIni = fetchSigned(r, iniName, kControlMaxBytes, result, out.notices);
    if (result >= 0) return finish(result, true);
    std::error_code ec;
    if (!signedIni) return finish(kIniNotFound, false); // its signature failed: already told
    if (!fs::exists(ini, ec)) return finish(kIniNotFound, true);
    const ControlIni control = ReadControlIni(ini);
    if (r.runningBuild >= control.build) return finish(kNoNewBuild, true);
    const UpdateQuestion offer{
        "Encontra-se disponível uma nova versão do programa:\r\n\r\n    Versão em execução: " + r.runningVersion +
            " de " + r.runningDate + "\r\n\r\n         Versão disponível: " + control.version + " de " + control.date +
            "\r\n\r\n      Deseja fazer o download da nova versão ?",
        DialogKind::Information, Yes | No, Yes};
    if (!r.ask || !r.ask(offer)) return finish(kCancelled, false);

    const std::string installerName = InstallerFileName(r.baseName);
    const fs::path installer = r.localFolder / installerName;
    removeWithSignature(installer);
    result = kDownloaded;
    const bool signedInstaller = fetchSigned(r, installerName, r.download.maxBytes, result, out.notices);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // A failed download is told as the control file's is: the user asked for it.
    if (result >= 0) return finish(result, true);
    if (!signedInstaller) return finish(kCancelled, false);
    if (!control.sha256.empty() && Sha256Hex(installer) != control.sha256) {
        removeWithSignature(installer);
        out.notices.push_back(signatureFailed(installer));
        return finish(kCancelled, false);
    }
    // A signature says who published a file, not when: an older installer, signed in its
    // day, must not pass for the new one. Its own build says which it is; without one, only
    // the control file's digest ties it to the build offered.
    const std::optional<int> build = ReleaseBuild(installer);
    if ((build && *build <= r.runningBuild) || (!build && control.sha256.empty())) {
        removeWithSignature(installer);
        out.notices.push_back(olderRelease(installer, build));
        return finish(kCancelled, false);
    }
    const UpdateQuestion closing{"O programa irá agora ser encerrado para continuar com a instalação da nova versão.",
                                 DialogKind::Information, Ok | Cancel, Ok};
    if (!r.ask(closing)) return finish(kCancelled, false);
    if (r.launch && r.startInstaller && !r.startInstaller(installer)) return finish(kCancelled, false);
    return finish(kUpdateInstall, false);
}

namespace {

using ZipHandle = std::unique_ptr<zip_t, void (*)(zip_t*)>;

fs::path stagingFolder(const fs::path& programFolder, const char* suffix) {
    const fs::path folder = fs::absolute(programFolder).lexically_normal();
    return folder.parent_path() / (folder.filename().string() + suffix);
}

std::optional<int> buildInComment(zip_t* za) {
    int length = 0;
    const char* comment = zip_get_archive_comment(za, &length, ZIP_FL_ENC_RAW);
    if (!comment) return std::nullopt;
    const std::string text = trim(std::string(comment, std::size_t(length)));
    if (lower(text).rfind("build=", 0) != 0) return std::nullopt;
    try {
        std::size_t used = 0;
        const int build = std::stoi(text.substr(6), &used);
        if (used != text.size() - 6 || build <= 0) return std::nullopt;
        return build;
    } catch (...) {
        return std::nullopt;
    }
}

// The archive's bytes, read once; everything after reads these, never the file again.
struct SignedRelease {
    std::string bytes;
    ZipHandle zip{nullptr, zip_discard};
};

// Throws UserError unless the bytes carry the publisher's signature and a build above the
// running one.
void openSignedRelease(SignedRelease& release, const fs::path& archive, const fs::path& signature, int runningBuild,
                       const PublicKey& key) {
    const std::string name = archive.filename().string();
    std::ifstream in(archive, std::ios::binary);
    release.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw UserError("Não foi possível ler o ficheiro " + name + ".");
    if (!VerifySignature(release.bytes, signature, key))
        throw UserError("A assinatura digital do ficheiro " + name + " não é válida ou não foi encontrada.");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(release.bytes.data(), release.bytes.size(), 0, &error);
    zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!za) {
        if (source) zip_source_free(source);
        throw UserError("O ficheiro " + name + " não é uma versão válida do programa.");
    }
    release.zip.reset(za);
    const std::optional<int> build = buildInComment(za);
    if (!build) throw UserError("O ficheiro " + name + " não diz a versão que contém.");
    if (*build <= runningBuild)
        throw UserError("O ficheiro " + name + " é de uma versão (" + std::to_string(*build) +
                        ") que não é mais recente do que a instalada (" + std::to_string(runningBuild) + ").");
}

// Every entry is judged before anything is written.
void judgeReleaseEntries(zip_t* za, const std::string& archiveName) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za, zip_uint64_t(i), 0);
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attr);
        std::string why = name ? releaseEntryError(name) : "nome ilegível";
        const unsigned type = (attr >> 16) & S_IFMT;
        if (why.empty() && opsys == ZIP_OPSYS_UNIX && type != 0 && type != S_IFREG && type != S_IFDIR)
            why = "ligação simbólica";
        if (!why.empty())
            throw UserError("O ficheiro " + archiveName + " contém \"" + std::string(name ? name : "") +
                            "\", que não pode ser instalado: " + why + ".");
    }
}

void unpackRelease(zip_t* za, const fs::path& into) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::vector<char> buf(1 << 16);
    for (zip_int64_t i = 0; i < n; ++i) {
        const std::string name = zip_get_name(za, zip_uint64_t(i), 0);
        const fs::path target = into / fs::path(name).relative_path();
        if (name.back() == '/') {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf) throw UserError("Não foi possível ler " + name + " da nova versão.");
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zf, zip_fclose);
        // Each file whole and on the disk before it is put in place, never written through a link.
        SafeOutputFile out(target);
        zip_int64_t got;
        while ((got = zip_fread(zf, buf.data(), buf.size())) > 0)
            out.write(std::string_view(buf.data(), std::size_t(got)));
        if (got < 0) throw UserError("Não foi possível extrair " + name + " da nova versão.");
        out.commit();
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attr);
        const bool executable = opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & 0111) != 0;
        fs::permissions(target, executable ? fs::perms(0755) : fs::perms(0644), fs::perm_options::replace);
    }
}

} // namespace

std::optional<int> ReleaseBuild(const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za) return std::nullopt;
    ZipHandle guard(za, zip_discard);
    return buildInComment(za);
}

void StageRelease(const fs::path& archive, const fs::path& programFolder, int runningBuild, const PublicKey& key) {
    const fs::path staged = stagingFolder(programFolder, kStagedSuffix);
    std::error_code ec;
    fs::remove_all(staged, ec);
    SignedRelease release;
    openSignedRelease(release, archive, archive.string() + ".sig", runningBuild, key);
    judgeReleaseEntries(release.zip.get(), archive.filename().string());
    try {
        fs::create_directories(staged);
        // The very bytes checked, and their signature: the switch checks them again.
        WriteFileSafely(staged / kStagedArchive, release.bytes);
        CopyFileSafely(archive.string() + ".sig", staged / (std::string(kStagedArchive) + ".sig"));
        WriteFileSafely(staged / kReadyMark, "ok\n");
    } catch (const std::exception& e) {
        fs::remove_all(staged, ec);
        if (dynamic_cast<const UserError*>(&e)) throw;
        throw UserError("Não foi possível preparar a nova versão.\r\n\r\n" + std::string(e.what()));
    }
}

bool SwitchInStagedRelease(const fs::path& programFolder, int runningBuild, const PublicKey& key) {
    const fs::path folder = fs::absolute(programFolder).lexically_normal();
    const fs::path staged = stagingFolder(programFolder, kStagedSuffix);
    const fs::path previous = stagingFolder(programFolder, kPreviousSuffix);
    std::error_code ec;
    if (!fs::exists(staged / kReadyMark, ec)) return false;
    const fs::path unpacked = staged / "arvore";
    try {
        SignedRelease release;
        openSignedRelease(release, staged / kStagedArchive, staged / (std::string(kStagedArchive) + ".sig"),
                          runningBuild, key);
        judgeReleaseEntries(release.zip.get(), kStagedArchive);
        fs::remove_all(unpacked, ec);
        fs::create_directories(unpacked);
        unpackRelease(release.zip.get(), unpacked);
    } catch (const std::exception&) {
        // Nothing that fails its checks is ever started; the running program goes on.
        fs::remove_all(staged, ec);
        return false;
    }
    fs::remove_all(previous, ec);
    fs::create_directories(previous, ec);
    for (const auto& e : fs::directory_iterator(unpacked, ec)) {
        const std::string name = e.path().filename().string();
        if (!releaseEntryError(name).empty()) continue;
        const fs::path target = folder / name;
        if (fs::exists(target, ec)) fs::rename(target, previous / name, ec);
        fs::rename(e.path(), target, ec);
    }
    fs::remove_all(staged, ec);
    return true;
}

} // namespace tavernix::utilities

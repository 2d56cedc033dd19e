#include "base/Identity.h"

#include <cstdlib>

#include "base/Platform.h"
#include "base/SettingsKeys.h"

namespace tavernix {
namespace {

std::filesystem::path chooseSystemFolder(const std::filesystem::path& programFolder) {
    std::error_code ec;
    const auto own = programFolder / "System";
    if (std::filesystem::is_directory(own, ec)) return own;
    for (const char* candidate : {TAVERNIX_BUILD_SYSTEM_DIR, TAVERNIX_INSTALL_SYSTEM_DIR})
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    return own;
}

// Folder for the local copies kept when the program runs from a share.
std::filesystem::path localRoot(const std::string& windowsDrive, const std::filesystem::path& systemTemp) {
    return windowsDrive.empty() ? systemTemp / "Velmo" : std::filesystem::path(windowsDrive + "/Velmo");
}

} // namespace

std::filesystem::path ProgramIdentity::ResolveProgramFolder(const std::string& homeOption,
                                                            const std::filesystem::path& exePath) {
    if (!homeOption.empty()) return std::filesystem::absolute(homeOption);
    if (const char* env = std::getenv("TAVERNIX_HOME"); env && *env) return std::filesystem::absolute(env);
    return exePath.parent_path();
}

ProgramIdentity::ProgramIdentity(const std::filesystem::path& programFolder, const std::string& programName,
                                 int buildNumber, const std::string& versionText) {
    std::error_code ec;
    WorkDate = Date::today();
    StartFolder = std::filesystem::current_path(ec);

    ProgramFolder = std::filesystem::absolute(programFolder);
    std::filesystem::create_directories(ProgramFolder, ec);
    ProgramDrive = platform::DriveOf(ProgramFolder);
    ProgramDriveType = platform::DriveType(ProgramFolder);
    TempFolder = ProgramFolder / "Temp";
    SystemFolder = chooseSystemFolder(ProgramFolder);
    DocsFolder = SystemFolder / "Docs";

    ProgramName = programName;
    HelpFile = std::filesystem::exists(ProgramFolder / (ProgramName + ".chm"), ec)
                   ? ProgramFolder / (ProgramName + ".chm")
                   : DocsFolder / "index.html";

    VersionText = versionText;
    MajorVersion = VersionText.substr(0, 1);
    BuildNumber = buildNumber;
    const std::string b = std::to_string(BuildNumber);
    PublicationDate = b.size() == 8 ? b.substr(6, 2) + "/" + b.substr(4, 2) + "/" + b.substr(0, 4) : b;

    std::filesystem::current_path(ProgramFolder, ec);

    DisplayName = "Gestão de Pessoal " + ProgramName;
    UserDataFolder = "UserZurel";

    DocumentsFolder = platform::DocumentsFolder();
    SystemTempFolder = platform::SystemTempFolder();
    WindowsDrive = platform::WindowsDrive();
    ComputerName = platform::ComputerName();

    settings_ = std::make_unique<Settings>(SettingsFile());
    LoadSettings(0);

    const bool shared = ProgramDriveType == 0 || ProgramDriveType == 4;
    if (shared && std::filesystem::exists(HelpFile, ec)) {
        const auto local = localRoot(WindowsDrive, SystemTempFolder) / "Local" / (ProgramName + MajorVersion);
        const auto copy = local / HelpFile.filename();
        if (!std::filesystem::exists(copy, ec) ||
            std::filesystem::last_write_time(copy, ec) < std::filesystem::last_write_time(HelpFile, ec)) {
            std::filesystem::create_directories(local, ec);
            std::filesystem::copy_file(HelpFile, copy, std::filesystem::copy_options::overwrite_existing, ec);
        }
        if (std::filesystem::exists(copy, ec)) HelpFile = copy;
    }

    if (!std::filesystem::is_directory(TempFolder, ec) && !std::filesystem::create_directories(TempFolder, ec))
        TempFolder = SystemTempFolder;
    if (shared) {
        const auto t = localRoot(WindowsDrive, SystemTempFolder) / "Temp" / (ProgramName + MajorVersion);
        TempFolder =
            std::filesystem::is_directory(t, ec) || std::filesystem::create_directories(t, ec) ? t : SystemTempFolder;
    }
}

ProgramIdentity::~ProgramIdentity() {
    std::error_code ec;
    if (!StartFolder.empty()) std::filesystem::current_path(StartFolder, ec);
}

void ProgramIdentity::RestoreCurrentFolder() const {
    std::error_code ec;
    std::filesystem::current_path(ProgramFolder, ec);
}

void ProgramIdentity::LoadSettings(int group) {
    Settings& s = *settings_;
    using namespace keys;
    if (group == 0) {
        const std::string nameVersion = ProgramName + " " + VersionText;
        if (s.readString(SecPrograma, NomeVersao) != nameVersion) s.writeString(SecPrograma, NomeVersao, nameVersion);
        if (s.readString(SecPrograma, Publicacao) != PublicationDate)
            s.writeString(SecPrograma, Publicacao, PublicationDate);
        if (s.readInt(SecPrograma, Build, -1) != BuildNumber) s.writeInt(SecPrograma, Build, BuildNumber);
    }
    if (group == 0 || group == 10) {
        const bool missing = !s.keyExists(SecInterface, TemaActivo);
        ThemeIndex = s.readInt(SecInterface, TemaActivo, 13);
        ShowSideMenu = s.readBool(SecInterface, MostrarMenuLateral, true);
        ShowTitleTabs = s.readBool(SecInterface, MostrarAbas, true);
        ShowToolbars = s.readBool(SecInterface, MostrarBarra, true);
        if (missing) SaveSettings(10);
    }
    if (group == 0 || group == 20) {
        const bool missing = !s.keyExists(SecBackups, DataUltimaCopia);
        LastBackupDate = s.readDate(SecBackups, DataUltimaCopia, Date(2000, 1, 1));
        LastRestoreDate = s.readDate(SecBackups, DataUltimaReposicao, Date(2000, 1, 1));
        KeepBackupsDays = s.readInt(SecBackups, ManterSegurancas, 744);
        RemindBackupsDays = s.readInt(SecBackups, LembrarSegurancas, 30);
        DefaultBackupTarget = s.readInt(SecBackups, CopiarPorDefeito, 0);
        DefaultBackupDrive = s.readInt(SecBackups, DiscoPorDefeito, 0);
        if (missing) SaveSettings(20);
    }
    if (group == 0 || group == 30) {
        const bool missing = !s.keyExists(SecMapas, EstiloMapas);
        ReportStyle = s.readInt(SecMapas, EstiloMapas, 0);
        ReportMargins = {s.readInt(SecMapas, MargemSuperior, 10), s.readInt(SecMapas, MargemEsquerda, 10),
                         s.readInt(SecMapas, MargemDireita, 10), s.readInt(SecMapas, MargemInferior, 10)};
        if (missing) SaveSettings(30);
    }
}

void ProgramIdentity::SaveSettings(int group) {
    Settings& s = *settings_;
    using namespace keys;
    if (group == 0 || group == 10) {
        s.writeInt(SecInterface, TemaActivo, ThemeIndex);
        s.writeBool(SecInterface, MostrarMenuLateral, ShowSideMenu);
        s.writeBool(SecInterface, MostrarAbas, ShowTitleTabs);
        s.writeBool(SecInterface, MostrarBarra, ShowToolbars);
        // The last company belongs to this section too; written with its default on first start.
        if (!s.keyExists(SecInterface, UltimaFirma)) s.writeString(SecInterface, UltimaFirma, "999");
    }
    if (group == 0 || group == 20) {
        s.writeDate(SecBackups, DataUltimaCopia, LastBackupDate);
        s.writeDate(SecBackups, DataUltimaReposicao, LastRestoreDate);
        s.writeInt(SecBackups, ManterSegurancas, KeepBackupsDays);
        s.writeInt(SecBackups, LembrarSegurancas, RemindBackupsDays);
        s.writeInt(SecBackups, CopiarPorDefeito, DefaultBackupTarget);
        s.writeInt(SecBackups, DiscoPorDefeito, DefaultBackupDrive);
    }
    if (group == 0 || group == 30) {
        s.writeInt(SecMapas, EstiloMapas, ReportStyle);
        s.writeInt(SecMapas, MargemSuperior, ReportMargins[0]);
        s.writeInt(SecMapas, MargemEsquerda, ReportMargins[1]);
        s.writeInt(SecMapas, MargemDireita, ReportMargins[2]);
        s.writeInt(SecMapas, MargemInferior, ReportMargins[3]);
    }
}

} // namespace tavernix

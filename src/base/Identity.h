#pragma once
// The program identity: names, version, folders, the working date, the signed-in user and
// the settings cached at start. Exactly one lives for the whole run; it makes the program
// folder current at construction and restores the previous current folder at destruction.

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Date.h"
#include "base/Settings.h"
#include "base/Version.h"

namespace tavernix {

class ProgramIdentity {
public:
    static constexpr const char* kProgramName = "Tavernix";
    static constexpr int kBuildNumber = version::kBuildNumber;
    static constexpr const char* kVersionText = version::kText;

    // programFolder: the folder of the program file, or the one chosen with --home /
    // TAVERNIX_HOME. The System folder is programFolder/System when it exists, else the
    // build tree's or the installed one.
    ProgramIdentity(const std::filesystem::path& programFolder, const std::string& programName = kProgramName,
                    int buildNumber = kBuildNumber, const std::string& versionText = kVersionText);
    ~ProgramIdentity();
    ProgramIdentity(const ProgramIdentity&) = delete;
    ProgramIdentity& operator=(const ProgramIdentity&) = delete;

    // The folder chosen by --home, else TAVERNIX_HOME, else the folder of the executable.
    static std::filesystem::path ResolveProgramFolder(const std::string& homeOption,
                                                      const std::filesystem::path& exePath);

    // Setting groups: 0 all, 10 interface, 20 backups, 30 maps.
    void LoadSettings(int group);
    void SaveSettings(int group);
    // Makes the program folder current again (a file dialog may have changed it).
    void RestoreCurrentFolder() const;

    Settings& settings() { return *settings_; }

    std::string ProgramName;
    std::string DisplayName;
    std::string VersionText;
    std::string MajorVersion;
    int BuildNumber = 0;
    std::string PublicationDate;
    std::filesystem::path StartFolder;
    std::filesystem::path ProgramFolder;
    std::string ProgramDrive;
    int ProgramDriveType = 0;
    std::filesystem::path SystemFolder;
    std::filesystem::path DocsFolder;
    std::string UserDataFolder = "UserZurel";
    std::filesystem::path TempFolder;
    std::filesystem::path HelpFile;
    std::filesystem::path DocumentsFolder;
    std::filesystem::path SystemTempFolder;
    std::string WindowsDrive;
    std::string ComputerName;
    Date WorkDate;

    std::string SignedUserName;
    int SignedUserRecNo = 0;
    int Workstation = 0;
    bool SignedUserIsSupervisor = false;

    int ThemeIndex = 13;
    bool ShowSideMenu = true;
    bool ShowTitleTabs = true;
    bool ShowToolbars = true;

    Date LastBackupDate;
    Date LastRestoreDate;
    int KeepBackupsDays = 744;
    int RemindBackupsDays = 30;
    int DefaultBackupTarget = 0;
    int DefaultBackupDrive = 0;

    int ReportStyle = 0;
    std::array<int, 4> ReportMargins{10, 10, 10, 10}; // top, left, right, bottom

    // Absolute paths inside the program folder.
    std::filesystem::path UserDataPath() const { return ProgramFolder / UserDataFolder; }
    std::filesystem::path SettingsFile() const { return ProgramFolder / (ProgramName + ".ini"); }

private:
    std::unique_ptr<Settings> settings_;
};

} // namespace tavernix

#pragma once
// Program folders for the data-module tests: template databases, an installed IRS script,
// and databases made at an older build (the current layout minus the columns that the
// upgrade steps after that build add).

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::test {

// Creates the common database layout in db; with build < current, the columns added by the
// later steps are left out. CONTROL gets one row with the build.
void MakeCommonDatabase(const std::filesystem::path& file, int build, bool withIrs2023Tables = true);
void MakeCompanyDatabase(const std::filesystem::path& file, int build);

// A program folder with the installed System/Data templates and "System/SQL IRS" scripts
// of the build, and an empty UserZurel.
struct ProgramFolder {
    TempDir dir;
    ProgramFolder();
    std::filesystem::path home() const { return dir.path(); }
    std::filesystem::path system() const { return dir.path() / "System"; }
    std::filesystem::path userData() const { return dir.path() / "UserZurel"; }
};

// A program folder with its default databases made from the templates.
struct InstalledFolder : ProgramFolder {
    InstalledFolder();
    // A company row in firm and, when `withFile`, the company's database from the template.
    void addCompany(const std::string& code, const std::string& name, const std::string& nif,
                    const std::string& isoProcessingDate, bool withFile = true);
};

// A company row in firm.
void AddCompany(store::Database& comum, const std::string& code, const std::string& name, const std::string& nif,
                const std::string& isoProcessingDate);

int ControlBuild(const std::filesystem::path& file);

} // namespace tavernix::test

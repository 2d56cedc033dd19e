#pragma once
// In-place schema upgrades. Every database records its schema level in its CONTROL row;
// when it is opened below the level this program expects (or with a build no real program
// can have), the steps it lacks run in order, each guarded by the build read before the
// upgrade started, and the CONTROL row is rewritten last. A failed step ends the upgrade
// with CONTROL unchanged, so the next opening tries again; column additions only add what
// is missing, which makes that retry safe.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavernix::store {

class Database;

// A new column, table or index needs no new step: the last step of each database adds what
// the schema dictionary declares and the file lacks. Raise these only when a step must run
// again on files already at this level.
inline constexpr int kCommonTargetBuild = 20261217;
inline constexpr const char* kCommonTargetVersion = "3.10.0";
inline constexpr int kCompanyTargetBuild = 20261222;
inline constexpr const char* kCompanyTargetVersion = "3.10.0";
// No real build is later than this; a larger value means a damaged row.
inline constexpr int kDamagedBuild = 21000101;

struct ControlRow {
    std::string version;
    int build = 0;
};

// The CONTROL row (build 0 and an empty version when the row or the table is missing).
ControlRow ReadControl(Database& db);
bool UpgradeNeeded(int build, int targetBuild);

struct UpgradeReport {
    bool ok = true;
    std::vector<int> stepsRun; // the numbers of the steps that ran, in order
    std::string error;         // the failing step and the engine's message
};

// Run the steps of each database on an open connection; the caller reconnects afterwards.
UpgradeReport UpgradeCommonDatabase(Database& db, const std::filesystem::path& systemFolder);
UpgradeReport UpgradeCompanyDatabase(Database& db);

} // namespace tavernix::store

#pragma once
// Runs an SQL text of the System/SQL folder as a script: statement by statement, each
// named parameter it uses bound from the map's parameters. Kept small on purpose: the
// maps only need "execute this text with these values".

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "shell/Date.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::reports {

using MapParameter = std::variant<long long, double, std::string, Date>;
using MapParameters = std::map<std::string, MapParameter>; // names without the colon

// Loads System/SQL/<name>.SQL; throws UserError when the file is missing or unreadable.
std::string LoadMapSql(const std::filesystem::path& systemFolder, const std::string& name);

// Executes every statement of the text; throws UserError naming the failing statement or a
// parameter the text uses but the map does not give.
void RunMapScript(store::Database& db, const std::string& sqlText, const MapParameters& params);

} // namespace tavernix::reports

#pragma once
// The settings that change an amount (zone, year and 2023 switch of the income-tax tables,
// the roundings, the subsidy mode, the minimum wage) live in the common database, table
// CONFIGURACAO, one row per settings-file key. They are the installation's, as the settings
// window sets them for every company, and the common database is open whenever pay is
// computed. The settings file keeps a copy for older readers and is brought in line with
// the data whenever they are read; a lost, cut or garbled settings file can therefore
// change no result.

#include <optional>
#include <string>
#include <vector>

#include "base/MainSettings.h"
#include "base/Notice.h"

namespace tavernix {
class Settings;
}

namespace tavernix::store {

class Database;

// The zone of the income-tax tables (0 mainland, 1 Azores, 2 Madeira) the common database
// holds; nothing when it holds none yet, or none that is valid.
std::optional<int> StoredIrsZone(Database& common);

// A new installation's common database: the default of every pay value, so that it never
// looks to the settings file for them.
void StoreDefaultPaySettings(Database& common);

// The main settings with their pay values from the common database. A value the database
// lacks (a file of an earlier build) is taken once from the settings file, when the file
// holds it readably, and stored. The settings file is then brought in line with the data;
// what it lacked or held differently, where that mattered, is told in `notices` (once,
// since the file is corrected). Throws UserError, storing and writing nothing, when a value
// is neither in the database nor trustworthy in the settings file, or when the database's
// own value is not valid: a run is then refused rather than computed with defaults.
MainSettings LoadPaySettings(Database& common, Settings& settings, Notices* notices = nullptr);

// Stores the pay values of `values` in the common database (all of them, or only the keys
// given), then mirrors them into the settings file. Throws UserError, with the
// database unchanged, when a value is out of its bounds or the database cannot be written;
// a settings file that cannot be written only loses its copy.
void SavePaySettings(Database& common, Settings& settings, const MainSettings& values,
                     const std::vector<const char*>& only = {});

} // namespace tavernix::store

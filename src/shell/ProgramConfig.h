#pragma once
// The logic of the settings window "Configurar programa": the minimum wage proposed for a
// tax-table year and zone, the obsolete keys it removes, and what "&Gravar" writes before
// handing over to the income-tax table choice.

#include <filesystem>
#include <functional>
#include <optional>

#include "base/MainSettings.h"

namespace tavernix {

class Settings;

namespace store {
class Database;
}

namespace shell {

// The 2023 formula tables are in use for the second half of 2023 and every later year.
int Irs2023T2For(int year, int semester);

// Deletes the keys older versions kept for the table choice; true when any was present.
bool RemoveObsoleteTaxKeys(Settings& settings);

struct ConfigValues {
    int zone = 0;
    int year = 2023;
    int semester = 2; // 1 or 2, only meaningful for 2023
    double minimumWage = 760.0;
    int irsRounding = 0;
    int surtaxRounding = 1;
    int subsidyCalcMode = 0;
};

// What the window shows when it opens: the main settings (the common database's pay
// values), with the minimum wage of the chosen year's table.
ConfigValues LoadConfigValues(const MainSettings& main);

// Updates the main settings from the window and keeps the roundings, the subsidy mode and
// the wage in the common database (mirrored into the settings file). Without a common
// database, where nothing can be computed, only the settings file gets them.
void SaveConfigValues(Settings& settings, store::Database* common, MainSettings& main, const ConfigValues& values);

// The income-tax table choice for a year, zone and semester: writes the zone, year and
// the 2023 switch (asking and telling the user what it does) and returns true when the
// window may close; false keeps it open with the focus on the year.
using TaxTableChoice = std::function<bool(int year, int zone, int semester)>;

} // namespace shell
} // namespace tavernix

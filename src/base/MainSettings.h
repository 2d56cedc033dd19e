#pragma once
// The settings the main window reads at creation and the payroll uses everywhere:
// rounding choices, the minimum wage, the income-tax table choice, the last company.
//
// The values that change an amount (the pay values below) are the common database's:
// store::LoadPaySettings fills them. The settings file only mirrors them for older readers,
// so what Load reads of them here serves the one-time move of an older installation and
// the calculators that work without an installation, never a run.

#include <string>
#include <string_view>
#include <vector>

namespace tavernix {

class Settings;

struct MainSettings {
    int IrsRounding = 0;     // 0 euro down, 1 nearest euro, 2 cent
    int SurtaxRounding = 1;  // 0 cent, 1 euro down, 2 nearest euro
    int SubsidyCalcMode = 0; // 0 average pay, 1 as the base salary
    double MinimumWage = 760.0;
    int SurtaxDisabled = 1;
    int Irs2023T2 = 1;    // 1: 2023 formula tables (today's law, also when the file lost the key); 0: table irs
    int IrsZone = 0;      // 0 mainland, 1 Azores, 2 Madeira
    int IrsTableYear = 0; // 0: tables by the processing date; a year up to 2023: that year's table
    std::string CurrentCompanyCode = "999";

    // Reads every key without telling about the pay values, writing with its default each
    // of the interface keys the main window owns that is missing from the file. A pay value
    // missing or unreadable keeps its default here and is never written back.
    static MainSettings Load(Settings& settings);
    // The same values, writing nothing.
    static MainSettings Read(Settings& settings);
};

// The keys of the values that change pay, as the settings file and the common database
// name them. Each is an integer (the minimum wage in cents).
const std::vector<const char*>& PaySettingKeys();
// Whether every earlier build wrote the key at its first start: a file that lacks it has
// lost it. The others appear only once the settings window saved them.
bool PaySettingAlwaysWritten(std::string_view key);
bool PaySettingValid(std::string_view key, long long value);
int PaySettingValue(const MainSettings& settings, std::string_view key);
void SetPaySetting(MainSettings& settings, std::string_view key, int value);

// Whole cents of a wage, a fraction of a cent dropped (584.85 stays 58485 whatever its
// binary form).
int MinimumWageCents(double wage);

// Reads the pay values the settings file holds into `into`, writing nothing and telling
// nobody; returns one line per key that is missing (when every build wrote it) or
// unreadable, for the message of whoever must decide whether the file can be trusted.
std::vector<std::string> ReadPayValues(Settings& settings, MainSettings& into);

} // namespace tavernix

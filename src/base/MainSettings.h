#pragma once
// The settings the main window reads at creation and the payroll uses everywhere:
// rounding choices, the minimum wage, the income-tax table choice, the last company.

#include <string>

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

    // Reads every key, writing with its default each of the keys the main window owns
    // that is missing from the file.
    static MainSettings Load(Settings& settings);
};

} // namespace tavernix

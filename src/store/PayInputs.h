#pragma once
// The fields of the item, employee, company and regime records that the pay calculation
// reads, loaded once per run so that a run of thousands of employees does not go back to
// the database for every line.

#include <map>
#include <optional>
#include <string>

#include "base/Date.h"

namespace tavernix::store {

// An allowance, deduction or absence item (`abon`).
struct ItemRow {
    int CODI = 0;
    std::string DESC;
    int C_GRUP = 0;
    std::string C_TIPO = "A";
    double perc = 100;
    int Q_FORM = 1;
    int V_FORM = 1;
    int I_FORM = 1;
    std::optional<double> ISEN;
    bool SEGS = false;
    bool SEGS_P50 = false;
    bool SEGS_P00 = false;
    bool IRS = false;
    bool SIND = false;
    bool SEGU = false;
    bool HEXT = false; // overtime: withheld apart from the month's pay (from 2025)
    bool DUOD = false; // a subsidy paid in twelfths: at the rate of the month's pay
};
using ItemTable = std::map<int, ItemRow>;

// The employee (`func`) as the calculation reads and updates it.
struct EmployeePay {
    int CODI = 0;
    std::string NOME;
    std::string ACTIVO = "S";
    double VENC = 0;
    double SUBA = 0;
    double HORA = 0;
    std::optional<double> VMED;
    double SIND = 0;
    double SEGU = 0;
    std::optional<int> C_REGI;
    std::string CASA = "N";
    int TITU = 1;
    std::string DEFI = "N";
    int DEPE = 0;
    double IRS = 0; // fixed withholding rate; 0: the tables give it
    std::string OBSS;
    int ZONA = 0;           // tax zone: 0 the settings' zone, 1 mainland, 2 Azores, 3 Madeira
    int DEPD = 0;           // disabled dependants
    std::string DEFC = "N"; // disabled spouse
    int IRSJ = 0;           // IRS Jovem: first year of the benefit; 0 none
    double jovemUsed = 0;   // IRS Jovem exempt income of the year's earlier runs (not stored in func)
    Date ZDATAADMI;         // admission (the contract start when not filled): that year's subsidies are proportional
    Date CONF;              // end of the contract: likewise for the year it ends
};

// The company (`firm`) fields read by the item rules and the employer charges.
struct CompanyPay {
    std::string CODI;
    std::string NOME;
    double DIA_VENC = 30;
    double DIA_ALIM = 22;
    double VAL_DIUT = 0;
    double TAX_SEGU = 0;
    Date DAT_PROC;
    // Meal allowance exempt per day on DAT_PROC (cash, card or vouchers); the run fills them
    // from the yearly parameters.
    double MealExemptCash = 6.00;
    double MealExemptCard = 9.60;
};

// A Social Security regime (`regi`).
struct RegimeRow {
    int CODI = 0;
    std::string DESC;
    double FUNC = 0;
    double EMPR = 0;
};
using RegimeTable = std::map<int, RegimeRow>;

} // namespace tavernix::store

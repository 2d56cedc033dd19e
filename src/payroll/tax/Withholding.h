#pragma once
// IRS withholding: the effective rate of an employee's family situation and monthly income,
// the IRS step of the pay calculation and the summary of the month's earlier runs.
//
// Use: build one Withholding per operation (a processing run, a manual-processing session)
// with Withholding::Load, which reads the table chosen by the settings from the common
// database once; then, for each employee:
//   1. summary = w.AddMonthSummary(companyDb, employee, processingDate)  -> the "X" line
//   2. walk the run's "A"/"B" lines, calling bases.add(...) for each whose item has IRS set
//   3. r = w.IrsStep(employee, bases, summaryOfXLines)                  -> the IRS line
//   4. when r.noteChanged, store r.note in func.OBSS.
// The step never opens a dialog: what the user should read comes back in the result's
// notices and warnings, for the caller to show. It writes the calculation trace when a
// trace sink is given. From July 2023 (and always from 2024) the tables are chosen by the
// processing date and the employee's zone; a situation without a table for them is refused
// (UserError), never computed with another period's rows.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "payroll/tax/IrsTables.h"
#include "payroll/tax/LawParameters.h"

namespace tavernix {
struct MainSettings;
namespace store {
class Database;
}
} // namespace tavernix

namespace tavernix::payroll {

// The employee fields (table func) the withholding reads.
struct IrsEmployee {
    int CODI = 0;           // employee number, for the informative dialog
    std::string NOME;       // name, for the dialog and the trace
    std::string CASA = "N"; // married "S"/"N"
    int TITU = 0;           // income holders of the household
    std::string DEFI = "N"; // disabled "S"/"N"
    int DEPE = 0;           // dependants
    double IRS = 0.0;       // fixed rate in percent; 0: the tables give it
    double VENC = 0.0;      // monthly salary: the income of the subsidies' rate
    std::string OBSS;       // the note as stored (receives the rate applied)
    int ZONA = -1;          // zone of the tables (0..2); -1: the settings' zone
    int DEPD = 0;           // disabled dependants (of DEPE)
    std::string DEFC = "N"; // disabled spouse "S"/"N"
    int IRSJ = 0;           // IRS Jovem: first year of the benefit; 0 none
    double jovemUsed = 0.0; // IRS Jovem exempt income already counted this year
    Date admission;         // admission (func.ZDATAADMI): a subsidy of that year is proportional
    Date leaving;           // end of the contract (func.CONF): likewise for the year it ends
};

// The holiday or Christmas subsidy the worker is entitled to in the year of `date`: the
// monthly salary, in proportion to the time of service in that calendar year when the
// worker was admitted or leaves within it.
double SubsidyEntitlement(const IrsEmployee& e, const Date& date);

// What the table of a date and zone gives for one income.
struct TableAmount {
    bool found = false;
    std::string missing; // without a table: which one, for the refusal
    std::string table;   // "Continente, 2026-01-01 em diante, Tabela I (código 1)"
    int code = 0;
    double amount = 0.0;          // unrounded
    double rate = 0.0;            // amount / income in percent, for information only
    double secondToLastTop = 0.0; // upper limit of the code's second-to-last bracket
    double marginal = 0.0;        // the marginal rate applied, percent (a chosen rate when given)
    double tableMarginal = 0.0;   // the table's own marginal rate, percent, after the dependants' cut
    int fromYear = 0;             // the year of tables used for a later year whose own are not loaded
    bool chosen = false;          // the worker's chosen rate took the place of the marginal rate
};

// The amount to withhold from one monthly income by the dated tables and rules, as the
// command line and the settings window show it.
struct WithholdingAmount {
    TableAmount table;
    double beforeRounding = 0.0; // to the cent, after the dated reductions
    double amount = 0.0;         // rounded as the settings say
    double rate = 0.0;           // beforeRounding / income, percent
};

// The IRS sums of one run, gathered from its "A" and "B" lines.
struct IrsBases {
    double base = 0.0;      // subject values of the IRS lines outside groups 4 and 5 (this run only)
    double subsidies = 0.0; // totals of the holiday and Christmas subsidies (groups 4, 5)
    double group10 = 0.0;   // the part of base from group 10, kept out of the rate lookup
    // Kept apart by the dated rules (none of them is in base or subsidies):
    double holiday = 0.0;   // part of subsidies that is the holiday subsidy
    double christmas = 0.0; // part of subsidies that is the Christmas subsidy
    double overtime = 0.0;  // subject values of overtime items
    double twelfths = 0.0;  // subsidies paid in twelfths
    Date date;              // processing date: chooses the table and the rules

    // Adds one run line whose item has the IRS flag: type "A" counts with its sign, any
    // other type negated; groups 4 and 5 add their total, every other group its subject value.
    void add(int group, const std::string& type, double total, double subject);
};

// The summary of earlier runs of the month (memory lines of type "X").
struct MonthSummary {
    double base = 0.0;     // MVALO: earlier IRS base without the subsidies
    double withheld = 0.0; // MTOTA: earlier IRS withheld without the IRS of the subsidies
    // Kept apart by the dated rules, so that the month is taxed as a whole by them too:
    double overtime = 0.0;     // earlier overtime (not in base)
    double twelfths = 0.0;     // earlier subsidies paid in twelfths (not in base)
    double subsidiesTax = 0.0; // what the earlier runs withheld on their subsidies (not in withheld)
};

// One stored run line as the month summary reads it (table proc), with the flags of its item.
struct StoredIrsLine {
    Date DATA;
    int C_GRUP = 0;
    std::string C_TIPO;
    double VALO = 0.0;
    double TOTA = 0.0;
    double VSUJ = 0.0;
    bool taxed = true;     // the item has the IRS flag
    bool overtime = false; // HEXT
    bool twelfths = false; // DUOD
};

// The IRS line appended to the run: item 99, income code 1, group 31, type "C".
struct IrsLine {
    static constexpr int C_ABON = 99;
    static constexpr int C_REND = 1;
    static constexpr int C_GRUP = 31;
    static constexpr const char* C_TIPO = "C";
    double QUAN = 0.0; // the salary rate applied
    double VALO = 0.0; // IRS base of this run including the subsidies
    double TOTA = 0.0; // IRS withheld in this run
};

// The effective rate of one kind of income of a run, as the payslip shows it.
struct KindRate {
    std::string kind; // "Remuneração do mês", "Subsídio de férias", "Subsídio de Natal", ...
    double paid = 0.0;
    double withheld = 0.0;
    double rate = 0.0; // withheld / paid, percent
};

struct IrsStepResult {
    double salaryRate = 0.0;
    double subsidiesRate = 0.0;
    double monthIrs = 0.0; // IRS of the whole month (this run and the summary)
    double runBase = 0.0;  // IRS base of this run, without the subsidies
    double runIrs = 0.0;   // IRS withheld in this run
    IrsLine line;
    std::string note; // "12.30 %" or "0 %": what func.OBSS must hold
    bool noteChanged = false;
    bool dialogShown = false;         // a notice of the month's earlier runs was given
    std::string table;                // the table the IRS line used (dated tables)
    double jovemExempt = 0.0;         // IRS Jovem exempt income of this run
    std::vector<KindRate> rates;      // per kind of income of this run
    int tablesFromYear = 0;           // tables of an earlier year used (their own not loaded)
    std::vector<std::string> notices; // for the user to read
    std::vector<std::string> warnings;
};

// Receives the developer trace, one piece of text at a time (lines end with "\n").
using WithholdingTrace = std::function<void(const std::string&)>;

class Withholding {
public:
    // irsRounding: 0 euro down, 1 nearest euro, 2 cent (setting "Arredondamento do IRS").
    Withholding(IrsTable table, int irsRounding, WithholdingTrace trace = {});

    // Reads the table chosen by the settings (Irs2023T2: 1 formula table IRS_2023-V2,
    // 0 percentage table irs) from the common database. Throws UserError when it is missing.
    static Withholding Load(store::Database& common, const MainSettings& settings, WithholdingTrace trace = {});

    // The dated tables, the yearly rules, the settings' zone and table year (0: by the
    // processing date; a year up to 2023 keeps that year's table for pay of that year).
    void setDated(DatedIrsTables tables, LawParameters parameters, int defaultZone, int tableYear);
    const DatedIrsTables& dated() const { return dated_; }
    const LawParameters& parameters() const { return params_; }
    int defaultZone() const { return defaultZone_; }
    // True when pay of that date is withheld by the dated tables.
    bool UsesDatedTables(const Date& date) const;
    int ZoneOf(const IrsEmployee& e) const { return e.ZONA >= 0 ? e.ZONA : defaultZone_; }

    // The dated table's amount for a situation and income (no rounding, no reduction).
    TableAmount TableAmountFor(const IrsEmployee& situation, double income, int zone, const Date& date) const;
    // The amount to withhold from one monthly income, with the dated reductions and rounding.
    WithholdingAmount AmountFor(const IrsEmployee& situation, double income, int zone, const Date& date) const;
    // The tables a run on that date lacks: one text per table naming its period, zone and
    // employees. Empty when nothing is missing.
    std::vector<std::string> MissingTables(const std::vector<IrsEmployee>& employees, const Date& date) const;

    // What a run on that date takes from an earlier year because its own year's tables or
    // values are not loaded, and the values that are proposals; one text each.
    std::vector<std::string> YearNotes(const std::vector<IrsEmployee>& employees, const Date& date) const;
    // Throws UserError when pay of that date is withheld by the year choice's table and that
    // table has no row for the situation and zone (an empty table, another zone's table).
    void RequireYearTable(const IrsEmployee& e, double income, const Date& date = {}) const;

    const IrsTable& table() const { return table_; }
    int rounding() const { return rounding_; }
    void setTrace(WithholdingTrace trace) { trace_ = std::move(trace); }

    // Effective rate in percent (2023 tables: two decimals; older table: as stored).
    double WithholdingRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                           double income, const std::string& label) const;

    double RoundWithholding(double amount) const;

    // Steps of the IRS of one run; summary: the sums of the run's "X" lines.
    IrsStepResult IrsStep(const IrsEmployee& employee, const IrsBases& bases, const MonthSummary& summary) const;

    // The summary of the employee's stored lines of the processing date's calendar month,
    // except the lines of the processing date itself (the run being computed), so that
    // recomputing a run never counts it twice and the order of the month's runs does not
    // matter. The caller appends it as the "X" line.
    MonthSummary AddMonthSummary(store::Database& company, const IrsEmployee& employee,
                                 const Date& processingDate) const;
    MonthSummary SummarizeMonth(const std::vector<StoredIrsLine>& lines, const IrsEmployee& employee,
                                const Date& processingDate) const;

private:
    TableAmount tableAmount(const IrsEmployee& e, double income, int zone, const Date& date, bool traced) const;
    IrsStepResult datedStep(const IrsEmployee& employee, const IrsBases& bases, const MonthSummary& summary) const;
    // One withholding of its own: the share `due` of it (IRS Jovem), reduced as the date's
    // yearly parameters say when `reduce`, and rounded as the settings say.
    // `beforeRounding`, when given, receives the amount to the cent as well.
    double settle(double amount, double due, bool reduce, int zone, const Date& date, const std::string& label,
                  double* beforeRounding = nullptr) const;
    // Refuses a missing table.
    void requireAmount(const IrsEmployee& e, const TableAmount& t) const;
    // Refuses a chosen rate not above the table's marginal rate on the worker's salary.
    void requireChosenRate(const IrsEmployee& e, double income, int zone, const Date& date) const;
    // The table amount of a whole subsidy (the tables of `date`), refusing a missing table.
    TableAmount wholeSubsidyAmount(const IrsEmployee& e, double whole, int zone, const Date& date) const;
    // What is withheld on a subsidy of which `paid` is paid on `date`: the table of that date
    // on the whole subsidy, the part paid taking its share, settled on its own.
    double subsidyWithheld(const IrsEmployee& employee, double paid, int zone, const Date& date,
                           const std::string& label, double due, double* beforeRounding = nullptr) const;
    double formulaRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                       double income, const std::string& label) const;
    double percentageRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                          double income) const;
    void trace(const std::string& text) const;

    IrsTable table_;
    int rounding_ = 0;
    WithholdingTrace trace_;
    DatedIrsTables dated_;
    LawParameters params_;
    int defaultZone_ = 0;
    int tableYear_ = 0;
    int yearTableZone_ = 0; // the zone whose rows the year choice's table holds
    bool datedSet_ = false;
};

// Situation keys and codes, for the tables' windows and the tests.
std::string FormulaSituationKey(const std::string& married, int holders, const std::string& disabled, int dependants);
std::string PercentageSituationKey(const std::string& married, int holders, const std::string& disabled);
int FormulaSituationCode(const std::string& key);    // 1..10, 0 when none
int PercentageSituationCode(const std::string& key); // 1..6, 0 when none
const char* FormulaSituationDescription(int code);   // empty for an unknown code
const char* PercentageSituationDescription(int code);

// The effective rate of each kind of income and the year of tables used, as the IRS line
// keeps them (proc.TaxasIRS): "M=15.46;SN=12.3;T=2026".
std::string EncodeKindRates(const std::vector<KindRate>& rates, int tablesFromYear);
// What the payslip prints of them: "Remuneração do mês 15,46 %; Subsídio de Natal 12,30 %",
// and the note of tables of an earlier year used in `year`. Empty parts when there are none.
struct KindRatesText {
    std::string rates;
    std::string tablesNote;
};
KindRatesText DescribeKindRates(const std::string& stored, int year);

// "Tabelas de 2026 usadas em 2027: as de 2027 ainda não foram carregadas".
std::string TablesYearNote(int tablesYear, int year);

// The text of a rate for func.OBSS: "#0.00 %", or "0 %" for 0.
std::string RateNote(double rate);

} // namespace tavernix::payroll

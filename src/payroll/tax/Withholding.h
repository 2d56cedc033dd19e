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
// The step may show the informative dialog (ShowDialog) and writes the developer trace
// when a trace sink is given. It never fails on odd data: no bracket means no withholding.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "payroll/tax/IrsTables.h"
#include "base/Date.h"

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
};

// The IRS sums of one run, gathered from its "A" and "B" lines.
struct IrsBases {
    double base = 0.0;      // subject values of the IRS lines outside groups 4 and 5 (this run only)
    double subsidies = 0.0; // totals of the holiday and Christmas subsidies (groups 4, 5)
    double group10 = 0.0;   // the part of base from group 10, kept out of the rate lookup

    // Adds one run line whose item has the IRS flag: type "A" counts with its sign, any
    // other type negated; groups 4 and 5 add their total, every other group its subject value.
    void add(int group, const std::string& type, double total, double subject);
};

// The summary line of earlier runs of the month (memory line of type "X").
struct MonthSummary {
    double base = 0.0;     // MVALO: earlier IRS base without the subsidies
    double withheld = 0.0; // MTOTA: earlier IRS withheld without the IRS of the subsidies
};

// One stored run line as the month summary reads it (table proc).
struct StoredIrsLine {
    Date DATA;
    int C_GRUP = 0;
    std::string C_TIPO;
    double VALO = 0.0;
    double TOTA = 0.0;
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

struct IrsStepResult {
    double salaryRate = 0.0;
    double subsidiesRate = 0.0;
    double monthIrs = 0.0; // IRS of the whole month (this run and the summary)
    double runBase = 0.0;  // IRS base of this run, without the subsidies
    double runIrs = 0.0;   // IRS withheld in this run
    IrsLine line;
    std::string note; // "12.30 %" or "0 %": what func.OBSS must hold
    bool noteChanged = false;
    bool dialogShown = false;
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
    double formulaRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                       double income, const std::string& label) const;
    double percentageRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                          double income) const;
    void trace(const std::string& text) const;

    IrsTable table_;
    int rounding_ = 0;
    WithholdingTrace trace_;
};

// Situation keys and codes, for the tables' windows and the tests.
std::string FormulaSituationKey(const std::string& married, int holders, const std::string& disabled, int dependants);
std::string PercentageSituationKey(const std::string& married, int holders, const std::string& disabled);
int FormulaSituationCode(const std::string& key);    // 1..10, 0 when none
int PercentageSituationCode(const std::string& key); // 1..6, 0 when none
const char* FormulaSituationDescription(int code);   // empty for an unknown code
const char* PercentageSituationDescription(int code);

// The text of a rate for func.OBSS: "#0.00 %", or "0 %" for 0.
std::string RateNote(double rate);

} // namespace tavernix::payroll

#pragma once
// The month's declaration to the Social Security as the program computes it from the runs:
// what the Social Security should have computed under the new contributory model, line by
// worker, nature, reference month and contribution class, with the totals per rate and the
// month's dates. The exceptions are the part the employer must communicate itself: the pay
// other than permanent and the absences with their days.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Date.h"
#include "statutory/ContributoryModel.h"
#include "statutory/StatutoryExports.h"
#include "store/PayInputs.h"
#include "store/RunLine.h"
#include "store/SocialSecurityStore.h"

namespace tavernix::store {
class CompanySession;
}

namespace tavernix::statutory {

struct DeclarationLine {
    int employee = 0;
    std::string niss, name;
    std::string nature; // "P" permanent, else the item's Social Security nature code
    Date refMonth;      // first day of the month the pay refers to
    double days = 0;    // days worked (on the month's permanent line only)
    double amount = 0;
    int contributionClass = 1; // 1 normal, 2 employer pays half, 3 employer exempt
    double workerRate = 0, employerRate = 0;
    double workerContribution = 0, employerContribution = 0;
    bool permanent() const { return nature == "P"; }
    double rate() const { return workerRate + employerRate; }
};

struct RateTotal {
    double workerRate = 0, employerRate = 0;
    double amount = 0;
    double workerContribution = 0, employerContribution = 0; // on the total, as the Social Security computes
    int lines = 0;
};

struct AbsenceLine {
    int employee = 0;
    std::string niss, name;
    int item = 0; // 0: absent the whole month without a line
    std::string description;
    double quantity = 0;
    bool hours = false; // the quantity counts hours, not days
};

struct MonthDeclaration {
    std::string companyCode, companyName, companyNif, employerNiss;
    int year = 0, month = 0;
    MonthModel model;
    std::vector<DeclarationLine> lines;
    std::vector<RateTotal> totals;
    std::vector<AbsenceLine> absences;
    Date paymentFrom, paymentTo, confirmBy, communicateBy;
    double totalAmount = 0, totalWorker = 0, totalEmployer = 0;
};

// What the computation reads, loaded by LoadMonthDeclaration (tests give it directly).
struct DeclarationInput {
    int year = 0, month = 0;
    double salaryDays = 30; // the company's days of pay (firm.DIA_VENC)
    std::map<int, store::ContributionItem> items;
    std::vector<store::ContributionWorker> workers;
    std::map<int, std::set<int>> fixedItems; // the automatic items of each worker
    store::RegimeTable regimes;
    std::vector<store::StoredRunLine> lines; // the run lines dated in the month
};

// The Social Security nature code of an item ("P", "N", "F", "R", ...).
std::string NatureCode(const store::ContributionItem& item);
// Permanent pay: the base pay, any item of nature P, a subsidy paid in twelfths, and the
// regular monthly items (diuturnidades, abono para falhas, IHT, shift) the worker has as
// fixed items; the same items paid once are exceptions.
bool IsPermanentPay(const store::ContributionItem& item, bool fixedForWorker);

// Day 10 (communications), 20 (confirmation), 1 to 25 (payment) of the month after.
void SetMonthDates(MonthDeclaration& d);

MonthDeclaration BuildMonthDeclaration(const DeclarationInput& in);

// Reads and computes the declaration of a company's month. Throws UserError.
DeclarationInput LoadDeclarationInput(store::Database& common, store::Database& company, const std::string& code,
                                      int year, int month);
MonthDeclaration LoadMonthDeclaration(const StatutoryContext& ctx, const std::string& company, int year, int month);
MonthDeclaration LoadMonthDeclaration(store::CompanySession& session, int year, int month);

// The lines the employer must communicate: pay other than permanent, of any amount but zero.
std::vector<DeclarationLine> ExceptionLines(const MonthDeclaration& d);

// "12-2026"
std::string RefMonthText(const Date& d);

// The summary printed by the command line and shown by the window.
std::string DeclarationSummary(const MonthDeclaration& d, bool exceptionsOnly);

} // namespace tavernix::statutory

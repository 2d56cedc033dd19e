#pragma once
// Folding of the stored run lines of one processing date into the rows of the payslip
// table memRecibos: a fixed block of item lines per copy, the deduction totals and the net
// pay repeated on every row, one payslip number per employee. Pure data in, rows out, so the
// payslip window, the command line and the tests share exactly the same rules.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Date.h"
#include "store/PayslipQueries.h"

namespace tavernix::reports {

inline constexpr int kPayslipSlots = 15;

// One stored run line (table proc) as the folding reads it.
using ProcLine = store::PayslipRunLine;

// One row of memRecibos. recFolha numbers the sheets of a copy: a payslip with more item
// lines than slots continues on a second block of slots instead of dropping lines.
struct MemReciboRow {
    int recFunc = 0;
    std::string recNome;
    int recRecN = 0;
    int RecCopia = 0;
    int recFolha = 1;
    Date recPROC;
    double recTaxa = 0;
    std::string recTaxasIRS; // as the IRS line keeps them
    double recSegs = 0;
    double recIRS = 0;
    double recIRS2 = 0;
    double recSelo = 0;
    double recSind = 0;
    double recSegu = 0;
    double recT_Abon = 0;
    double recT_Desc = 0;
    double recLIQ = 0;
    int rec_CODI = 0;
    double rec_QUAN = 0;
    double rec_HORA = 0;
    double rec_DIAS = 0;
    double rec_VALO = 0;
    double rec_DESC = 0;
    double rec_ABON = 0;
    double rec_TOTA = 0;
    std::string rec_DESI;
    bool filler = false;
};

struct FoldInput {
    Date processingDate;
    int copies = 2;
    int firstNumber = 1;
    // Employees to print, in numbering order (CS98.RRC_FUNC).
    std::vector<int> employees;
    // Names of the employees (func.NOME); a missing name prints empty.
    std::map<int, std::string> names;
    // Item descriptions (abon.DESC) by item code.
    std::map<int, std::string> itemDescriptions;
    // Run lines of every employee of the selection; lines of other dates are ignored.
    std::vector<ProcLine> lines;
};

struct FoldResult {
    std::vector<MemReciboRow> rows; // numbering order; see OrderForPrinting
    int nextNumber = 1;             // the number after the last payslip
    int payslips = 0;               // employees that got a payslip
};

// Copies below 1 yield no rows; the windows and the command line keep them in 1..9.
FoldResult FoldPayslips(const FoldInput& input);

// Printing order: by employee name (case-insensitive), keeping each payslip's rows in the
// order they were folded.
void OrderForPrinting(std::vector<MemReciboRow>& rows);

// The message shown when selecting, folding or printing the payslips fails.
extern const char* const kPayslipErrorText;
extern const char* const kPayslipErrorTitle;

} // namespace tavernix::reports

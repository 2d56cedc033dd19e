#pragma once
// Everything a payslip print needs, read from the company and common databases: the
// selection by Recibos.SQL (CS98, CS99), the folded rows of memRecibos, and the lookups each
// payslip prints (company, employee, category, insurer, payment method, establishment,
// observation, year-to-date figures). The renderer turns it into pages.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <kainjow/mustache.hpp>

#include "reports/PayslipFolding.h"
#include "reports/ReportFramework.h"
#include "reports/ReportValues.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::reports {

struct PayslipRequest {
    std::string companyCode;
    Date processingDate;
    int fromEmployee = 1;
    int toEmployee = 9999;
    int copies = 2;
    int firstNumber = 1;
    int format = 0; // 0 Normal, 1 Verde, 2 Pré-impresso
    int paper = 0;  // 0 A4, 1 A5
};

// The records printed beside one employee's lines.
struct PayslipLookups {
    Record func, cate, segu, paga, esta, acum;
    std::string observation;
    double salary = 0; // func.VENC
};

// One sheet of one employee's payslip (the first copy's rows); every copy prints it again.
struct PayslipSheet {
    int employee = 0;
    int number = 0;
    int sheet = 1;
    int sheets = 1;
    std::vector<MemReciboRow> rows; // kPayslipSlots rows
};

struct PayslipBatch {
    PayslipRequest request;
    std::string templateName;
    std::vector<MemReciboRow> memRecibos; // printing order (by name), all copies
    std::vector<PayslipSheet> sheets;     // printing order
    int nextNumber = 1;
    Record firm;
    std::map<int, PayslipLookups> lookups;
    std::vector<ReportVariable> variables; // program variables, then the payslip ones
};

// Reads and folds the payslips of a request. programVariables are the standard ones of the
// caller's identity (ProgramVariables). Throws on any failure of the selection.
PayslipBatch LoadPayslipBatch(store::Database& company, store::Database& common,
                              const std::filesystem::path& systemFolder, const PayslipRequest& request,
                              std::vector<ReportVariable> programVariables);

// The company record (firm) of a code from the common database; empty when missing.
Record ReadCompanyRecord(store::Database& common, const std::string& code);

// The Mustache data of one payslip sheet: the datasets frxFirm, frxFunc, frxCate, frxSegu,
// frxPaga, frxEsta, frxObse, frxMemAcum and the sheet's rows as frxMemRecibos, the payslip
// header as Recibo, and the variables under Var (by name, blanks kept).
kainjow::mustache::data PayslipContext(const PayslipBatch& batch, const PayslipSheet& sheet);

// The copy caption printed on each copy ("Original", "Duplicado", ...).
std::string CopyCaption(int copy);

} // namespace tavernix::reports

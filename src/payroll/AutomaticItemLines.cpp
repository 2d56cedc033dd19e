/*
 * Builds the employee window's list of one employee's fixed items from the company database's
 * "auto" rows, taken in C_ABON order and each priced by the pay calculation's item rules. The
 * company's day counts and daily value come from its common "firm" row, and the employee's pay
 * fields come from the employee record. Each row's entered quantity and value then pass through
 * ItemQuantity and ItemUnitValue with the rules of its "abon" item.
 */
#include "payroll/AutomaticItemLines.h"

#include "base/Helpers.h"
#include "masterdata/TableAccess.h"
#include "payroll/PayCalculation.h"

namespace tavernix::payroll {

using namespace masterdata;

std::vector<AutomaticItemLine> AutomaticItemLines(CompanyDatabases dbs, const std::string& companyCode, int employee) {
    CompanyPay company;
    // A missing firm or employee row leaves company or pay default-constructed, and the item rules
    // below still run on those defaults.
    if (auto f = FindRow(dbs.common, "firm", {{"CODI", companyCode}})) {
        company.CODI = companyCode;
        company.DIA_VENC = f->optionalNumber("DIA_VENC").value_or(0);
        company.DIA_ALIM = f->optionalNumber("DIA_ALIM").value_or(0);
        company.VAL_DIUT = f->optionalNumber("VAL_DIUT").value_or(0);
    }
    EmployeePay pay;
    if (auto e = LoadEmployee(dbs.company, employee)) {
        pay.CODI = employee;
        pay.VENC = e->optionalNumber("VENC").value_or(0);
        pay.SUBA = e->optionalNumber("SUBA").value_or(0);
        pay.HORA = e->optionalNumber("HORA").value_or(0);
        // VMED stays optional, unlike the other fields, so the rules can tell an absent value from
        // zero.
        pay.VMED = e->optionalNumber("VMED");
    }
    std::vector<AutomaticItemLine> lines;
    for (const auto& a :
         SelectRows(dbs.company, "auto", {{"C_FUNC", static_cast<long long>(employee)}}, {{"C_ABON"}})) {
        AutomaticItemLine l;
        l.item = a.optionalInteger("C_ABON").value_or(0);
        l.enteredQuantity = a.optionalNumber("QUAN").value_or(0);
        l.enteredValue = a.optionalNumber("VALO").value_or(0);
        ItemRow item;
        if (auto r = FindRow(dbs.common, "abon", {{"CODI", l.item}})) {
            item.CODI = int(l.item);
            item.DESC = r->text("DESC");
            // These defaults apply only when the row exists but the column is empty: 100 percent
            // and rule 1. A missing item keeps ItemRow's own defaults and an empty description.
            item.perc = r->optionalNumber("perc").value_or(100);
            item.Q_FORM = int(r->optionalInteger("Q_FORM").value_or(1));
            item.V_FORM = int(r->optionalInteger("V_FORM").value_or(1));
            item.I_FORM = int(r->optionalInteger("I_FORM").value_or(1));
            l.description = item.DESC;
        }
        l.quantityRule = item.Q_FORM;
        l.valueRule = item.V_FORM;
        const double q = ItemQuantity(item.Q_FORM, l.enteredQuantity, company);
        const double v = ItemUnitValue(item, l.enteredValue, company, pay);
        l.quantity = RoundToDecimals(2, q);
        l.unitValue = RoundToDecimals(2, v);
        // The total multiplies the unrounded figures. For example, q 3 and v 0.334 show a unit
        // value of 0.33 but a total of 1.00, not 0.99.
        l.total = RoundToDecimals(2, q * v);
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace tavernix::payroll

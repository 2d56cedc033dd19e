/*
 * Builds a plain-text listing of one employee's run. It prints a header with company, employee and
 * date, then one fixed-width row per run line, then a block of totals. ComputeRunTotals sorts the
 * lines by type and group into earnings, deductions and employer charges, and FormatEmployeeRun
 * prints those sums under the rows. Description and Quantity shape the per-line columns.
 */
#include "payroll/RunListing.h"

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"

namespace tavernix::payroll {

std::string FormatEuros(double amount) {
    return FormatAmount(amount);
}

// Type A lines add and type B lines subtract within salary, meal or other. Type C lines go to
// their own deduction total, type D lines go to employer charges, and any other type is left out.
// Example: A salary 1000, B salary absence 50 and C EmployeeSocialSecurity 104.5 give salary 950,
// earnings 950, deductions 104.5 and net 845.5.
RunTotals ComputeRunTotals(const RunLines& lines) {
    RunTotals t;
    for (const auto& l : lines) {
        if (l.tipo == 'A' || l.tipo == 'B') {
            const double v = l.tipo == 'A' ? l.tota : -l.tota;
            if (l.grup == group::Salary || l.grup == group::SalaryAbsence)
                t.salary += v;
            else if (l.grup == group::Meal || l.grup == group::MealAbsence)
                t.meal += v;
            else
                t.other += v;
        } else if (l.tipo == 'C') {
            switch (l.grup) {
            case group::EmployeeSocialSecurity:
                t.socialSecurity += l.tota;
                break;
            case group::Irs:
                t.irs += l.tota;
                break;
            case group::Surcharge:
                t.surcharge += l.tota;
                break;
            case group::Union:
                t.unionFee += l.tota;
                break;
            case group::Insurance:
                t.insurance += l.tota;
                break;
            default:
                break;
            }
            // Deductions take only groups numbered from EmployeeSocialSecurity to Surcharge
            // inclusive, so a C line outside that range shows in its own total, or in none, but
            // never lowers the net.
            if (l.grup >= group::EmployeeSocialSecurity && l.grup <= group::Surcharge) t.deductions += l.tota;
        } else if (l.tipo == 'D') {
            t.employerCharges += l.tota;
        }
    }
    t.earnings = t.salary + t.meal + t.other;
    t.net = t.earnings - t.deductions;
    return t;
}

namespace {
// Lines whose item is not kComputedItem, and every A or B line, take the item's description when
// the item is in the table. Otherwise they take the group name, or "Grupo N" when the group is
// unknown or its name is empty.
std::string Description(const RunLine& l, const ItemTable& items, const std::map<int, std::string>& groups) {
    if (l.abon != kComputedItem || l.tipo == 'A' || l.tipo == 'B') {
        if (auto it = items.find(l.abon); it != items.end()) return it->second.DESC;
    }
    if (auto g = groups.find(l.grup); g != groups.end() && !g->second.empty()) return g->second;
    return "Grupo " + std::to_string(l.grup);
}
std::string Quantity(const RunLine& l) {
    // Computed lines carry their rate in the quantity.
    const std::string q = FormatAmount(l.quan, 2);
    return (l.tipo == 'C' || l.tipo == 'D') ? q + " %" : q;
}
} // namespace

std::string FormatEmployeeRun(const CompanyPay& company, const EmployeePay& employee, const Date& date,
                              const RunLines& lines, const ItemTable& items,
                              const std::map<int, std::string>& groupNames) {
    std::string out;
    out += fmt::format("Firma {} - {}\n", company.CODI, company.NOME);
    out += fmt::format("Funcionário {} - {}\n", employee.CODI, employee.NOME);
    out += fmt::format("Processamento de {}\n\n", date.toDisplay());
    out += fmt::format("{:>4}  {}  {:>10}  {:>12}  {:>12}  {}\n", "Cód.", FixedWidth("Descrição", 28), "Quant.",
                       "Unitário", "Total", "Tipo");
    for (const auto& l : lines)
        out += fmt::format("{:>4}  {}  {:>10}  {:>12}  {:>12}  {}\n", l.abon,
                           FixedWidth(Description(l, items, groupNames), 28), Quantity(l), FormatEuros(l.valo),
                           FormatEuros(l.tota), l.tipo);
    // An empty run still gets the header and a totals block of zeros after this note.
    if (lines.empty()) out += "(sem linhas neste processamento)\n";
    const RunTotals t = ComputeRunTotals(lines);
    auto row = [&](const char* caption, double v) {
        out += fmt::format("{} {:>14}\n", FixedWidth(caption, 32), FormatEuros(v));
    };
    out += "\n";
    row("Vencimento :", t.salary);
    row("Alimentação :", t.meal);
    row("Outros :", t.other);
    row("Total Abonos:", t.earnings);
    row("Segurança Social :", t.socialSecurity);
    row("I. R. S. :", t.irs);
    // Only the surcharge row is skipped at zero; every other total is printed even when it is
    // zero.
    if (t.surcharge != 0) row("Sobretaxa:", t.surcharge);
    row("Sindicato :", t.unionFee);
    row("Seguro :", t.insurance);
    row("Total Descontos:", t.deductions);
    row("A Receber :", t.net);
    row("Encargos da entidade patronal :", t.employerCharges);
    return out;
}

} // namespace tavernix::payroll

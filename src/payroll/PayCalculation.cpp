#include "payroll/PayCalculation.h"

#include <algorithm>
#include <cmath>

#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"

namespace tavernix::payroll {

namespace {
double Cents(double v) {
    return RoundToDecimals(2, v);
}
} // namespace

double NetPay(const RunLines& lines) {
    double net = 0;
    for (const auto& l : lines) {
        if (l.tipo == 'A')
            net += l.tota;
        else if (l.tipo == 'B')
            net -= l.tota;
        else if (l.tipo == 'C' && l.grup >= group::EmployeeSocialSecurity && l.grup <= group::Surcharge)
            net -= l.tota;
    }
    return net;
}

double ItemQuantity(int qForm, double entered, const CompanyPay& company) {
    switch (qForm) {
    case 2:
        return 1;
    case 3:
        return company.DIA_VENC;
    case 4:
        return company.DIA_ALIM;
    default:
        return entered;
    }
}

bool ItemTakesSubsidyDays(const ItemRow& item) {
    return item.Q_FORM == 3 && (item.C_GRUP == 4 || item.C_GRUP == 5);
}

ItemRow ItemForTyped(const ItemRow& item, double quantity, double unitValue, const CompanyPay& company,
                     const EmployeePay& employee) {
    ItemRow out = item;
    if (ItemTakesSubsidyDays(item) && quantity > 0) out.Q_FORM = 1;
    const std::string name = std::to_string(item.CODI) + " - " + item.DESC;
    if (quantity != 0 && out.Q_FORM != 1) {
        const double own = ItemQuantity(out.Q_FORM, quantity, company);
        if (std::abs(own - quantity) > 1e-9)
            throw UserError("O abono " + name + " não aceita outra quantidade: a sua quantidade é calculada (" +
                                FormatQuantity(own) + "). Nada foi alterado.",
                            "Quantidade");
    }
    if (unitValue != 0 && out.V_FORM != 1) {
        const double own = ItemUnitValue(out, unitValue, company, employee);
        // The unit value shown is rounded to the cent; only a different typed value is refused.
        if (std::abs(own - unitValue) >= 0.005)
            throw UserError("O abono " + name + " não aceita outro valor unitário: o seu valor é calculado (" +
                                FormatAmount(own) + "). Nada foi alterado.",
                            "Valor unitário");
    }
    return out;
}

double DaysOfMonths(double months, const CompanyPay& company) {
    return RoundToDecimals(2, months * company.DIA_VENC / 12.0);
}

double ItemUnitValue(const ItemRow& item, double entered, const CompanyPay& company, const EmployeePay& employee) {
    const double p = item.perc / 100;
    switch (item.V_FORM) {
    case 2:
        return company.DIA_VENC == 0 ? 0 : p * employee.VENC / company.DIA_VENC;
    case 3:
        return p * employee.SUBA;
    case 4:
        return p * employee.HORA;
    case 5:
        return p * company.VAL_DIUT;
    default:
        return entered;
    }
}

double ItemExemptPerUnit(const ItemRow& item, const EmployeePay& employee, const CompanyPay& company) {
    double w = 0;
    switch (item.I_FORM) {
    case 2:
        w = company.MealExemptCash;
        break;
    case 3:
        w = employee.VENC * 5 / 100;
        break;
    case 4:
        w = 50.20;
        break;
    case 5:
        w = company.MealExemptCard;
        break;
    case 6:
        w = 5.20;
        break;
    default:
        w = item.ISEN.value_or(0);
        break;
    }
    return Cents(w);
}

std::optional<int> ItemContributionClass(const ItemRow& item) {
    if (!item.SEGS) return std::nullopt;
    if (item.SEGS_P50) return 2;
    if (item.SEGS_P00) return 3;
    return 1;
}

RunLine BuildItemLine(const ItemRow& item, double enteredQuantity, double enteredValue, const CompanyPay& company,
                      const EmployeePay& employee) {
    RunLine l;
    l.abon = item.CODI;
    l.rend = 0;
    l.grup = item.C_GRUP;
    l.tipo = item.C_TIPO.empty() ? 'A' : item.C_TIPO[0];
    const double q = ItemQuantity(item.Q_FORM, enteredQuantity, company);
    const double v = ItemUnitValue(item, enteredValue, company, employee);
    const double t = Cents(q * v);
    l.quan = q;
    l.valo = v;
    l.tota = t;
    const double w = ItemExemptPerUnit(item, employee, company);
    l.vsuj = (item.I_FORM >= 1 && v > w) ? Cents(t - Cents(q * w)) : 0;
    l.covid = ItemContributionClass(item);
    return l;
}

bool PayCalculation(RunLines& lines, EmployeePay& employee, const PayContext& ctx) {
    std::erase_if(lines, [](const RunLine& l) { return l.tipo != 'A' && l.tipo != 'B' && l.tipo != 'X'; });
    if (std::none_of(lines.begin(), lines.end(), [](const RunLine& l) { return l.tipo == 'A' || l.tipo == 'B'; }))
        return false;

    IrsSums irs;
    irs.date = ctx.company.DAT_PROC;
    for (const auto& l : lines) {
        if (l.tipo != 'X') continue;
        switch (l.rend) {
        case summary::Overtime:
            irs.summaryOvertime += l.valo;
            break;
        case summary::Twelfths:
            irs.summaryTwelfths += l.valo;
            break;
        case summary::SubsidiesTax:
            irs.summarySubsidiesTax += l.tota;
            break;
        default:
            irs.summaryBase += l.valo;
            irs.summaryWithheld += l.tota;
        }
    }

    double ssNormal = 0, ssHalf = 0, ssExempt = 0, unionBase = 0, insuranceBase = 0;
    for (const auto& l : lines) {
        if (l.tipo != 'A' && l.tipo != 'B') continue;
        auto it = ctx.items.find(l.abon);
        if (it == ctx.items.end()) continue;
        const ItemRow& item = it->second;
        const double sign = l.tipo == 'B' ? -1 : 1;
        const double s = sign * l.vsuj;
        const double t = sign * l.tota;
        if (item.SEGS) {
            if (item.SEGS_P50)
                ssHalf += s;
            else if (item.SEGS_P00)
                ssExempt += s;
            else
                ssNormal += s;
        }
        if (item.SIND) unionBase += s;
        if (item.SEGU) insuranceBase += s;
        if (item.IRS) {
            if (item.DUOD) {
                irs.twelfths += s;
            } else if (l.grup == group::HolidaySubsidy || l.grup == group::ChristmasSubsidy) {
                irs.subsidies += t;
                (l.grup == group::HolidaySubsidy ? irs.holiday : irs.christmas) += t;
            } else if (item.HEXT) {
                irs.overtime += s;
            } else {
                irs.base += s;
                if (l.grup == group::KeptOutOfRate) irs.keptOutOfRate += s;
            }
        }
    }

    bool employeeChanged = false;
    if (!employee.VMED || *employee.VMED < 0.001) {
        employee.VMED = employee.VENC;
        employeeChanged = true;
    }

    double func = 0, empr = 0;
    if (employee.C_REGI) {
        if (auto r = ctx.regimes.find(*employee.C_REGI); r != ctx.regimes.end()) {
            func = r->second.FUNC;
            empr = r->second.EMPR;
        }
    }
    const double eeNormal = Cents(func * ssNormal / 100);
    const double eeHalf = Cents(func * ssHalf / 100);
    const double eeExempt = Cents(func * ssExempt / 100);

    const std::string noteBefore = employee.OBSS;
    IrsOutcome tax = ctx.irs ? ctx.irs(irs, employee) : IrsOutcome{};
    if (employee.OBSS != noteBefore) employeeChanged = true;
    if (ctx.messages) {
        ctx.messages->insert(ctx.messages->end(), tax.notices.begin(), tax.notices.end());
        ctx.messages->insert(ctx.messages->end(), tax.warnings.begin(), tax.warnings.end());
    }

    const double unionFee = Cents(employee.SIND * unionBase / 100);
    const double insurance = Cents(employee.SEGU * insuranceBase / 100);
    const double erNormal = Cents(empr * ssNormal / 100);
    const double erHalf = Cents(empr * ssHalf / 100 / 2);
    const double erInsurance = Cents(ctx.company.TAX_SEGU * insuranceBase / 100);

    auto add = [&](int rend, int grup, char tipo, double quan, double valo, double tota, std::optional<int> covid) {
        RunLine l;
        l.abon = kComputedItem;
        l.rend = rend;
        l.grup = grup;
        l.tipo = tipo;
        l.quan = quan;
        l.valo = valo;
        l.tota = tota;
        l.vsuj = 0;
        l.covid = covid;
        lines.push_back(l);
    };
    if (ssNormal > 0) add(13, group::EmployeeSocialSecurity, 'C', func, ssNormal, eeNormal, 1);
    if (ssHalf > 0) add(13, group::EmployeeSocialSecurity, 'C', func, ssHalf, eeHalf, 2);
    if (ssExempt > 0) add(13, group::EmployeeSocialSecurity, 'C', func, ssExempt, eeExempt, 3);
    add(1, group::Irs, 'C', tax.rate, tax.lineBase, tax.amount, std::nullopt);
    lines.back().irsJovem = tax.jovemExempt;
    lines.back().tabIrs = tax.table;
    lines.back().irsRates = tax.rates;
    add(0, group::Union, 'C', employee.SIND, unionBase, unionFee, std::nullopt);
    add(0, group::Insurance, 'C', employee.SEGU, insuranceBase, insurance, std::nullopt);
    if (ssNormal > 0) add(0, group::EmployerSocialSecurity, 'D', empr, ssNormal, erNormal, 1);
    if (ssHalf > 0) add(0, group::EmployerSocialSecurity, 'D', Cents(empr * 0.5), ssHalf, erHalf, 2);
    if (ssExempt > 0) add(0, group::EmployerSocialSecurity, 'D', 0, ssExempt, 0, 3);
    if (erInsurance > 0)
        add(0, group::EmployerInsurance, 'D', ctx.company.TAX_SEGU, insuranceBase, erInsurance, std::nullopt);
    return employeeChanged;
}

} // namespace tavernix::payroll

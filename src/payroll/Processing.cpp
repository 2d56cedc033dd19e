#include "payroll/Processing.h"

#include <fmt/format.h>
#include <map>

#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/PayrollStore.h"
#include "store/schema/Schema.h"

namespace tavernix::payroll {

bool IsActiveEmployee(const EmployeePay& e) {
    return ToUpperAscii(e.ACTIVO) == "S";
}

std::string ProgressLine(int number, const std::string& name) {
    return fmt::format("{:4d}  -  {}", number, name);
}

std::vector<std::string> ClosingLines(int processed) {
    const std::string rule(29, '_');
    return {rule, "", "   Processados " + std::to_string(processed) + " funcionários.", rule};
}

int CountEmployeesToProcess(store::Database& company, int from, int to) {
    int n = 0;
    for (const auto& e : store::LoadEmployees(company))
        if (e.CODI >= from && e.CODI <= to && IsActiveEmployee(e)) ++n;
    return n;
}

namespace {

using LineBuilder = std::function<void(const EmployeePay&, const CompanyPay&, RunLines&)>;

void CheckDate(const Date& date) {
    if (date.isNull() || !date.isValid()) throw UserError("A data do processamento não é válida.");
}

CompanyPay LoadCompanyOrThrow(store::Database& common, const std::string& code) {
    auto c = store::LoadCompanyPay(common, code);
    if (!c) throw UserError("A firma " + code + " não existe.");
    return *c;
}

// Runs the employee loop; `company` already carries the day counts the run uses.
ProcessingResult RunEmployees(Databases db, const Date& date, int from, int to, const CompanyPay& company,
                              const LineBuilder& buildLines, const WithholdingHooks& tax, const ProgressFn& progress,
                              Progress& count) {
    const ItemTable items = store::LoadItems(db.common);
    const RegimeTable regimes = store::LoadRegimes(db.company);
    std::vector<EmployeePay> employees = store::LoadEmployees(db.company);
    std::erase_if(employees,
                  [&](const EmployeePay& e) { return e.CODI < from || e.CODI > to || !IsActiveEmployee(e); });

    // A missing regime would silently pay no Social Security at all; refuse the run before
    // anything is written so the employee file can be corrected first.
    for (const auto& e : employees) {
        if (!e.C_REGI || !regimes.contains(*e.C_REGI)) {
            const std::string code = e.C_REGI ? std::to_string(*e.C_REGI) : std::string("(vazio)");
            throw UserError(
                fmt::format("O funcionário {} - {} não tem um regime de Segurança Social válido (código {}).\r\n"
                            "Corrija a ficha do funcionário antes de processar.",
                            e.CODI, e.NOME, code),
                "Processamento");
        }
    }

    if (tax.precheck) tax.precheck(employees, date);
    if (!employees.empty()) {
        const auto jovem = store::LoadIrsJovemExempt(db.company, date.year(), date);
        for (auto& e : employees)
            if (auto it = jovem.find(e.CODI); it != jovem.end()) e.jovemUsed = it->second;
    }

    std::map<int, std::vector<StoredRunLine>> earlier;
    for (auto& s : store::LoadLines(db.company, FirstDayOfMonth(date), LastDayOfMonth(date), std::nullopt, date))
        earlier[s.C_FUNC].push_back(std::move(s));

    ProcessingResult result;
    // A run in a year whose tables or values are not loaded says which year's it used.
    if (tax.yearNotes)
        for (auto& n : tax.yearNotes(employees, date))
            result.messages.push_back(std::move(n));
    // A run done again (new tables, corrected values) says, per employee, what it changed.
    auto figuresOf = [](const RunLines& lines) {
        store::RunFigures f;
        for (const auto& l : lines)
            if (l.tipo == 'C' && l.grup == group::Irs) f.irs += l.tota;
        f.net = NetPay(lines);
        return f;
    };
    std::map<int, store::RunFigures> before = store::LoadRunFigures(db.company, date);
    std::erase_if(before, [&](const auto& b) { return b.first < from || b.first > to; });
    std::vector<std::string> changes;
    const PayContext ctx{items, regimes, company, tax.step, &result.messages};
    auto emit = [&](std::string line) {
        if (progress) progress(line);
        result.progress.push_back(std::move(line));
    };

    ProgressScope counted(count, "Processamento", (long long)employees.size());
    // A stop asked while the run waited for the lock or read the tables ends it here; later
    // ones between two employees. Either way the caller's transaction is rolled back.
    if (!counted.advance(0)) throw WorkCancelled();
    {
        // Inside the caller's company write transaction.
        store::RunWriter writer(db.company);
        RunLines lines;
        static const std::vector<StoredRunLine> kNone;
        for (auto& e : employees) {
            lines.clear();
            buildLines(e, company, lines);
            if (tax.summary) {
                auto it = earlier.find(e.CODI);
                for (auto& x : tax.summary(it == earlier.end() ? kNone : it->second, e, date, items))
                    lines.push_back(std::move(x));
            }
            if (PayCalculation(lines, e, ctx)) writer.saveEmployeeNote(e);
            if (auto b = before.find(e.CODI); b != before.end()) {
                const store::RunFigures was = b->second, now = figuresOf(lines);
                if (RoundToDecimals(2, was.irs - now.irs) != 0.0 || RoundToDecimals(2, was.net - now.net) != 0.0)
                    changes.push_back(fmt::format("{} - {}: IRS {} € -> {} €; líquido {} € -> {} €", e.CODI, e.NOME,
                                                  FormatAmount(was.irs), FormatAmount(now.irs), FormatAmount(was.net),
                                                  FormatAmount(now.net)));
            }
            writer.replaceEmployee(e.CODI, date, lines);
            ++result.processed;
            emit(ProgressLine(e.CODI, e.NOME));
            if (!counted.advance(result.processed)) throw WorkCancelled();
        }
    }
    if (!before.empty()) {
        if (changes.empty())
            result.messages.push_back("Processamento refeito: nenhum funcionário mudou de IRS nem de líquido.");
        else {
            result.messages.push_back("Processamento refeito: o que mudou por funcionário.");
            for (auto& c : changes)
                result.messages.push_back(std::move(c));
        }
    }
    for (auto& l : ClosingLines(result.processed))
        emit(std::move(l));
    return result;
}

} // namespace

namespace {

// A run dated before the latest run stored does not move the company's current run.
Date CurrentRunAfter(store::Database& company, const Date& stored, const Date& run) {
    const std::vector<Date> dates = store::ListRunDates(company);
    if (dates.empty() || run >= dates.back() || stored.isNull()) return run;
    return stored;
}

} // namespace

ProcessingResult RunNormalProcessing(Databases db, const NormalRequest& req, const WithholdingHooks& tax,
                                     const ProgressFn& progress, Progress& count) {
    CheckDate(req.date);
    // Locked before anything is read: a second station's run waits or is refused, and the
    // lines and the company's date and day counts are stored together or not at all.
    store::CompanyWriteTransaction tx(db.company, db.common.file());
    store::RequireSound(db.company, false);
    CompanyPay company = LoadCompanyOrThrow(db.common, db.companyCode);
    // Day counts left to the company are the ones stored now, under the lock: a run that
    // committed while this one waited may have changed them.
    const double salaryDays = req.salaryDays.value_or(company.DIA_VENC);
    const double mealDays = req.mealDays.value_or(company.DIA_ALIM);
    // Typed or stored by an earlier build, a count outside 0 to 31 (or no number at all)
    // would compute empty or infinite lines and be kept as the company's for later runs.
    store::schema::CheckValues("firm", {{"DIA_VENC", salaryDays}, {"DIA_ALIM", mealDays}});
    const Date current = CurrentRunAfter(db.company, company.DAT_PROC, req.date);
    const bool companyChanged =
        company.DAT_PROC != current || company.DIA_VENC != salaryDays || company.DIA_ALIM != mealDays;
    company.DIA_VENC = salaryDays;
    company.DIA_ALIM = mealDays;
    company.DAT_PROC = req.date;
    if (tax.parameters) tax.parameters(company);

    std::map<int, std::vector<store::AutoItem>> autos = store::LoadAutoItems(db.company);
    const ItemTable items = store::LoadItems(db.common);
    auto build = [&](const EmployeePay& e, const CompanyPay& c, RunLines& lines) {
        auto it = autos.find(e.CODI);
        if (it == autos.end()) return;
        for (const auto& a : it->second) {
            auto item = items.find(a.C_ABON);
            if (item == items.end()) continue;
            lines.push_back(BuildItemLine(item->second, a.QUAN, a.VALO, c, e));
        }
    };
    ProcessingResult r = RunEmployees(db, req.date, req.from, req.to, company, build, tax, progress, count);
    if (companyChanged)
        store::GuardFile(db.company, [&] {
            store::SaveCompanyProcessingAttached(db.company, db.companyCode, current, salaryDays, mealDays);
        });
    tx.commit();
    r.currentRun = current;
    return r;
}

ProcessingResult RunSpecialProcessing(Databases db, const SpecialRequest& req, const WithholdingHooks& tax,
                                      const ProgressFn& progress, Progress& count) {
    CheckDate(req.date);
    store::schema::CheckValues("proc", {{"QUAN", req.quantity}}, {{"QUAN", std::string("Dias de Vencimento")}});
    store::CompanyWriteTransaction tx(db.company, db.common.file());
    store::RequireSound(db.company, false);
    CompanyPay company = LoadCompanyOrThrow(db.common, db.companyCode);
    // The item's formulas divide by the company's day counts.
    store::schema::CheckValues("firm", {{"DIA_VENC", company.DIA_VENC}, {"DIA_ALIM", company.DIA_ALIM}});
    const ItemTable items = store::LoadItems(db.common);
    // Without a valid item every employee in range would lose the lines of the date and
    // get nothing back; that is never what the user meant.
    if (req.itemCode <= 0) throw UserError("Indique o abono a processar.", "Processamento Especial");
    auto item = items.find(req.itemCode);
    if (item == items.end())
        throw UserError("O abono " + std::to_string(req.itemCode) + " não existe na tabela de abonos.",
                        "Processamento Especial");
    const Date current = CurrentRunAfter(db.company, company.DAT_PROC, req.date);
    const bool dateChanged = company.DAT_PROC != current;
    company.DAT_PROC = req.date;
    if (tax.parameters) tax.parameters(company);

    // The quantity typed is the "Dias de Vencimento": an item counted in days of salary takes
    // them (a proportional subsidy), one with a quantity of its own refuses a different one.
    const double quantity = req.months ? DaysOfMonths(*req.months, company) : req.quantity;
    ItemRow typed = item->second;
    if (typed.Q_FORM == 3 && quantity > 0)
        typed.Q_FORM = 1;
    else if (typed.Q_FORM != 1 && quantity != company.DIA_VENC)
        typed = ItemForTyped(item->second, quantity, 0, company, EmployeePay{});
    auto build = [&](const EmployeePay& e, const CompanyPay& c, RunLines& lines) {
        lines.push_back(BuildItemLine(typed, quantity, 1, c, e));
    };
    ProcessingResult r = RunEmployees(db, req.date, req.from, req.to, company, build, tax, progress, count);
    if (dateChanged)
        store::GuardFile(db.company, [&] {
            store::SaveCompanyProcessingAttached(db.company, db.companyCode, current, std::nullopt, std::nullopt);
        });
    tx.commit();
    r.currentRun = current;
    return r;
}

} // namespace tavernix::payroll

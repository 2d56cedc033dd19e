/*
 * Adapts the payroll run to the withholding engine. MakeWithholdingHooks wraps one Withholding in
 * callbacks that the run invokes: a month summary built from earlier stored lines, the IRS step
 * per employee, a precheck for missing tables, layoff values, year notes and meal-allowance
 * parameters. ToIrsEmployee translates the pay record for each of them. The Process entry points
 * load the Withholding once per run, build the hooks from it and hand them to the run function, so
 * every employee of a run is computed against the same loaded tables.
 */
#include "payroll/RunWithholding.h"

#include "base/MainSettings.h"
#include "base/UserError.h"
#include "store/DataModule.h"

namespace tavernix::payroll {

IrsEmployee ToIrsEmployee(const EmployeePay& e) {
    IrsEmployee i;
    i.CODI = e.CODI;
    i.NOME = e.NOME;
    i.CASA = e.CASA;
    i.TITU = e.TITU;
    i.DEFI = e.DEFI;
    i.DEPE = e.DEPE;
    i.IRS = e.IRS;
    i.VENC = e.VENC;
    i.OBSS = e.OBSS;
    // ZONA 1..3 is shifted to 0..2; any other value, zero included, becomes -1.
    i.ZONA = e.ZONA >= 1 && e.ZONA <= 3 ? e.ZONA - 1 : -1;
    i.DEPD = e.DEPD;
    i.DEFC = e.DEFC;
    i.IRSJ = e.IRSJ;
    i.jovemUsed = e.jovemUsed;
    i.admission = e.ZDATAADMI;
    i.leaving = e.CONF;
    return i;
}

WithholdingHooks MakeWithholdingHooks(const Withholding& w) {
    WithholdingHooks h;
    h.summary = [&w](const std::vector<StoredRunLine>& earlier, const EmployeePay& e, const Date& date,
                     const ItemTable& items) {
        std::vector<StoredIrsLine> lines;
        lines.reserve(earlier.size());
        for (const auto& s : earlier) {
            // A stored line counts as taxed only when its item is in the table with IRS set.
            // Overtime and twelfths are flagged only on taxed lines, so a line whose item is
            // unknown counts toward none of them.
            StoredIrsLine l{s.DATA, s.line.grup, std::string(1, s.line.tipo), s.line.valo, s.line.tota, s.line.vsuj};
            const auto it = items.find(s.line.abon);
            l.taxed = it != items.end() && it->second.IRS;
            l.overtime = l.taxed && it->second.HEXT;
            l.twelfths = l.taxed && it->second.DUOD;
            lines.push_back(std::move(l));
        }
        const MonthSummary m = w.SummarizeMonth(lines, ToIrsEmployee(e), date);
        // The Month row always comes first, even when its base and withheld are zero. The other
        // rows are added only when one of their values is non-zero, so a month without overtime
        // carries no Overtime row.
        RunLines x(1);
        x[0].tipo = 'X';
        x[0].rend = summary::Month;
        x[0].valo = m.base;
        x[0].tota = m.withheld;
        auto add = [&x](int kind, double valo, double tota) {
            if (valo == 0.0 && tota == 0.0) return;
            RunLine l;
            l.tipo = 'X';
            l.rend = kind;
            l.valo = valo;
            l.tota = tota;
            x.push_back(l);
        };
        add(summary::Overtime, m.overtime, 0.0);
        add(summary::Twelfths, m.twelfths, 0.0);
        add(summary::SubsidiesTax, 0.0, m.subsidiesTax);
        return x;
    };
    h.step = [&w](const IrsSums& sums, EmployeePay& e) {
        IrsBases bases;
        bases.base = sums.base;
        bases.subsidies = sums.subsidies;
        bases.group10 = sums.keptOutOfRate;
        bases.holiday = sums.holiday;
        bases.christmas = sums.christmas;
        bases.overtime = sums.overtime;
        bases.twelfths = sums.twelfths;
        bases.date = sums.date;
        // Example when dated tables do not apply: base 1000, overtime 100, twelfths 50 and
        // kept-out 20 become base 1150 and group10 120.
        if (!w.UsesDatedTables(sums.date)) {
            // The year choice's tables know neither rule: overtime is pay kept out of the
            // rate, twelfths are pay of the month.
            bases.base += sums.overtime + sums.twelfths;
            bases.group10 += sums.overtime;
        }
        MonthSummary summary{sums.summaryBase, sums.summaryWithheld};
        summary.overtime = sums.summaryOvertime;
        summary.twelfths = sums.summaryTwelfths;
        summary.subsidiesTax = sums.summarySubsidiesTax;
        IrsStepResult r = w.IrsStep(ToIrsEmployee(e), bases, summary);
        // The employee's observation is overwritten only when the step reports a change, so
        // otherwise the note keeps its current text.
        if (r.noteChanged) e.OBSS = r.note;
        IrsOutcome o{r.line.QUAN, r.line.VALO, r.line.TOTA};
        o.table = r.table;
        o.jovemExempt = r.jovemExempt;
        o.rates = EncodeKindRates(r.rates, r.tablesFromYear);
        o.notices = std::move(r.notices);
        o.warnings = std::move(r.warnings);
        return o;
    };
    h.precheck = [&w](const std::vector<EmployeePay>& employees, const Date& date) {
        std::vector<IrsEmployee> list;
        list.reserve(employees.size());
        for (const auto& e : employees)
            list.push_back(ToIrsEmployee(e));
        // When any table is missing this throws UserError, whose text lists each missing table on
        // its own line. With none missing it returns with no effect.
        const std::vector<std::string> missing = w.MissingTables(list, date);
        if (missing.empty()) return;
        std::string text =
            "O processamento de " + date.toIso() + " não foi feito: faltam tabelas de retenção na fonte de IRS.\r\n";
        for (const auto& m : missing)
            text += "\r\n" + m;
        text += "\r\n\r\nCarregue as tabelas em falta (pasta \"SQL IRS\") antes de processar. Nada foi gravado.";
        throw UserError(text, "Processamento");
    };
    h.layoff = [&w](const EmployeePay& e, const Date& date) {
        return LayoffValuesFor(w.parameters(), w.ZoneOf(ToIrsEmployee(e)), date);
    };
    h.yearNotes = [&w](const std::vector<EmployeePay>& employees, const Date& date) {
        std::vector<IrsEmployee> list;
        list.reserve(employees.size());
        for (const auto& e : employees)
            list.push_back(ToIrsEmployee(e));
        return w.YearNotes(list, date);
    };
    h.parameters = [&w](CompanyPay& c) {
        const LawParameters& p = w.parameters();
        // Each meal exemption takes the law parameter for the default zone at the company's
        // processing date. The company's current value is passed as the fallback.
        c.MealExemptCash = p.valueOr(param::MealCash, w.defaultZone(), c.DAT_PROC, c.MealExemptCash);
        c.MealExemptCard = p.valueOr(param::MealCard, w.defaultZone(), c.DAT_PROC, c.MealExemptCard);
    };
    return h;
}

namespace {
template <class Request, class Run>
ProcessingResult ProcessOn(Databases db, const MainSettings& settings, const Request& req, Run run,
                           const ProgressFn& progress, const CalculationTrace& trace = {},
                           Progress& count = NoProgress()) {
    // The Withholding lives only on this frame. The hooks refer to it, so they are used inside run
    // and must not be kept after it returns.
    const Withholding withholding = Withholding::Load(db.common, settings, trace);
    return run(db, req, MakeWithholdingHooks(withholding), progress, count);
}

template <class Request, class Run>
ProcessingResult ProcessOnDataModule(store::DataModule& tdm, const MainSettings& settings, const Request& req, Run run,
                                     const ProgressFn& progress) {
    ProcessingResult r =
        ProcessOn(Databases{tdm.dbComum(), tdm.dbFirma(), tdm.CurrentCompanyCode}, settings, req, run, progress);
    // The session's processing date moves to the run's current date, or to the requested date when
    // the run reports a null one.
    tdm.ProcessingDate = r.currentRun.isNull() ? req.date : r.currentRun;
    return r;
}
} // namespace

// These database forms take an explicit trace and progress counter. The DataModule forms below use
// the defaults and also update the session date.
ProcessingResult ProcessNormal(Databases db, const MainSettings& settings, const NormalRequest& req,
                               const ProgressFn& progress, const CalculationTrace& trace, Progress& count) {
    return ProcessOn(db, settings, req, RunNormalProcessing, progress, trace, count);
}

ProcessingResult ProcessSpecial(Databases db, const MainSettings& settings, const SpecialRequest& req,
                                const ProgressFn& progress, const CalculationTrace& trace, Progress& count) {
    return ProcessOn(db, settings, req, RunSpecialProcessing, progress, trace, count);
}

ProcessingResult ProcessNormal(store::DataModule& tdm, const MainSettings& settings, const NormalRequest& req,
                               const ProgressFn& progress) {
    return ProcessOnDataModule(tdm, settings, req, RunNormalProcessing, progress);
}

ProcessingResult ProcessSpecial(store::DataModule& tdm, const MainSettings& settings, const SpecialRequest& req,
                                const ProgressFn& progress) {
    return ProcessOnDataModule(tdm, settings, req, RunSpecialProcessing, progress);
}

} // namespace tavernix::payroll

#include "payroll/RunWithholding.h"

#include "base/MainSettings.h"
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
    return i;
}

WithholdingHooks MakeWithholdingHooks(const Withholding& w) {
    WithholdingHooks h;
    h.summary = [&w](const std::vector<StoredRunLine>& earlier, const EmployeePay& e, const Date& date) {
        std::vector<StoredIrsLine> lines;
        lines.reserve(earlier.size());
        for (const auto& s : earlier)
            lines.push_back(StoredIrsLine{s.DATA, s.line.grup, std::string(1, s.line.tipo), s.line.valo, s.line.tota});
        const MonthSummary m = w.SummarizeMonth(lines, ToIrsEmployee(e), date);
        RunLine x;
        x.tipo = 'X';
        x.valo = m.base;
        x.tota = m.withheld;
        return x;
    };
    h.step = [&w](const IrsSums& sums, EmployeePay& e) {
        IrsBases bases;
        bases.base = sums.base;
        bases.subsidies = sums.subsidies;
        bases.group10 = sums.keptOutOfRate;
        const IrsStepResult r =
            w.IrsStep(ToIrsEmployee(e), bases, MonthSummary{sums.summaryBase, sums.summaryWithheld});
        if (r.noteChanged) e.OBSS = r.note;
        return IrsOutcome{r.line.QUAN, r.line.VALO, r.line.TOTA};
    };
    return h;
}

namespace {
template <class Request, class Run>
ProcessingResult ProcessOn(Databases db, const MainSettings& settings, const Request& req, Run run, const ProgressFn& progress) {
    const Withholding withholding = Withholding::Load(db.common, settings);
    return run(db, req, MakeWithholdingHooks(withholding), progress);
}

template <class Request, class Run>
ProcessingResult ProcessOnDataModule(store::DataModule& tdm, const MainSettings& settings, const Request& req, Run run,
                                     const ProgressFn& progress) {
    ProcessingResult r = ProcessOn(Databases{tdm.dbComum(), tdm.dbFirma(), tdm.CurrentCompanyCode}, settings, req, run, progress);
    tdm.ProcessingDate = req.date;
    return r;
}
} // namespace

ProcessingResult ProcessNormal(Databases db, const MainSettings& settings, const NormalRequest& req, const ProgressFn& progress) {
    return ProcessOn(db, settings, req, RunNormalProcessing, progress);
}

ProcessingResult ProcessSpecial(Databases db, const MainSettings& settings, const SpecialRequest& req, const ProgressFn& progress) {
    return ProcessOn(db, settings, req, RunSpecialProcessing, progress);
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

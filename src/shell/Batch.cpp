#include "shell/Batch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "masterdata/Companies.h"
#include "payroll/Processing.h"
#include "payroll/RunListing.h"
#include "reports/Maps.h"
#include "reports/PayslipData.h"
#include "reports/PdfMaker.h"
#include "reports/ReportFramework.h"
#include "reports/SalaryTransfer.h"
#include "statutory/StatutoryExports.h"
#include "store/CompanySession.h"
#include "store/Database.h"
#include "store/PayrollStore.h"

namespace tavernix::shell {

namespace fs = std::filesystem;

namespace {

int CodeNumber(const std::string& typed) {
    return std::stoi(store::CompanyCodeOf(Trim(typed)));
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : separator) + p;
    return out;
}

std::string CompactDate(const Date& d) {
    return fmt::format("{:04}{:02}{:02}", d.year(), d.month(), d.day());
}

// A run stores its lines and the company's date in the company file with the common file
// attached, holding the common file's write lock for the whole run. The batch's own runs
// queue here for it; left to the engine's busy wait they would be refused as if another
// station held the file.
std::mutex& RunLock() {
    static std::mutex lock;
    return lock;
}

// The DMR's place where the income was earned, from the fiscal zones of the run's employees:
// one declaration carries one place, so a company with people in more than one is refused
// and done on its own.
std::string DmrRegion(const std::vector<int>& zones, const MainSettings& settings) {
    static const char* const kRegion[] = {"C", "RA", "RM"};
    static const char* const kName[] = {"Continente", "Açores", "Madeira"};
    std::set<int> places;
    for (int z : zones)
        places.insert(z >= 1 && z <= 3 ? z - 1 : std::clamp(settings.IrsZone, 0, 2));
    if (places.size() > 1) {
        std::vector<std::string> names;
        for (int p : places)
            names.emplace_back(kName[p]);
        throw UserError("a firma tem funcionários de mais de um local de obtenção do rendimento (" +
                        Joined(names, ", ") + "); faça a DMR de cada local à parte.");
    }
    return kRegion[places.empty() ? std::clamp(settings.IrsZone, 0, 2) : *places.begin()];
}

struct StepFailed {
    std::string text;
};

std::string OutcomeProblems(const statutory::ExportOutcome& o) {
    std::string text = o.message;
    if (!o.problems.empty())
        text += " " + Joined(o.problems, "; ");
    else if (!o.detail.empty())
        text += " " + o.detail;
    std::erase(text, '\r');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

class CompanyRun {
public:
    CompanyRun(const BatchSetup& s, const BatchRequest& r, CompanyReport& rep,
               const std::function<void(const std::string&)>& step)
        : s_(s), r_(r), rep_(rep), step_(step) {}

    void run() {
        step_("A abrir a firma");
        store::CompanySession session(s_.userData, s_.systemFolder, rep_.code);
        for (const Notice& n : session.TakeNotices())
            rep_.warnings.push_back(n.text);
        rep_.name = session.firm().text("NOME");
        if (r_.process) process(session);
        readRun(session);
        if (!r_.payslips.empty()) attempt("Recibos", [&] { payslips(session); });
        if (!r_.dmr.empty()) attempt("DMR", [&] { dmr(session); });
        if (!r_.socialSecurity.empty()) attempt("Segurança Social", [&] { socialSecurity(); });
        if (!r_.transfers.empty()) attempt("Transferências", [&] { transfers(session); });
        for (const auto& name : r_.mapNames)
            attempt("Mapa " + name, [&] { map(session, name); });
    }

private:
    // A step that fails is the company's refusal of that step; the next step still runs.
    template <class F> void attempt(const std::string& step, F&& work) {
        step_(step);
        try {
            work();
        } catch (const StepFailed& f) {
            rep_.refusals.push_back(step + ": " + f.text);
        } catch (const std::exception& e) {
            std::string text = e.what();
            std::erase(text, '\r');
            std::replace(text.begin(), text.end(), '\n', ' ');
            rep_.refusals.push_back(step + ": " + text);
        }
    }

    void process(store::CompanySession& session) {
        step_("Processamento");
        if (!store::LoadCompanyPay(session.common(), session.code()))
            throw UserError("A firma " + session.code() + " não existe.");
        if (payroll::CountEmployeesToProcess(session.company(), 1, 9999) == 0)
            throw UserError("Não há funcionários activos. Nada foi processado.");
        payroll::ProcessingResult result;
        {
            const std::lock_guard hold(RunLock());
            result = payroll::ProcessNormal(payroll::Databases{session.common(), session.company(), session.code()},
                                            s_.settings, payroll::NormalRequest{r_.date, 1, 9999, {}, {}});
        }
        for (auto text : result.messages) {
            std::erase(text, '\r');
            rep_.warnings.push_back(text);
        }
    }

    void readRun(store::CompanySession& session) {
        store::RunLines lines;
        std::set<int> employees;
        for (auto& stored : store::LoadLines(session.company(), r_.date, r_.date)) {
            employees.insert(stored.C_FUNC);
            lines.push_back(std::move(stored.line));
        }
        if (lines.empty()) throw UserError("Não há processamento em " + r_.date.toDisplay() + ".");
        rep_.processed = int(employees.size());
        rep_.withheld = payroll::ComputeRunTotals(lines).irs;
    }

    std::vector<reports::ReportVariable> variables(store::CompanySession& session) const {
        const reports::CompanyIdentity identity{session.firm().text("NOME"), session.code(),
                                                session.firm().text("NFISCAL")};
        return reports::ProgramVariables(s_.userData.string(), s_.systemFolder.string(), s_.workDate, s_.reportStyle,
                                         identity, r_.date);
    }

    void payslips(store::CompanySession& session) {
        reports::PayslipRequest request;
        request.companyCode = session.code();
        request.processingDate = r_.date;
        request.format = s_.payslipFormat;
        request.paper = s_.payslipPaper;
        request.copies = s_.payslipCopies;
        request.firstNumber = reports::ProposedFirstPayslipNumber(r_.date);
        reports::PayslipBatch batch;
        try {
            batch = reports::LoadPayslipBatch(session.company(), session.common(), s_.systemFolder, request,
                                              variables(session));
        } catch (...) {
            reports::ReleaseMapData(session.company());
            throw;
        }
        reports::ReleaseMapData(session.company());
        const fs::path file = r_.payslips / fmt::format("Recibos_{}_{}.pdf", session.code(), CompactDate(r_.date));
        s_.pdf->payslips(batch, file);
        rep_.files.push_back(file);
    }

    void take(const statutory::ExportOutcome& o) {
        for (const auto& w : o.warnings)
            rep_.warnings.push_back(w);
        if (!o.ok) throw StepFailed{OutcomeProblems(o)};
        rep_.files.push_back(o.file);
    }

    statutory::StatutoryContext context() const { return {s_.userData, s_.systemFolder, s_.versionText}; }

    void dmr(store::CompanySession& session) {
        statutory::DmrOptions o;
        o.company = session.code();
        o.year = r_.date.year();
        o.month = r_.date.month();
        o.region = DmrRegion(store::ZonesOfRun(session.company(), r_.date), s_.settings);
        o.folder = r_.dmr;
        take(statutory::ExportDmr(context(), o));
    }

    void socialSecurity() {
        statutory::SocialSecurityOptions o;
        o.company = rep_.code;
        o.from = FirstDayOfMonth(r_.date);
        o.to = LastDayOfMonth(r_.date);
        o.folder = r_.socialSecurity;
        take(statutory::ExportSocialSecurity(context(), o));
    }

    void transfers(store::CompanySession& session) {
        // Unless told, the transfers go on the run's date, or the bank's next open day when
        // that date has passed: a bank refuses a date in the past.
        const Date earliest = reports::NextBankBusinessDay(Date::today());
        const Date execution = !r_.execution.isNull() ? r_.execution : (r_.date < earliest ? earliest : r_.date);
        for (int bank : store::BanksOfRun(session.company(), r_.date)) {
            reports::SalaryTransferOrder order;
            try {
                order = reports::LoadSalaryTransferOrder(session.company(), session.common(), s_.systemFolder,
                                                         session.code(), r_.date, bank, execution);
            } catch (...) {
                reports::ReleaseMapData(session.company());
                throw;
            }
            reports::ReleaseMapData(session.company());
            if (order.payments.empty()) continue;
            const auto out = reports::WriteSalaryTransferFile(
                order, r_.transfers / reports::SalaryTransferFileName(session.code(), r_.date, bank),
                s_.systemFolder / reports::kSalaryTransferSchema);
            if (!out.ok)
                rep_.refusals.push_back(fmt::format("Transferências (banco {}): {}", bank, Joined(out.problems, "; ")));
            else
                rep_.files.push_back(out.file);
        }
    }

    void map(store::CompanySession& session, const std::string& name) {
        const reports::MapDefinition* def = reports::FindMap(name);
        reports::MapSelection sel;
        sel.companyCode = session.code();
        sel.companyName = session.firm().text("NOME");
        sel.from = FirstDayOfMonth(r_.date);
        sel.to = LastDayOfMonth(r_.date);
        sel.date = r_.date;
        sel.year = r_.date.year() - 1;
        sel.declarationDate = Date::today();
        reports::MapResult result;
        try {
            result =
                reports::RunMap(session.company(), session.common(), s_.systemFolder, *def, sel, variables(session));
        } catch (...) {
            reports::ReleaseMapData(session.company());
            throw;
        }
        reports::ReleaseMapData(session.company());
        reports::PreparedMap prepared;
        reports::MapDeveloperOptions plain;
        if (reports::PrepareMap(s_.systemFolder, def->templateName, false, s_.reportStyle, result.variables, prepared,
                                plain) != reports::PrepareOutcome::Ready ||
            prepared.templateText.empty())
            throw UserError("O modelo \"" + def->templateName + "\" não existe na pasta System/Reports.");
        const fs::path file = r_.maps / fmt::format("{}_{}_{}.pdf", name, session.code(), CompactDate(r_.date));
        s_.pdf->map(prepared, reports::MapPages(*def, result, prepared.templateText), file, def->title);
        rep_.files.push_back(file);
    }

    const BatchSetup& s_;
    const BatchRequest& r_;
    CompanyReport& rep_;
    const std::function<void(const std::string&)>& step_;
};

bool NeedsCode(const std::string& map) {
    return map == "transferencias" || map == "sindicato" || map == "seguro";
}

} // namespace

std::vector<std::string> SelectCompanies(const std::string& typed, const std::vector<std::string>& installed) {
    const std::string text = Trim(typed);
    if (text.empty()) throw UserError("Indique as firmas do lote (--companies): all, 001-500 ou 1,4,7-9.");
    if (text == "all" || text == "todas") return installed;
    std::set<int> wanted;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string item =
            Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (item.empty()) continue;
        const auto dash = item.find('-');
        if (dash == std::string::npos) {
            wanted.insert(CodeNumber(item));
            continue;
        }
        const int from = CodeNumber(item.substr(0, dash)), to = CodeNumber(item.substr(dash + 1));
        if (to < from) throw UserError("O intervalo de firmas \"" + item + "\" acaba antes de começar.");
        // A range takes the companies the installation has; a code named alone is taken as
        // asked, so that a missing one is reported rather than skipped.
        for (const auto& code : installed) {
            const int n = std::stoi(code);
            if (n >= from && n <= to) wanted.insert(n);
        }
    }
    std::vector<std::string> codes;
    for (int n : wanted)
        codes.push_back(fmt::format("{:03}", n));
    return codes;
}

BatchSetup BatchSetup::From(ProgramIdentity& id) {
    using namespace keys;
    BatchSetup s;
    s.userData = id.UserDataPath();
    s.systemFolder = id.SystemFolder;
    s.versionText = id.VersionText;
    Settings& settings = id.settings();
    s.settings = MainSettings::Load(settings);
    s.payslipFormat = std::clamp(settings.readInt(SecRecibos, TipoImpresso, 0), 0, 2);
    s.payslipPaper = settings.readInt(SecRecibos, TipoPapel, 0) == 1 ? 1 : 0;
    s.payslipCopies = std::clamp(settings.readInt(SecRecibos, NumeroCopias, 2), 1, 9);
    s.reportStyle = id.ReportStyle;
    s.margins = id.ReportMargins;
    s.workDate = id.WorkDate;
    return s;
}

std::vector<std::string> InstalledCompanies(const BatchSetup& setup) {
    const auto common = store::OpenProgramDatabase(store::CompanySession::CommonFile(setup.userData),
                                                   store::DatabaseRole::Common, setup.systemFolder);
    std::vector<std::string> codes;
    for (const auto& c : masterdata::ListCompanies(*common))
        codes.push_back(c.code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

void CheckBatchRequest(const BatchSetup& setup, const BatchRequest& r) {
    if (r.companies.empty()) throw UserError("Não há firmas no lote.");
    if (r.date.isNull() || !r.date.isValid()) throw UserError("Indique a data do processamento.");
    for (const auto& name : r.mapNames) {
        if (!reports::FindMap(name)) throw UserError("Mapa desconhecido: \"" + name + "\".");
        if (NeedsCode(name))
            throw UserError("O mapa \"" + name +
                            "\" é pedido para um banco, sindicato ou seguro de cada firma e não entra no lote.");
    }
    if (!r.mapNames.empty() && r.maps.empty()) throw UserError("Indique a pasta dos mapas.");
    if ((!r.payslips.empty() || !r.mapNames.empty()) && !setup.pdf)
        throw UserError("Os recibos e os mapas precisam do programa com impressão.");
    for (const fs::path* folder : {&r.payslips, &r.dmr, &r.socialSecurity, &r.transfers, &r.maps}) {
        if (folder->empty()) continue;
        std::error_code ec;
        fs::create_directories(*folder, ec);
        if (!fs::is_directory(*folder, ec))
            throw UserError("Não foi possível criar a pasta \"" + folder->string() + "\".");
    }
}

std::vector<CompanyReport> RunBatch(const BatchSetup& setup, const BatchRequest& request, const BatchEvents& events,
                                    std::stop_token stop) {
    CheckBatchRequest(setup, request);
    // The common file is checked (and upgraded, when an earlier build wrote it) once here,
    // before the workers open it side by side.
    store::OpenProgramDatabase(store::CompanySession::CommonFile(setup.userData), store::DatabaseRole::Common,
                               setup.systemFolder);

    std::vector<CompanyReport> reports(request.companies.size());
    for (std::size_t i = 0; i < reports.size(); ++i)
        reports[i].code = request.companies[i];
    std::mutex eventLock;
    int done = 0;
    const int total = int(reports.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&](int worker) {
        // Each worker's scratch tables (payslips, maps, declarations) are its own.
        store::MemoryDatabase::ThreadScope scratch("lote" + std::to_string(worker));
        for (std::size_t i; !stop.stop_requested() && (i = next.fetch_add(1)) < reports.size();) {
            CompanyReport& rep = reports[i];
            const std::function<void(const std::string&)> step = [&](const std::string& what) {
                if (!events.step) return;
                const std::lock_guard hold(eventLock);
                events.step(rep.code, what);
            };
            try {
                CompanyRun(setup, request, rep, step).run();
                rep.outcome = rep.refusals.empty() ? CompanyOutcome::Done : CompanyOutcome::WithRefusals;
            } catch (const std::exception& e) {
                std::string text = e.what();
                std::erase(text, '\r');
                std::replace(text.begin(), text.end(), '\n', ' ');
                rep.refusals.push_back(text);
                rep.outcome = CompanyOutcome::Refused;
            }
            const std::lock_guard hold(eventLock);
            ++done;
            if (events.companyDone) events.companyDone(rep, done, total);
        }
    };
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = std::clamp(request.workers > 0 ? request.workers : cores, 1, std::max(1, total));
    {
        std::vector<std::jthread> pool;
        for (int w = 1; w < workers; ++w)
            pool.emplace_back(work, w);
        work(0);
    }
    for (auto& rep : reports)
        if (rep.outcome == CompanyOutcome::NotDone) rep.refusals.push_back("Não executada: o lote foi interrompido.");
    return reports;
}

std::string OutcomeText(CompanyOutcome outcome) {
    switch (outcome) {
    case CompanyOutcome::Done:
        return "Concluída";
    case CompanyOutcome::WithRefusals:
        return "Concluída com recusas";
    case CompanyOutcome::Refused:
        return "Recusada";
    case CompanyOutcome::NotDone:
        break;
    }
    return "Não executada";
}

GridContent BatchSummaryGrid(const std::vector<CompanyReport>& reports) {
    GridContent g;
    g.headers = {"Firma", "Nome", "Situação", "Processados", "IRS retido", "Ficheiros", "Avisos", "Recusas"};
    g.kinds = {GridCellKind::Text,   GridCellKind::Text,   GridCellKind::Text,   GridCellKind::Number,
               GridCellKind::Amount, GridCellKind::Number, GridCellKind::Number, GridCellKind::Text};
    for (const auto& r : reports)
        g.rows.push_back({r.code, r.name, OutcomeText(r.outcome), std::to_string(r.processed), FormatAmount(r.withheld),
                          std::to_string(r.files.size()), std::to_string(r.warnings.size()), Joined(r.refusals, "; ")});
    return g;
}

std::string BatchSummaryText(const std::vector<CompanyReport>& reports) {
    std::string out = fmt::format("{:<5} {:<32} {:<22} {:>11} {:>12} {:>9} {:>6}\n", "Firma", "Nome", "Situação",
                                  "Processados", "IRS retido", "Ficheiros", "Avisos");
    int refused = 0, attention = 0, processed = 0;
    double withheld = 0;
    for (const auto& r : reports) {
        out += fmt::format("{:<5} {:<32} {:<22} {:>11} {:>12} {:>9} {:>6}\n", r.code, Utf8Left(r.name, 32),
                           OutcomeText(r.outcome), r.processed, FormatAmount(r.withheld), r.files.size(),
                           r.warnings.size());
        if (r.outcome != CompanyOutcome::Done) ++refused;
        if (r.outcome != CompanyOutcome::Done || !r.warnings.empty()) ++attention;
        processed += r.processed;
        withheld += r.withheld;
    }
    out += fmt::format("Total: {} firmas, {} funcionários processados, IRS retido {}.\n", reports.size(), processed,
                       FormatAmount(withheld));
    if (attention == 0) return out + "Nenhuma firma precisa de atenção.\n";
    out += fmt::format("\nFirmas que precisam de atenção ({}; {} com recusas):\n", attention, refused);
    for (const auto& r : reports) {
        if (r.outcome == CompanyOutcome::Done && r.warnings.empty()) continue;
        out += r.code + (r.name.empty() ? "" : " " + r.name) + " - " + OutcomeText(r.outcome) + "\n";
        for (const auto& x : r.refusals)
            out += "  Recusa: " + x + "\n";
        for (const auto& w : r.warnings)
            out += "  Aviso: " + w + "\n";
    }
    return out;
}

void SaveBatchSummary(const BatchSetup& setup, const std::vector<CompanyReport>& reports, const fs::path& file) {
    std::string ext = ToUpperAscii(file.extension().string());
    if (ext == ".XLSX") return SaveGrid(BatchSummaryGrid(reports), GridFileType::Xls, file.string());
    if (ext != ".PDF") throw UserError("O resumo do lote é gravado em PDF ou XLSX (\"" + file.string() + "\").");
    if (!setup.pdf) throw UserError("O resumo em PDF precisa do programa com impressão.");
    GridContent g = BatchSummaryGrid(reports);
    g.headers.back() = "Recusas e avisos";
    std::vector<std::vector<std::string>> rows = g.rows;
    // The warnings go in the PDF too, under the table of each company.
    for (auto& row : rows) {
        const auto it = std::find_if(reports.begin(), reports.end(), [&](const auto& r) { return r.code == row[0]; });
        if (it != reports.end() && !it->warnings.empty())
            row.back() += (row.back().empty() ? "" : "; ") + Joined(it->warnings, "; ");
    }
    setup.pdf->table("Processamento em lote", g.headers, rows, file);
}

} // namespace tavernix::shell

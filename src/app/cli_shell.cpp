// Commands of the installation itself: init, status, file maintenance and the batch of
// companies.

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "app/cli_register.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/Notice.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "reports/render/PdfFiles.h"
#include "reports/render/ReportRenderer.h"
#include "shell/Batch.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/PaySettings.h"
#include "store/Upgrades.h"
#include "store/server/Connection.h"
#include "store/server/ServerMaintenance.h"

namespace tavernix {
namespace {

// Opens the data module as the program does at start: default files first, then both databases.
void openDataModule(ProgramIdentity& id, store::DataModule& dm) {
    // The settings are loaded first so that the current company code can be passed to Start. The
    // default files are ensured before the databases open, and their problems are shown even when
    // creation succeeded.
    const MainSettings main = MainSettings::Load(id.settings());
    Notices problems;
    const bool made = store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder, &problems);
    ShowNotices(problems);
    if (!made)
        throw UserError("Não foi possível criar as bases de dados iniciais em " + (id.UserDataPath()).string() + ".");
    const bool opened = dm.Start(main.CurrentCompanyCode).opened;
    ShowNotices(dm.TakeNotices());
    if (!opened) throw UserError("Não foi possível abrir as bases de dados de " + id.UserDataPath().string() + ".");
}

// Prints the file path along with the build and version stored in the database's CONTROL row.
void printDatabase(const char* label, store::Database& db) {
    const store::ControlRow c = store::ReadControl(db);
    std::printf("%s: %s (CONTROL: build %d, versão %s)\n", label, db.file().string().c_str(), c.build,
                c.version.c_str());
}

void runInit(CliContext& ctx) {
    ProgramIdentity& id = ctx.identity();
    store::DataModule dm(id);
    openDataModule(id, dm);
    // A new installation withholds by the processing date (the dated tables of the zone),
    // with the mark that the sign-in need not ask for a table choice. The choice itself is
    // the common database's: the settings file gets its copy, and an installation that
    // already made its choice keeps it. An earlier build's installation whose settings file
    // cannot be trusted is told so here; its runs are refused until the choice is confirmed.
    Settings& s = id.settings();
    // Checked before LoadPaySettings runs, so the answer reflects the settings file as it was
    // found.
    const bool fresh = !s.keyExists(keys::SecConfig, keys::TabelaIrsAno);
    Notices notices;
    // A UserError while loading the pay settings becomes a warning notice and init goes on. Other
    // exceptions still propagate.
    try {
        store::LoadPaySettings(dm.dbComum(), s, &notices);
    } catch (const UserError& e) {
        notices.push_back({e.what(), " Configuração", DialogKind::Warning});
    }
    if (fresh) s.writeInt(keys::SecConfig, keys::TabelaIrs2023v3, 1);
    ShowNotices(notices);
    // Checked after every write above, so any failure to save the settings ends init with an
    // error.
    if (!s.lastError().empty()) throw UserError("Não foi possível gravar " + s.file().string() + ": " + s.lastError());
    std::printf("Instalação pronta em %s\n", id.ProgramFolder.string().c_str());
    printDatabase("Base de dados comum", dm.dbComum());
    printDatabase("Base de dados da firma", dm.dbFirma());
}

// The identity is printed before the databases open, so it still appears if opening fails.
void runStatus(CliContext& ctx) {
    ProgramIdentity& id = ctx.identity();
    std::printf("%s\n", id.DisplayName.c_str());
    std::printf("Versão: %s\n", id.VersionText.c_str());
    std::printf("Build: %d\n", id.BuildNumber);
    std::printf("Publicação: %s\n", id.PublicationDate.c_str());
    std::printf("Pasta do programa: %s\n", id.ProgramFolder.string().c_str());
    std::printf("Pasta do sistema: %s\n", id.SystemFolder.string().c_str());
    store::DataModule dm(id);
    openDataModule(id, dm);
    printDatabase("Base de dados comum", dm.dbComum());
    printDatabase("Base de dados da firma", dm.dbFirma());
    std::printf("Firma corrente: %s %s\n", dm.CurrentCompanyCode.c_str(), dm.CurrentCompanyName.c_str());
    const auto captions = dm.ShowCompanyCaptions();
    std::printf("%s\n", captions.processingMenu.c_str());
}

// Three paths: a server installation goes to MaintainServer, a file installation whose databases
// fail to open is maintained closed, and otherwise the open data module does the work.
void runMaintenance(CliContext& ctx, const std::string& operation, const std::string& company) {
    ProgramIdentity& id = ctx.identity();
    // "all" sets both repair and compact.
    const bool repair = operation == "repair" || operation == "all";
    const bool compact = operation == "compact" || operation == "all";
    // o is 0 for repair and 1 for compact; database is 0 for the common file and 1 for the company
    // file.
    auto print = [](int o, int database, int percent) {
        std::printf("%s %s: %d%%\n", o == 0 ? "Verificar e reparar" : "Comprimir",
                    database == 0 ? "Ficheiros Comuns" : "Firma Corrente", percent);
        std::fflush(stdout);
    };
    if (const auto choice = store::server::LoadChoice(id.UserDataPath());
        choice.kind == store::server::StoreKind::Server) {
        const std::string code =
            company.empty() ? MainSettings::Load(id.settings()).CurrentCompanyCode : store::CompanyCodeOf(company);
        // Last percentage printed per operation and database, so repeated reports of the same
        // percentage print once.
        int last[2][2] = {{-1, -1}, {-1, -1}};
        const std::string report =
            store::server::MaintainServer(*choice.server, code, repair, compact, [&](int o, int database, int pct) {
                if (pct == last[o][database]) return;
                last[o][database] = pct;
                std::printf("%s %s: %d%%\n", o == 0 ? "Verificar (servidor)" : "Servidor: VACUUM ANALYZE",
                            database == 0 ? "Ficheiros Comuns" : "Firma Corrente", pct);
                std::fflush(stdout);
            });
        std::printf("%s\n", report.c_str());
        return;
    }
    store::DataModule dm(id);
    if (!company.empty()) {
        // The company is found as every command finds it; only a common file that cannot be
        // opened (a damaged one, which is what repair is for) lets its list go unread.
        std::string chosen = store::CompanyCodeOf(company);
        // Stays null when the common file fails to open. The company is then checked by whether
        // its database file exists at the default path.
        std::unique_ptr<store::Database> common;
        try {
            common = store::OpenCommonFile(id.UserDataPath(), id.SystemFolder);
        } catch (const UserError&) {
        }
        const bool fileExists = common ? store::FindCompany(*common, id.UserDataPath(), chosen).fileExists
                                       : std::filesystem::exists(dm.CompanyDatabasePath(chosen));
        if (!fileExists) throw UserError(store::MissingCompanyFileText(chosen));
        // The common file is closed before the data module opens the databases.
        common.reset();
        // Saving the chosen company as the last one opened is what makes openDataModule and the
        // code below use it.
        id.settings().writeString(keys::SecInterface, keys::UltimaFirma, chosen);
    }
    const std::string code = MainSettings::Load(id.settings()).CurrentCompanyCode;
    try {
        openDataModule(id, dm);
    } catch (const UserError&) {
        // A file that cannot be opened (a damaged one is the usual reason) is maintained
        // closed: repair is what it needs.
        dm.CloseDatabases();
        std::string errors, notes;
        // files[0] is the common database and files[1] the company database, matching the database
        // index in print.
        const std::filesystem::path files[2] = {dm.CommonDatabasePath(), dm.CompanyDatabasePath(code)};
        // Repair runs on both files before compaction. A failure on one file is collected and the
        // other files are still attempted.
        for (int o = 0; o < 2; ++o) {
            if (!(o == 0 ? repair : compact)) continue;
            for (int i = 0; i < 2; ++i) {
                try {
                    int last = -1;
                    const std::string note =
                        (o == 0 ? store::RepairDatabaseFile : store::CompactDatabaseFile)(files[i], [&](int pct) {
                            // The assignment inside the call updates last, so only changed
                            // percentages print.
                            if (pct != last) print(o, i, last = pct);
                        });
                    if (!note.empty()) notes += note + "\n";
                } catch (const UserError& e) {
                    // Errors are joined with blank lines and thrown together after every file was
                    // tried.
                    errors += (errors.empty() ? "" : "\r\n\r\n") + std::string(e.what());
                }
            }
        }
        if (!errors.empty()) throw UserError(errors);
        std::printf("Manutenção terminada.\n%s", notes.c_str());
        return;
    }
    // Same deduplication as on the server path, indexed by operation and database.
    int last[2][2] = {{-1, -1}, {-1, -1}};
    dm.RunMaintenance(repair, compact, [&](store::MaintenanceOp op, int database, int percent) {
        const int o = op == store::MaintenanceOp::Repair ? 0 : 1;
        if (percent == last[o][database]) return;
        last[o][database] = percent;
        print(o, database, percent);
    });
    std::printf("Manutenção terminada.\n");
    for (const Notice& note : dm.TakeNotices())
        std::printf("%s\n", note.text.c_str());
    printDatabase("Base de dados comum", dm.dbComum());
    printDatabase("Base de dados da firma", dm.dbFirma());
}

// maps holds exactly two values (expected(2,2)): the comma-separated names, then the folder.
// workers 0 means the option was not given.
struct BatchOptions {
    std::string companies, date, execution;
    bool process = false, verbose = false;
    std::string payslips, dmr, ss, transfers;
    std::vector<std::string> maps; // names, then the folder
    std::vector<std::string> summaries;
    int workers = 0;
};

// The first interruption asks the batch to stop between companies; a second one ends the
// program as usual.
std::atomic<bool> batchInterrupted{false};
// The handler only sets the atomic flag and restores the default SIGINT action. Because of that
// restore, a second interruption ends the program.
extern "C" void InterruptBatch(int) {
    batchInterrupted = true;
    std::signal(SIGINT, SIG_DFL);
}

void runBatch(CliContext& ctx, const BatchOptions& o) {
    ProgramIdentity& id = ctx.identity();
    shell::BatchRequest r;
    r.date = ParseCliDate(o.date, "--date");
    if (!o.execution.empty()) r.execution = ParseCliDate(o.execution, "--execution");
    r.process = o.process;
    r.payslips = o.payslips;
    r.dmr = o.dmr;
    r.socialSecurity = o.ss;
    r.transfers = o.transfers;
    r.workers = o.workers;
    // The last value is the folder; the values before it are split on commas and empty pieces are
    // skipped. "a,,b" gives a and b, and "a," gives only a, because the final empty piece is
    // dropped.
    if (!o.maps.empty()) {
        r.maps = o.maps.back();
        for (std::size_t i = 0; i + 1 < o.maps.size(); ++i) {
            const std::string& names = o.maps[i];
            for (std::size_t start = 0; start <= names.size();) {
                const auto comma = names.find(',', start);
                const std::string name =
                    names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!name.empty()) r.mapNames.push_back(name);
                start = comma == std::string::npos ? names.size() + 1 : comma + 1;
            }
        }
        // Reached when the names give nothing, for example ",".
        if (r.mapNames.empty()) throw UserError("Indique os mapas e a pasta (--maps NOMES PASTA).");
    }
    // At least one action per company is required.
    if (!r.process && r.payslips.empty() && r.dmr.empty() && r.socialSecurity.empty() && r.transfers.empty() &&
        r.mapNames.empty())
        throw UserError(
            "Indique o que fazer em cada firma: --process, --payslips, --dmr, --ss, --transfers ou --maps.");
    // Extensions are compared in upper case, so ".pdf" and ".Xlsx" pass. This runs before any
    // company is touched.
    for (const auto& f : o.summaries) {
        const std::string ext = ToUpperAscii(std::filesystem::path(f).extension().string());
        if (ext != ".PDF" && ext != ".XLSX")
            throw UserError("O resumo do lote é gravado em PDF ou XLSX (\"" + f + "\").");
    }

    shell::BatchSetup setup = shell::BatchSetup::From(id);
    r.companies = shell::SelectCompanies(o.companies, shell::InstalledCompanies(setup));
    reports::render::GuiApplicationGuard gui;
    // setup.pdf points to this local object, which must outlive RunBatch.
    reports::render::PdfFiles pdf(setup.systemFolder, setup.reportStyle, setup.margins);
    setup.pdf = &pdf;
    // The whole request is checked before the start line is printed and any company runs.
    shell::CheckBatchRequest(setup, r);

    std::printf("Lote de %zu firma(s), processamento de %s.\n", r.companies.size(), r.date.toDisplay().c_str());
    std::fflush(stdout);
    shell::BatchEvents events;
    if (o.verbose)
        events.step = [](const std::string& code, const std::string& step) {
            std::printf("      %s: %s\n", code.c_str(), step.c_str());
            std::fflush(stdout);
        };
    // The counter is padded to the width of the total: with 120 companies it prints "[  7/120]".
    events.companyDone = [](const shell::CompanyReport& rep, int done, int total) {
        std::printf("[%*d/%d] %s %s - %s (%d processados, %zu ficheiro(s))\n", int(std::to_string(total).size()), done,
                    total, rep.code.c_str(), rep.name.c_str(), shell::OutcomeText(rep.outcome).c_str(), rep.processed,
                    rep.files.size());
        std::fflush(stdout);
    };

    // The handler only sets a flag. The watcher thread polls it every 100 ms and turns it into a
    // stop request on this source's token.
    std::stop_source stop;
    // Cleared before the handler is installed, so an earlier run's interruption is not carried
    // over.
    batchInterrupted = false;
    const auto previous = std::signal(SIGINT, InterruptBatch);
    std::jthread watch([&stop](std::stop_token end) {
        while (!end.stop_requested()) {
            // exchange(false) reports each interruption once.
            if (batchInterrupted.exchange(false)) {
                std::fprintf(stderr, "A interromper o lote: as firmas em curso terminam, as outras ficam por fazer.\n");
                stop.request_stop();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::vector<shell::CompanyReport> reports;
    try {
        reports = shell::RunBatch(setup, r, events, stop.get_token());
    } catch (...) {
        std::signal(SIGINT, previous);
        throw;
    }
    std::signal(SIGINT, previous);
    watch.request_stop();

    std::printf("\n%s", shell::BatchSummaryText(reports).c_str());
    for (const auto& f : o.summaries) {
        shell::SaveBatchSummary(setup, reports, f);
        std::printf("Resumo gravado em %s\n", std::filesystem::absolute(f).string().c_str());
    }
    // Every outcome other than Done counts as failed. The error is thrown only after the summary
    // is printed and saved, so the exit code is non-zero.
    const auto failed = std::count_if(reports.begin(), reports.end(),
                                      [](const auto& rep) { return rep.outcome != shell::CompanyOutcome::Done; });
    if (failed > 0)
        throw UserError(
            fmt::format("{} de {} firma(s) do lote com recusas ou por fazer (veja o resumo).", failed, reports.size()));
}

} // namespace

// Registers batch, init, status and maintenance. The last three bind --home to ctx.homeOption, and
// the option storage is held by shared pointers captured by the callbacks.
void RegisterShellCommands(CLI::App& app, CliContext& ctx) {
    auto b = std::make_shared<BatchOptions>();
    auto* batch = app.add_subcommand("batch", "Processamento em lote: o mês de muitas firmas de uma só vez");
    batch->add_option("--companies", b->companies, "Firmas: all, 001-500 ou 1,4,7-9")->required();
    batch->add_option("--date", b->date, "Data do processamento")->required();
    batch->add_flag("--process", b->process, "Processa o mês de cada firma");
    batch->add_option("--payslips", b->payslips, "Pasta dos recibos em PDF");
    batch->add_option("--dmr", b->dmr, "Pasta das DMR");
    batch->add_option("--ss", b->ss, "Pasta das declarações à Segurança Social");
    batch->add_option("--transfers", b->transfers, "Pasta dos ficheiros SEPA das transferências");
    batch->add_option("--execution", b->execution,
                      "Data de execução das transferências (por omissão, a do processamento)");
    // Exactly two values: the names and then the folder.
    batch->add_option("--maps", b->maps, "Mapas (nomes separados por vírgulas) e a pasta onde os gravar")
        ->expected(2, 2);
    batch->add_option("--summary", b->summaries, "Grava o resumo em PDF ou XLSX (pode repetir)");
    batch->add_option("--workers", b->workers, "Firmas em simultâneo (por omissão, uma por núcleo)")
        ->check(CLI::Range(1, 64));
    batch->add_flag("--verbose", b->verbose, "Mostra cada passo de cada firma");
    batch->callback([&ctx, b] { runBatch(ctx, *b); });

    auto* init = app.add_subcommand("init", "Cria uma instalação: ficheiro de configuração e bases de dados iniciais");
    init->add_option("--home", ctx.homeOption, "Pasta do programa");
    init->callback([&ctx] { runInit(ctx); });

    auto* status =
        app.add_subcommand("status", "Mostra a identificação do programa, as bases de dados e a firma corrente");
    status->add_option("--home", ctx.homeOption, "Pasta do programa");
    status->callback([&ctx] { runStatus(ctx); });

    auto* maintenance = app.add_subcommand(
        "maintenance",
        "Verifica e repara ou comprime os ficheiros abertos (no servidor: verifica as tabelas e faz VACUUM ANALYZE)");
    maintenance->add_option("--home", ctx.homeOption, "Pasta do programa");
    // Held by a shared_ptr so the bound string outlives this function. The callback reads it
    // through the pointer.
    auto operation = std::make_shared<std::string>();
    maintenance->add_option("operation", *operation, "repair, compact ou all")
        ->required()
        ->check(CLI::IsMember({"repair", "compact", "all"}));
    auto company = std::make_shared<std::string>();
    maintenance->add_option("--company", *company, "Firma a verificar (por omissão a última aberta)");
    maintenance->callback([&ctx, operation, company] { runMaintenance(ctx, *operation, *company); });
}

} // namespace tavernix

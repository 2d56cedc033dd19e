// Commands of the installation itself: init, status and file maintenance.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/cli_register.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/Notice.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/Upgrades.h"

namespace tavernix {
namespace {

// Opens the data module as the program does at start: default files first, then both databases.
void openDataModule(ProgramIdentity& id, store::DataModule& dm) {
    const MainSettings main = MainSettings::Load(id.settings());
    Notices problems;
    const bool made = store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder, &problems);
    ShowNotices(problems);
    if (!made)
        throw UserError("Não foi possível criar as bases de dados iniciais em " + (id.UserDataPath()).string() + ".");
    const bool opened = dm.Start(main.CurrentCompanyCode);
    ShowNotices(dm.TakeNotices());
    if (!opened) throw UserError("Não foi possível abrir as bases de dados de " + id.UserDataPath().string() + ".");
}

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
    // with the mark that the sign-in need not ask for a table choice. An installation that
    // already made its choice keeps it.
    Settings& s = id.settings();
    using namespace keys;
    if (!s.keyExists(SecConfig, TabelaIrsAno)) {
        s.writeInt(SecConfig, TabelaIrsZona, s.readInt(SecConfig, TabelaIrsZona, 0));
        s.writeInt(SecConfig, TabelaIrsAno, 0);
        s.writeInt(SecConfig, keys::Irs2023T2, 1);
        s.writeInt(SecConfig, TabelaIrs2023v3, 1);
    }
    if (!s.lastError().empty()) throw UserError("Não foi possível gravar " + s.file().string() + ": " + s.lastError());
    std::printf("Instalação pronta em %s\n", id.ProgramFolder.string().c_str());
    printDatabase("Base de dados comum", dm.dbComum());
    printDatabase("Base de dados da firma", dm.dbFirma());
}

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

void runMaintenance(CliContext& ctx, const std::string& operation, const std::string& company) {
    ProgramIdentity& id = ctx.identity();
    const bool repair = operation == "repair" || operation == "all";
    const bool compact = operation == "compact" || operation == "all";
    auto print = [](int o, int database, int percent) {
        std::printf("%s %s: %d%%\n", o == 0 ? "Verificar e reparar" : "Comprimir",
                    database == 0 ? "Ficheiros Comuns" : "Firma Corrente", percent);
        std::fflush(stdout);
    };
    store::DataModule dm(id);
    if (!company.empty()) {
        // Never the empty company 999 in place of one that is not there.
        const std::string chosen = store::CompanyCodeOf(company);
        std::error_code ec;
        if (!std::filesystem::exists(dm.CompanyDatabasePath(chosen), ec))
            throw UserError("A firma " + chosen + " não existe.");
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
        const std::filesystem::path files[2] = {dm.CommonDatabasePath(), dm.CompanyDatabasePath(code)};
        for (int o = 0; o < 2; ++o) {
            if (!(o == 0 ? repair : compact)) continue;
            for (int i = 0; i < 2; ++i) {
                try {
                    int last = -1;
                    (o == 0 ? store::RepairDatabaseFile : store::CompactDatabaseFile)(files[i], [&](int pct) {
                        if (pct != last) print(o, i, last = pct);
                    });
                    if (const std::string note = store::TakeRepairNote(); !note.empty()) notes += note + "\n";
                } catch (const UserError& e) {
                    errors += (errors.empty() ? "" : "\r\n\r\n") + std::string(e.what());
                }
            }
        }
        if (!errors.empty()) throw UserError(errors);
        std::printf("Manutenção terminada.\n%s", notes.c_str());
        return;
    }
    int last[2][2] = {{-1, -1}, {-1, -1}};
    dm.RunMaintenance(repair, compact, [&](store::MaintenanceOp op, int database, int percent) {
        const int o = op == store::MaintenanceOp::Repair ? 0 : 1;
        if (percent == last[o][database]) return;
        last[o][database] = percent;
        print(o, database, percent);
    });
    std::printf("Manutenção terminada.\n");
    if (!dm.MaintenanceNotes.empty()) std::printf("%s\n", dm.MaintenanceNotes.c_str());
    printDatabase("Base de dados comum", dm.dbComum());
    printDatabase("Base de dados da firma", dm.dbFirma());
}

} // namespace

void RegisterShellCommands(CLI::App& app, CliContext& ctx) {
    auto* init = app.add_subcommand("init", "Cria uma instalação: ficheiro de configuração e bases de dados iniciais");
    init->add_option("--home", ctx.homeOption, "Pasta do programa");
    init->callback([&ctx] { runInit(ctx); });

    auto* status =
        app.add_subcommand("status", "Mostra a identificação do programa, as bases de dados e a firma corrente");
    status->add_option("--home", ctx.homeOption, "Pasta do programa");
    status->callback([&ctx] { runStatus(ctx); });

    auto* maintenance = app.add_subcommand("maintenance", "Verifica e repara ou comprime os ficheiros abertos");
    maintenance->add_option("--home", ctx.homeOption, "Pasta do programa");
    auto operation = std::make_shared<std::string>();
    maintenance->add_option("operation", *operation, "repair, compact ou all")
        ->required()
        ->check(CLI::IsMember({"repair", "compact", "all"}));
    auto company = std::make_shared<std::string>();
    maintenance->add_option("--company", *company, "Firma a verificar (por omissão a última aberta)");
    maintenance->callback([&ctx, operation, company] { runMaintenance(ctx, *operation, *company); });
}

} // namespace tavernix

// The batch of companies on small generated installations: the selection of companies, a
// company's refusal that leaves the others alone, a stop between companies, and (slow) the
// files and rows of a batch against the same commands run company by company.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <regex>

#include "../bench/BenchCompany.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "reports/SalaryTransfer.h"
#include "shell/Batch.h"
#include <SQLiteCpp/Database.h>

#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ReadFile;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

const Date kMonth(2026, 11, 30);

fs::path CompanyFile(const fs::path& home, const std::string& code) {
    return home / "UserZurel" / ("Firma" + code + ".abs");
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string AllRefusals(const shell::CompanyReport& r) {
    std::string out;
    for (const auto& x : r.refusals)
        out += x + "\n";
    return out;
}

// The run lines of a company as stored, in order.
std::string ProcRows(const fs::path& file) {
    store::Database db(file);
    store::engine::Statement q(db.sql(),
                               "SELECT C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF, "
                               "covid, IRSJovemIsento, TabIRS FROM proc ORDER BY rowid");
    std::string out;
    while (q.executeStep()) {
        for (int c = 0; c < q.getColumnCount(); ++c)
            out += q.getColumn(c).getString() + "|";
        out += "\n";
    }
    return out;
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What differs between two writes of the same file at different moments: the PDF's creation
// stamp, the transfer message's creation time and its id (which the payments' ids repeat).
std::string WithoutStamps(std::string bytes) {
    static const std::regex stamps(R"((/CreationDate \([^)]*\))|(<CreDtTm>[^<]*</CreDtTm>))");
    bytes = std::regex_replace(bytes, stamps, "");
    static const std::regex messageId("<MsgId>([^<]*)</MsgId>");
    if (std::smatch m; std::regex_search(bytes, m, messageId)) {
        const std::string id = m[1];
        for (auto at = bytes.find(id); at != std::string::npos; at = bytes.find(id, at))
            bytes.replace(at, id.size(), "ID");
    }
    return bytes;
}

} // namespace

TEST(BatchSelection, CompaniesAsAnOfficeTypesThem) {
    const std::vector<std::string> installed{"001", "002", "003", "010", "120"};
    struct Case {
        const char* typed;
        std::vector<std::string> codes;
    } cases[] = {
        {"all", installed},
        {"001-003", {"001", "002", "003"}},
        {"2-15", {"002", "003", "010"}},      // a range takes what the installation has
        {"1, 120 ,7", {"001", "007", "120"}}, // a code named alone stays, to be refused by name
        {"3,1-2,3", {"001", "002", "003"}},   // once each, in order
        {"100-999", {"120"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::SelectCompanies(c.typed, installed), c.codes) << c.typed;
    for (const char* bad : {"", "3-1", "abc", "0", "1000", "1-x"})
        EXPECT_THROW(shell::SelectCompanies(bad, installed), UserError) << bad;
}

// One company missing its file, one locked by another station, one with nobody active, one
// whose people earn in two places (no DMR can hold both), one not in the installation: each
// is reported with its reason and the others get all their files.
TEST(BatchRefusals, OneCompanyNeverStopsTheOthers) {
    TempDir home;
    bench::MakeInstallation(home, {6, 4, 1, kMonth, false});
    fs::remove(CompanyFile(home, "002"));
    {
        store::Database c3(CompanyFile(home, "003"));
        c3.exec("UPDATE func SET ACTIVO = 'N'");
        store::Database c4(CompanyFile(home, "004"));
        c4.exec("UPDATE func SET ZONA = 2 WHERE CODI = 2");
    }
    // Another station: a connection of its own, without this process's scratch database.
    SQLite::Database other(CompanyFile(home, "005").string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");

    ProgramIdentity id(home);
    shell::BatchSetup setup = shell::BatchSetup::From(id);
    shell::BatchRequest r;
    r.companies = shell::SelectCompanies("1-6,9", shell::InstalledCompanies(setup));
    r.date = kMonth;
    r.process = true;
    r.dmr = home.path() / "dmr";
    r.socialSecurity = home.path() / "ss";
    r.transfers = home.path() / "sepa";
    r.workers = 3;
    std::vector<std::string> doneOrder;
    shell::BatchEvents events;
    events.companyDone = [&](const shell::CompanyReport& rep, int done, int total) {
        EXPECT_EQ(total, 7);
        EXPECT_EQ(done, int(doneOrder.size()) + 1);
        doneOrder.push_back(rep.code);
    };
    const auto reports = shell::RunBatch(setup, r, events);
    other.exec("ROLLBACK");
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(doneOrder.size(), 7u);
    const auto of = [&](const std::string& code) {
        return *std::find_if(reports.begin(), reports.end(), [&](const auto& x) { return x.code == code; });
    };

    for (const char* code : {"001", "006"}) {
        const auto& ok = of(code);
        EXPECT_EQ(ok.outcome, shell::CompanyOutcome::Done) << AllRefusals(ok);
        EXPECT_EQ(ok.processed, 4);
        EXPECT_GT(ok.withheld, 0);
        EXPECT_GE(ok.files.size(), 4u); // DMR, Social Security, one transfer file per bank
        for (const auto& f : ok.files)
            EXPECT_TRUE(fs::exists(f)) << f;
    }
    struct Refused {
        const char* code;
        shell::CompanyOutcome outcome;
        const char* reason;
    } refused[] = {
        {"002", shell::CompanyOutcome::Refused, "não existe"},
        {"003", shell::CompanyOutcome::Refused, "Não há funcionários activos"},
        {"004", shell::CompanyOutcome::WithRefusals, "DMR: a firma tem funcionários de mais de um local"},
        {"005", shell::CompanyOutcome::Refused, "em uso por outro posto"},
        {"009", shell::CompanyOutcome::Refused, "009"},
    };
    for (const auto& x : refused) {
        const auto& rep = of(x.code);
        EXPECT_EQ(rep.outcome, x.outcome) << x.code << "\n" << AllRefusals(rep);
        EXPECT_TRUE(Has(AllRefusals(rep), x.reason)) << x.code << "\n" << AllRefusals(rep);
    }
    // The company refused a DMR still has its run, its Social Security file and transfers.
    EXPECT_EQ(of("004").processed, 4);
    EXPECT_EQ(of("004").files.size(), of("001").files.size() - 1);
    EXPECT_TRUE(ProcRows(CompanyFile(home, "003")).empty());

    const std::string text = shell::BatchSummaryText(reports);
    const std::string attention = text.substr(text.find("Firmas que precisam de atenção"));
    for (const char* code : {"002", "003", "004", "005", "009"})
        EXPECT_TRUE(Has(attention, std::string("\n") + code)) << code << "\n" << text;
    EXPECT_FALSE(Has(attention, "\n001")) << text;

    const fs::path xlsx = home.path() / "resumo.xlsx";
    shell::SaveBatchSummary(setup, reports, xlsx);
    EXPECT_EQ(ReadFile(xlsx).substr(0, 2), "PK");
    EXPECT_THROW(shell::SaveBatchSummary(setup, reports, home.path() / "resumo.txt"), UserError);
}

TEST(BatchCancel, StopsBetweenCompaniesAndSaysWhatWasNotDone) {
    TempDir home;
    bench::MakeInstallation(home, {3, 3, 1, kMonth, false});
    ProgramIdentity id(home);
    const shell::BatchSetup setup = shell::BatchSetup::From(id);
    shell::BatchRequest r;
    r.companies = {"001", "002", "003"};
    r.date = kMonth;
    r.process = true;
    r.workers = 1;
    std::stop_source stop;
    shell::BatchEvents events;
    events.companyDone = [&](const shell::CompanyReport&, int, int) { stop.request_stop(); };
    const auto reports = shell::RunBatch(setup, r, events, stop.get_token());
    EXPECT_EQ(reports[0].outcome, shell::CompanyOutcome::Done) << AllRefusals(reports[0]);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(reports[i].outcome, shell::CompanyOutcome::NotDone);
        EXPECT_TRUE(Has(AllRefusals(reports[i]), "interrompido"));
        EXPECT_TRUE(ProcRows(CompanyFile(home, reports[i].code)).empty()) << reports[i].code;
    }
    EXPECT_FALSE(ProcRows(CompanyFile(home, "001")).empty());
}

// The command line's batch against the single-company commands on a copy of the same
// installation: the same run lines, the same declarations, transfer files, payslips and maps,
// byte for byte but for the moment each was written.
TEST(BatchSlow, SameFilesAndRowsAsEachCompanyAlone) {
    TempDir dir;
    const fs::path batch = dir.path() / "lote", alone = dir.path() / "sozinha";
    bench::MakeInstallation(batch, {5, 6, 2, kMonth, false});
    fs::copy(batch, alone, fs::copy_options::recursive);
    const std::string date = kMonth.toIso();
    // The PDF writer lists its fonts in the order of a hash table seeded per process; with a
    // fixed seed two processes that draw the same pages write the same bytes.
    setenv("QT_HASH_SEED", "0", 1);

    const auto cli = [](const fs::path& home, std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.string()});
        return RunCli(args);
    };
    // A bank takes no execution date in the past: both ways get the same open day.
    const std::string execution = reports::NextBankBusinessDay(Date::today()).toDisplay();
    const auto b = cli(batch, {"batch",
                               "--companies",
                               "all",
                               "--date",
                               date,
                               "--process",
                               "--workers",
                               "4",
                               "--payslips",
                               (batch / "out").string(),
                               "--dmr",
                               (batch / "out").string(),
                               "--ss",
                               (batch / "out").string(),
                               "--transfers",
                               (batch / "out").string(),
                               "--execution",
                               execution,
                               "--maps",
                               "folha-resumido,abonos-faltas",
                               (batch / "out").string(),
                               "--summary",
                               (batch / "resumo.pdf").string(),
                               "--summary",
                               (batch / "resumo.xlsx").string()});
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    EXPECT_TRUE(Has(b.out, "Nenhuma firma precisa de atenção")) << b.out;
    EXPECT_TRUE(Has(b.out, "[5/5]")) << b.out;
    EXPECT_EQ(ReadFile(batch / "resumo.pdf").substr(0, 5), "%PDF-");

    const fs::path out = alone / "out";
    fs::create_directories(out);
    for (int c = 1; c <= 5; ++c) {
        const std::string code = fmt::format("{:03}", c);
        const auto ok = [&](std::vector<std::string> args) {
            const auto r = cli(alone, args);
            ASSERT_EQ(r.exitCode, 0) << code << " " << args[0] << "\n" << r.out << r.err;
        };
        ok({"process", "normal", "--company", code, "--date", date});
        ok({"payslips", "--company", code, "--date", date, "--pdf",
            (out / ("Recibos_" + code + "_20261130.pdf")).string()});
        const int zone = bench::GeneratedZone(c);
        ok({"declare", "dmr", "--company", code, "--year", "2026", "--month", "11", "--out", out.string(), "--region",
            zone == 2   ? "RA"
            : zone == 3 ? "RM"
                        : "C"});
        ok({"declare", "ss", "--company", code, "--from", "2026-11-01", "--to", date, "--out", out.string()});
        for (const char* bank : {"3", "4"})
            ok({"transfers", "--company", code, "--date", date, "--bank", bank, "--execution", execution, "--out",
                (out / reports::SalaryTransferFileName(code, kMonth, std::stoi(bank))).string()});
        for (const char* map : {"folha-resumido", "abonos-faltas"})
            ok({"map", map, "--company", code, "--date", date, "--pdf",
                (out / fmt::format("{}_{}_20261130.pdf", map, code)).string()});
        EXPECT_EQ(ProcRows(CompanyFile(batch, code)), ProcRows(CompanyFile(alone, code))) << code;
    }
    const auto names = FileNames(batch / "out");
    EXPECT_EQ(names, FileNames(out));
    EXPECT_EQ(names.size(), 5u * 7);
    for (const auto& name : names)
        EXPECT_TRUE(WithoutStamps(ReadFile(batch / "out" / name)) == WithoutStamps(ReadFile(out / name))) << name;
}

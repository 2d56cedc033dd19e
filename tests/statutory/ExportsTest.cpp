// End to end: an installation made with the command line, a month processed by the real pay
// calculation, and every declaration written by tavernix-cli from the stored runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "FileChecker.h"
#include "base/CodePage.h"
#include "payroll/Processing.h"
#include "statutory/SocialSecurityFile.h"
#include "statutory/StatutoryExports.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::CommandResult;
using tavernix::test::Joined;
using tavernix::test::ReadFile;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Fixture for the end-to-end export tests. Each test gets a fresh home folder, built through the
// CLI: one company, three employees and an item line. Fields the declarations need are then
// written straight into the two database files. Finally June and October 2023 are processed, so
// every test starts from stored runs for both months.
class StatutoryExports : public ::testing::Test {
protected:
    // Every CLI call in the fixture passes this folder as --home, so the tests never touch another
    // installation.
    TempDir home;
    // Output folder for the declaration under test; several tests check that it stays empty when
    // the CLI refuses to write.
    TempDir out;

    // Prepends "--home <home>" to the arguments, so callers write only the command itself, e.g.
    // {"declare", "ss", ...}.
    CommandResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path().string()});
        return RunCli(args);
    }

    // ASSERT_EQ inside a void helper returns only from the helper: the test is marked failed, but
    // the caller goes on with its next step.
    void Ok(const std::vector<std::string>& args) {
        auto r = Cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    }

    // Company 001's own database; SetUp and the tests edit its esta, func, regi, cate, segu and
    // rend tables.
    fs::path CompanyFile() const { return home.path() / "UserZurel" / "Firma001.abs"; }
    // Database shared by the companies; the firm, prof and irt tables edited below live here.
    fs::path CommonFile() const { return home.path() / "UserZurel" / "DbFirmas.abs"; }

    // Order matters: init before the company, the company before its employees, and the employees
    // before the item that names employee 2. The direct SQL edits come after the CLI steps and
    // before Process, so the runs and every later export see them.
    void SetUp() override {
        Ok({"init"});
        Ok({"company", "add", "--code", "001", "--name", "Taberna do Largo, Lda.", "--nif", "501964843"});
        // Values reused by the assertions: employee 1's NIF 124885446 identifies her records in
        // the annual and DMR files, and her birth date 1985-02-14 appears as 19850214 in the
        // Social Security record.
        Ok({"employee", "add",        "--company",   "001",        "--number", "1",         "--name", "Ana Maria Sousa",
            "--salary", "1500",       "--meal",      "7.5",        "--nif",    "124885446", "--niss", "12345678910",
            "--birth",  "1985-02-14", "--admission", "2015-09-01", "--hours",  "40"});
        Ok({"employee",    "add",         "--company", "001",
            "--number",    "2",           "--name",    "José Conceição Pires",
            "--salary",    "900",         "--nif",     "507842545",
            "--niss",      "11234567892", "--birth",   "1990-01-01",
            "--admission", "2020-01-01",  "--hours",   "40"});
        Ok({"employee",  "add",        "--company",   "001",        "--number",  "3",      "--name",
            "Rui Costa", "--salary",   "1000",        "--nif",      "204716624", "--niss", "13071480279",
            "--birth",   "1970-05-05", "--admission", "2010-03-01", "--hours",   "40"});
        Ok({"item", "add", "--company", "001", "--employee", "2", "--item", "7", "--quantity", "10", "--value",
            "8.50"});
        store::Database company(CompanyFile());
        // F_CODI '1234' reappears in the DMR record that begins "0031234". NCONTRIB '20012345670'
        // follows "R1" in the Social Security header record. SEXO becomes 'F' for employee 1 and
        // 'M' for the other two.
        company.exec(
            "UPDATE esta SET NCONTRIB = '20012345670', F_CODI = '1234', NPES = 3, PRIN = '56101' WHERE CODI = 1;"
            "UPDATE func SET C_IRT = 1, SEXO = CASE CODI WHEN 1 THEN 'F' ELSE 'M' END;"
            "UPDATE regi SET CodigoRU = '1'; UPDATE cate SET CodigoQP = '00210', NivelQual = '4';");
        // What the portals require of the company and the code tables.
        store::Database(CommonFile())
            .exec("UPDATE firm SET NIF_TOC = '124885446', NIF_Rep = '204716624', JURI = '31 - Sociedade por quotas', "
                  "PRIN = '56101';"
                  "UPDATE prof SET CodigoQP = '512001', CodigoProf = 51201; UPDATE irt SET CodIRCT = '99999';");
        // June feeds the monthly files and October feeds the staff tables; both runs must succeed
        // before any test body starts.
        Process(Date(2023, 6, 30));
        Process(Date(2023, 10, 31));
    }

    // Opens both databases and installs stub withholding hooks, so the results do not depend on
    // real tax tables. It then runs normal processing for the given date and requires exactly
    // three employees to be processed. A failed ASSERT here leaves Process early but not the
    // calling test.
    void Process(const Date& date) {
        store::Database common(CommonFile());
        store::Database company(CompanyFile());
        payroll::WithholdingHooks tax;
        tax.summary = [](const std::vector<store::StoredRunLine>&, const store::EmployeePay&, const Date&,
                         const store::ItemTable&) {
            // The summary hook ignores all its inputs and returns one run line of type 'X'.
            store::RunLine x;
            x.tipo = 'X';
            return store::RunLines{x};
        };
        tax.step = [](const payroll::IrsSums& s, store::EmployeePay&) {
            // A flat 10% of base plus subsidies, cut to a whole unit by the long cast: 1500 gives
            // 150, and 1234.5 gives 123.45, which becomes 123.
            const double month = double(long((s.base + s.subsidies) * 10 / 100));
            return payroll::IrsOutcome{10, s.base + s.subsidies, month};
        };
        payroll::NormalRequest req;
        req.date = date;
        // The outcome must report exactly 3 processed employees, one for each employee added in
        // SetUp.
        ASSERT_EQ(payroll::RunNormalProcessing({common, company, "001"}, req, tax).processed, 3);
    }
};

} // namespace

// The June Social Security file is named after the company NIF and the month. The CLI must print
// its path, and the file must pass the layout checker with at least five records.
TEST_F(StatutoryExports, SocialSecurityFromAProcessedMonth) {
    auto r = Cli({"declare", "ss", "--company", "001", "--from", "2023-06-01", "--to", "2023-06-30", "--out",
                  out.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path file = out.path() / "DRI 501964843 06.txt";
    EXPECT_NE(r.out.find(file.string()), std::string::npos) << r.out;
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(Joined(tavernix::test::CheckDriFile(bytes, true)), "");
    const auto recs = tavernix::test::SplitRecords(bytes, nullptr);
    ASSERT_GE(recs.size(), 5u);
    // Names without accents in capitals, as the Social Security portal wants them.
    EXPECT_NE(bytes.find("JOSE CONCEICAO PIRES"), std::string::npos);
    // recs[1] is the employer record: "R1", the employer number set in SetUp, the company NIF, and
    // then the company name in capitals.
    EXPECT_EQ(recs[1].substr(0, 48), "R1200123456700000501964843TABERNA DO LARGO, LDA.");
    // The declared period sits at offset 92, six characters in YYYYMM form.
    EXPECT_EQ(recs[1].substr(92, 6), "202306");
    // Ana: 1500.00 base for 30 days, nature P, June 2023.
    EXPECT_NE(bytes.find("198502142023063000 P0001500000"), std::string::npos) << bytes;
}

// Two refusals are checked here: a period longer than one month, and a file from another year that
// already holds the name. The test also checks that re-declaring the same month goes through
// without --replace.
TEST_F(StatutoryExports, SocialSecurityOneMonthPerFileAndNoOtherPeriodReplacedUnasked) {
    // Several months in one file would declare the earlier ones again under the last.
    auto r = Cli({"declare", "ss", "--company", "001", "--from", "2023-04-01", "--to", "2023-06-30", "--out",
                  out.path().string()});
    // The range runs from April to June, so the command is refused before anything is written.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("A declaração à Segurança Social é mensal: o período de 01-04-2023 a 30-06-2023 abrange "
                         "mais de um mês."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(out.path()));

    // June 2022's file holds the name June 2023 takes (the name has no year).
    const fs::path file = out.path() / "DRI 501964843 06.txt";
    // A hand-built file for June 2022. "R1200123456700000501964843" is 26 characters; adding 66
    // spaces puts "202206" at offset 92, the same place the previous test reads the period. Lines
    // end with CR LF.
    const std::string older = "R0RC4008  01" + std::string(106, ' ') + "\r\nR1200123456700000501964843" +
                              std::string(66, ' ') + "202206" + std::string(20, ' ') + "\r\n";
    tavernix::test::WriteFile(file, older);
    r = Cli({"declare", "ss", "--company", "001", "--from", "2023-06-01", "--to", "2023-06-30", "--out",
             out.path().string()});
    // The refusal names the existing file and its period and points to --replace; the old bytes
    // must stay untouched.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Já existe o ficheiro \"DRI 501964843 06.txt\" na pasta de destino, com a declaração de "
                         "06-2022."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--replace"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(file.string()), std::string::npos) << r.out; // a refusal names no file
    EXPECT_EQ(ReadFile(file), older);
    // With --replace the file is rewritten, and SocialSecurityFilePeriod now reads 202306 from it.
    r = Cli({"declare", "ss", "--company", "001", "--from", "2023-06-01", "--to", "2023-06-30", "--out",
             out.path().string(), "--replace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(statutory::SocialSecurityFilePeriod(file), "202306");
    // The same month again needs no question.
    r = Cli({"declare", "ss", "--company", "001", "--from", "2023-06-01", "--to", "2023-06-30", "--out",
             out.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The header must start "001ASCII05" followed by the --date value 2023-07-10 as 20230710.
TEST_F(StatutoryExports, DmrAndItsTaxpayerNumberCheck) {
    auto r = Cli({"declare", "dmr", "--company", "001", "--year", "2023", "--month", "6", "--date", "2023-07-10",
                  "--out", out.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path file = out.path() / "DMR_001_501964843_2023_06.txt";
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(Joined(tavernix::test::CheckDmrFile(bytes)), "");
    const auto recs = tavernix::test::SplitRecords(bytes, nullptr);
    EXPECT_EQ(recs[0].substr(0, 18), "001ASCII0520230710");
    EXPECT_EQ(recs[2].substr(0, 7), "0031234");
    EXPECT_GE(recs.size(), 8u + 3u);

    // A wrong number: the warning names the employee, the list says what to correct, no file.
    store::Database(CompanyFile()).exec("UPDATE func SET NFiscal = '501964842' WHERE CODI = 2");
    TempDir other;
    // The DMR is run again into a fresh folder, so an empty folder shows that no file was written.
    r = Cli({"declare", "dmr", "--company", "001", "--year", "2023", "--month", "6", "--out", other.path().string()});
    EXPECT_NE(r.exitCode, 0);
    // The ATENÇÃO warning and the FALTA list both name the employee, the second with what to
    // correct.
    EXPECT_NE(r.err.find("ATENÇÃO: Funcionário Nº 2 - José Conceição Pires"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FALTA: Funcionário Nº 2 - José Conceição Pires: o NIF está em falta ou é inválido"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(other.path()));
}

// Each case holds SQL for the common file, SQL for the company file (an empty string means none),
// CLI arguments without --company and --out, and the FALTA text the refusal must contain.
TEST_F(StatutoryExports, MissingCompanyDataIsListedAndNoFileIsWritten) {
    struct Case {
        const char* common;
        const char* company;
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {"",
         "UPDATE esta SET F_CODI = NULL",
         {"declare", "dmr", "--year", "2023", "--month", "6"},
         "FALTA: Firma: o código do serviço de finanças"},
        {"UPDATE firm SET NIF_TOC = '000000000'",
         "",
         {"declare", "dmr", "--year", "2023", "--month", "6"},
         "FALTA: Firma: o NIF do contabilista"},
        {"UPDATE firm SET NIF_Rep = '000000000'",
         "",
         {"declare", "annual", "--year", "2023"},
         "FALTA: Firma: o NIF do representante legal"},
        {"",
         "UPDATE func SET NSEGSOC = '           ' WHERE CODI = 3",
         {"declare", "ss", "--from", "2023-06-01", "--to", "2023-06-30"},
         "FALTA: Funcionário Nº 3 - RUI COSTA: falta o número de identificação"},
        {"UPDATE prof SET CodigoProf = 0",
         "",
         {"declare", "insurance", "--insurer", "1", "--from", "2023-06-01", "--to", "2023-06-30"},
         "FALTA: Funcionário Nº 1 - ANA MARIA SOUSA: a profissão"},
        {"UPDATE firm SET JURI = 'Sociedade por quotas'",
         "",
         {"declare", "qp", "--year", "2023"},
         "FALTA: Firma: a natureza jurídica"},
    };
    // Made once for every case, before the snapshot copies: insurer 1 gets a policy, EntregaDMR is
    // cleared, and the accumulations for 2023 are built.
    store::Database(CompanyFile()).exec("UPDATE segu SET APOL = 'AT 12345', CodSeg = 7 WHERE CODI = 1");
    store::Database(CommonFile()).exec("UPDATE firm SET EntregaDMR = 0");
    Ok({"accum", "recalc", "--company", "001", "--year", "2023"});
    for (const auto& c : cases) {
        // Each case on a fresh copy of the two files.
        const fs::path saved = home.path() / "saved";
        fs::create_directories(saved);
        // The snapshot is taken again each loop, overwriting the previous copies, so it always
        // reflects the shared starting state.
        fs::copy_file(CompanyFile(), saved / "company", fs::copy_options::overwrite_existing);
        fs::copy_file(CommonFile(), saved / "common", fs::copy_options::overwrite_existing);
        // An empty SQL string has '\0' as its first character, so that side is left untouched.
        if (*c.common) store::Database(CommonFile()).exec(c.common);
        if (*c.company) store::Database(CompanyFile()).exec(c.company);
        TempDir folder;
        std::vector<std::string> args = c.args;
        // Inserting at position 2 keeps the command word first, e.g. {"declare", "dmr",
        // "--company", "001", "--year", ...}; every case has at least two arguments.
        args.insert(args.begin() + 2, {"--company", "001"});
        args.insert(args.end(), {"--out", folder.path().string()});
        auto r = Cli(args);
        EXPECT_NE(r.exitCode, 0) << c.problem;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("O ficheiro não foi criado"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(folder.path())) << c.problem;
        // Restoring both files means each case sees only its own single change; a case that left
        // the company broken would otherwise fail the later ones.
        fs::copy_file(saved / "company", CompanyFile(), fs::copy_options::overwrite_existing);
        fs::copy_file(saved / "common", CommonFile(), fs::copy_options::overwrite_existing);
    }
}

// Adds item 5 to employee 1 and reprocesses June. The amount coded A4 in the June DMR must then
// equal exactly the rise in her type "A  " income in the annual file.
TEST_F(StatutoryExports, AChristmasSubsidyIsA4InTheMonthAndPartOfTheYearsIncome) {
    store::Database(CommonFile())
        .exec("UPDATE firm SET EntregaDMR = 0"); // so that the annual file lists dependent work
    // Rebuilds the accumulations, writes and checks the annual file, then reads the 14-digit
    // amount at offset 39 of employee 1's J02 record coded "A  ". It returns -1 when no such
    // record exists.
    auto employeeOneIncome = [&](const fs::path& folder) {
        Ok({"accum", "recalc", "--company", "001", "--year", "2023"});
        Ok({"declare", "annual", "--company", "001", "--year", "2023", "--out", folder.string()});
        const std::string bytes = ReadFile(folder / "DARC_001_2023.asc");
        EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
        for (const auto& rec : tavernix::test::SplitRecords(bytes, nullptr))
            if (rec.rfind("J02", 0) == 0 && rec.substr(10, 9) == "124885446" && rec.substr(53, 3) == "A  ")
                return std::stoll(rec.substr(39, 14));
        return -1LL;
    };
    TempDir before, after, month;
    const long long without = employeeOneIncome(before.path());
    Ok({"item", "add", "--company", "001", "--employee", "1", "--item", "5", "--quantity", "30"});
    // Reprocessing June replaces the month's run; Process again requires all three employees to be
    // processed.
    Process(Date(2023, 6, 30));
    Ok({"declare", "dmr", "--company", "001", "--year", "2023", "--month", "6", "--out", month.path().string()});
    const std::string dmr = ReadFile(month.path() / "DMR_001_501964843_2023_06.txt");
    EXPECT_EQ(Joined(tavernix::test::CheckDmrFile(dmr)), "");
    long long subsidy = -1;
    // The DMR detail records share the annual layout's columns: record type 006, NIF at offset 10,
    // amount at 39 and income code at 53.
    for (const auto& rec : tavernix::test::SplitRecords(dmr, nullptr))
        if (rec.rfind("006", 0) == 0 && rec.substr(10, 9) == "124885446" && rec.substr(53, 3) == "A4 ")
            subsidy = std::stoll(rec.substr(39, 14));
    ASSERT_GT(subsidy, 0) << dmr;
    EXPECT_EQ(employeeOneIncome(after.path()) - without, subsidy);
}

// Checks that recalculating accumulations keeps hand edits, that annual exports refuse types with
// no income code, and that the file changes with EntregaDMR. It also checks that clearing
// accumulations respects the employee and year range.
TEST_F(StatutoryExports, AccumulationsAndAnnualDeclaration) {
    Ok({"accum", "recalc", "--company", "001", "--year", "2023"});
    store::Database company(CompanyFile());
    // Returns the first column of the first row as text, or "(none)" when the query returns no
    // row.
    auto value = [&](const std::string& sql) {
        store::engine::Statement q(company.sql(), sql);
        return q.executeStep() ? q.getColumn(0).getString() : std::string("(none)");
    };
    const std::string first =
        value("SELECT group_concat(C_FUNC || ':' || C_REND || ':' || VSUJ || ':' || VRET, ' ') FROM rend");
    EXPECT_EQ(value("SELECT COUNT(*) FROM rend WHERE ANO = 2023"), "3");
    // Hand edits: a type the runs never produce survives, an overwritten value does not, ALTE stays.
    company.exec("INSERT INTO rend (C_FUNC, ANO, REPO, C_REND, VRET, VSUJ, ALTE) VALUES (1, 2023, 0, 9, 0, 300, 0);"
                 "UPDATE rend SET VRET = 1, ALTE = 3 WHERE C_FUNC = 2 AND C_REND = 1;"
                 "INSERT INTO rend (C_FUNC, ANO, REPO, C_REND, VRET, VSUJ, ALTE) VALUES (2, 2022, 0, 1, 50, 500, 0);");
    // After the recalculation the type-1 values must match the first snapshot, undoing VRET = 1.
    // ALTE keeps 3, and the type-9 row, which the runs never produce, stays.
    Ok({"accum", "recalc", "--company", "001", "--year", "2023"});
    EXPECT_EQ(value("SELECT group_concat(C_FUNC || ':' || C_REND || ':' || VSUJ || ':' || VRET, ' ') FROM rend WHERE "
                    "C_REND = 1 AND ANO = 2023"),
              first);
    EXPECT_EQ(value("SELECT ALTE FROM rend WHERE C_FUNC = 2 AND C_REND = 1 AND ANO = 2023"), "3");
    EXPECT_EQ(value("SELECT COUNT(*) FROM rend WHERE C_REND = 9"), "1");
    // A hand row of type 13: no detail record, but its final-rate withholding and compensation
    // are in the company totals.
    company.exec("INSERT INTO rend (C_FUNC, ANO, REPO, C_REND, VRET, VSUJ, ALTE, TaxasLiber, CompensaIRS) "
                 "VALUES (3, 2023, 0, 13, 0, 0, 0, 100, 30);");

    // Type 9 (exempt income) has no code in the current instructions: refused by name, no file.
    auto r = Cli({"declare", "annual", "--company", "001", "--year", "2023", "--date", "2024-01-15", "--out",
                  out.path().string()});
    // The type-9 row blocks the whole export: no file on disk, and no file name in the output.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("FALTA: Funcionário Nº 1 - Ana Maria Sousa: os acumulados de 2023 do tipo \"S - "
                         "Rendimentos isentos suj. englobamento\" não têm código de rendimento"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out.path() / "DARC_001_2023.asc"));
    EXPECT_EQ(r.out.find("DARC_001_2023.asc"), std::string::npos) << r.out;
    // Type 6 is accepted; its row is reported below as "G  ".
    company.exec("UPDATE rend SET C_REND = 6 WHERE C_REND = 9");

    // An employer that files the monthly declaration declares its dependent work only there.
    r = Cli({"declare", "annual", "--company", "001", "--year", "2023", "--date", "2024-01-15", "--out",
             out.path().string()});
    // With EntregaDMR as company add left it, the file has 10 records and only the type-6 row as a
    // detail record.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto dmrFiler = tavernix::test::SplitRecords(ReadFile(out.path() / "DARC_001_2023.asc"), nullptr);
    ASSERT_EQ(dmrFiler.size(), 9u + 1u);
    EXPECT_EQ(dmrFiler[6].substr(53, 3), "G  ");

    // Once EntregaDMR is 0, dependent work is listed as well, giving 12 records.
    store::Database(CommonFile()).exec("UPDATE firm SET EntregaDMR = 0");
    r = Cli({"declare", "annual", "--company", "001", "--year", "2023", "--date", "2024-01-15", "--out",
             out.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = ReadFile(out.path() / "DARC_001_2023.asc");
    EXPECT_EQ(Joined(tavernix::test::CheckDarcFile(bytes)), "");
    const auto recs = tavernix::test::SplitRecords(bytes, nullptr);
    ASSERT_EQ(recs.size(), 9u + 3u); // employee 2's suppressed row has no record
    // Two 13-digit amounts in hundredths: 0000000010000 is the TaxasLiber value 100 and
    // 0000000003000 the CompensaIRS value 30 from the hand row of type 13.
    EXPECT_EQ(recs[5].substr(120, 26), "00000000100000000000003000");
    EXPECT_EQ(recs[9].substr(120, 7), "0000003");

    // Clearing 2023 for employees 2 to 3 leaves employee 1 and 2022 alone.
    Ok({"accum", "clear", "--company", "001", "--year", "2023", "--from", "2", "--to", "3"});
    EXPECT_EQ(value("SELECT group_concat(k, ' ') FROM (SELECT C_FUNC || '/' || ANO || '/' || C_REND AS k FROM rend "
                    "ORDER BY k)"),
              "1/2023/1 1/2023/6 2/2022/1");
    r = Cli({"accum", "list", "--company", "001", "--employee", "1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("G - Incrementos patrimoniais"), std::string::npos) << r.out;
}

// Employee 1 has no contract type and employee 2 has situation 98. Only the missing situation
// stops the export, and the message names employee 2.
TEST_F(StatutoryExports, StaffTablesOfOctober) {
    // Employee 1 without a contract type, employee 2 with a situation that is not in the table:
    // the report requires a situation, so the company is told whose is missing.
    store::Database(CompanyFile())
        .exec("UPDATE func SET C_CONT = NULL WHERE CODI = 1; UPDATE func SET C_SITU = 98 WHERE CODI = 2");
    auto r = Cli({"declare", "qp", "--company", "001", "--year", "2023", "--out", out.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("FALTA: Funcionário Nº 2 - José Conceição Pires: falta a situação na profissão"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(out.path()));

    store::Database(CompanyFile()).exec("UPDATE func SET C_SITU = 1 WHERE CODI = 2");
    // The text twin only when asked for.
    r = Cli({"declare", "qp", "--company", "001", "--year", "2023", "--out", out.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(out.path() / "QP_001_501964843_2023.xml_txt"));
    EXPECT_EQ(r.out.find("_txt"), std::string::npos) << r.out;
    // A name with a tab an older record holds, a worker of another nationality.
    store::Database(CompanyFile())
        .exec("UPDATE func SET NOME = 'José' || char(9) || 'Conceição Pires', NACI = 'BR' WHERE CODI = 2");
    r = Cli({"declare", "qp", "--company", "001", "--year", "2023", "--out", out.path().string(), "--text"});
    // The name is put back right after the run and before any assertion, so it is restored even
    // when one fails.
    store::Database(CompanyFile()).exec("UPDATE func SET NOME = 'José Conceição Pires' WHERE CODI = 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ATENÇÃO: Funcionário Nº 2 - José Conceição Pires: o nome tem caracteres de controlo"),
              std::string::npos)
        << r.err;
    const fs::path xml = out.path() / "QP_001_501964843_2023.xml";
    const std::string doc = ReadFile(xml);
    const fs::path schema = fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / "Schemas" / "RU-3.2.13" / "relatorio-qp-3.2.13.xsd";
    // Needs xmllint on the PATH: std::system returns nonzero when the command is missing or the
    // schema check fails.
    EXPECT_EQ(
        std::system(("xmllint --noout --schema '" + schema.string() + "' '" + xml.string() + "' 2>/dev/null").c_str()),
        0);
    // The tab is gone from the written name: the element holds the name with a single space.
    EXPECT_NE(doc.find("<nome>José Conceição Pires</nome>"), std::string::npos);
    EXPECT_NE(doc.find("<nacionalidade tbl=\"RU_CODPAIS\">BR</nacionalidade>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("xmlns=\"http://www.gep.msess.gov.pt/sguri/ru\""), std::string::npos);
    EXPECT_NE(r.out.find("não tem destinatário desde 2010"), std::string::npos) << r.out;
    fs::path text = xml;
    text += "_txt";
    const std::string txt = ReadFile(text);
    EXPECT_EQ(Joined(tavernix::test::CheckStaffTablesText(txt)), "");
    // The text twin is in Windows-1252, so the expected name is converted before the search.
    EXPECT_NE(txt.find(Utf8ToCp1252("José Conceição Pires")), std::string::npos);
    // Counts occurrences, moving one character past each match.
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1))
            ++n;
        return n;
    };
    // Employee 1, without a contract type, gets no tipo_contr element, while all three employees
    // get sit_prof; no contract is written as 0.
    EXPECT_EQ(count("<tipo_contr "), 2u) << doc;
    EXPECT_EQ(count("<sit_prof "), 3u) << doc;
    EXPECT_EQ(doc.find(">0</tipo_contr>"), std::string::npos);
}

TEST_F(StatutoryExports, InsuranceFile) {
    store::Database(CompanyFile()).exec("UPDATE segu SET APOL = 'AT 12345', CodSeg = 7 WHERE CODI = 1");
    auto r = Cli({"declare", "insurance", "--company", "001", "--insurer", "1", "--from", "2023-06-01", "--to",
                  "2023-06-30", "--out", out.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The expected name carries CodSeg 7 as 0007, the policy "AT 12345" as AT012345, and 0623 for
    // June 2023.
    const std::string bytes = ReadFile(out.path() / "0007000000000000AT0123450623.eur");
    EXPECT_EQ(Joined(tavernix::test::CheckInsuranceFile(bytes, true)), "") << r.out;
}

// Each case pairs a bad command with a fragment of its error text. The later sections cover
// insurer 0, a missing employer number, a read-only folder, and staff tables written to folders
// that cannot be used.
TEST_F(StatutoryExports, BadInputGivesAClearErrorAndNoFile) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"declare", "ss", "--company", "001", "--from", "2023-06-01", "--to", "2023-06-30", "--out",
          "/nonexistent/folder"},
         "não existe"},
        {{"declare", "dmr", "--company", "001", "--year", "2023", "--month", "13", "--out", "."}, "Mês inválido"},
        {{"declare", "dmr", "--company", "001", "--year", "2023", "--month", "6", "--region", "XX", "--out", "."},
         "Local de obtenção"},
        {{"declare", "ss", "--company", "../x", "--from", "2023-06-01", "--to", "2023-06-30", "--out", "."},
         "Código de firma inválido"},
        {{"declare", "annual", "--company", "002", "--year", "2023", "--out", "."}, "A firma 002 não existe"},
        {{"declare", "ss", "--company", "001", "--from", "2023-06-30", "--to", "2023-06-01", "--out", "."},
         "anterior à data inicial"},
    };
    for (const auto& c : cases) {
        auto r = Cli(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

    // Insurer 0 is the prompt of the list: refused before anything runs, even when some
    // employees have no insurer (whom that value would otherwise select).
    store::Database(CompanyFile()).exec("UPDATE func SET C_SEGU = 0 WHERE CODI = 2");
    auto ins = Cli({"declare", "insurance", "--company", "001", "--insurer", "0", "--from", "2023-06-01", "--to",
                    "2023-06-30", "--out", out.path().string()});
    EXPECT_NE(ins.exitCode, 0);
    EXPECT_NE(ins.err.find("Seleccione o seguro."), std::string::npos) << ins.err << ins.out;
    EXPECT_TRUE(fs::is_empty(out.path()));

    // No employer Social Security number: refused with a message, no file.
    store::Database(CompanyFile()).exec("UPDATE esta SET NCONTRIB = ''");
    auto r = Cli({"declare", "ss", "--company", "001", "--from", "2023-06-01", "--to", "2023-06-30", "--out",
                  out.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(
                  "FALTA: Estabelecimento 0000: o número de identificação da Segurança Social da entidade empregadora"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out.path() / "DRI 501964843 06.txt"));

    // A read-only folder.
    TempDir locked;
    // Owner read and execute only: the folder can be listed but not written to.
    fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec);
    r = Cli({"declare", "annual", "--company", "001", "--year", "2023", "--out", locked.path().string()});
    // Root ignores the permission bits, so these checks run only for other users.
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("ERRO NA EXPORTAÇÃO"), std::string::npos) << r.err;
    }

    // Staff tables: a missing folder and a read-only one are the same failure to create the XML.
    std::vector<fs::path> unusable{out.path() / "gone"};
    if (::geteuid() != 0) unusable.push_back(locked.path());
    // The staff tables are also exported through the library call. The context points at the
    // home's user data and the build's System folder, and each unusable folder must give the same
    // title and message as the CLI.
    statutory::StatutoryContext ctx;
    ctx.userData = home.path() / "UserZurel";
    ctx.systemFolder = fs::path(TAVERNIX_BINARY_DIR) / "System";
    for (const auto& folder : unusable) {
        statutory::StaffTablesOptions o;
        o.company = "001";
        o.year = 2023;
        o.folder = folder;
        const auto outcome = statutory::ExportStaffTables(ctx, o);
        EXPECT_FALSE(outcome.ok) << folder;
        EXPECT_EQ(outcome.title, "OPERAÇÃO ABORTADA") << folder;
        EXPECT_EQ(outcome.message, "Não foi possível criar o ficheiro") << folder;
        r = Cli({"declare", "qp", "--company", "001", "--year", "2023", "--out", folder.string()});
        EXPECT_NE(r.exitCode, 0) << folder;
        EXPECT_NE(r.err.find("Não foi possível criar o ficheiro"), std::string::npos) << r.err;
    }
    // The missing folder must not be created by either path.
    EXPECT_FALSE(fs::exists(out.path() / "gone"));
}

// The CLI run with this home is expected to take its SQL from home/System/SQL. A broken MapaDMR
// script and a missing MapaDecAnualColectiva script must each be named in the error, and no file
// may be written.
TEST_F(StatutoryExports, MissingOrBrokenSqlText) {
    // A program folder of its own with a broken copy of the SQL text.
    const fs::path sql = home.path() / "System" / "SQL";
    fs::create_directories(sql);
    // The build's whole System folder is copied first, so only the two scripts below differ from
    // the working set.
    fs::copy(fs::path(TAVERNIX_BINARY_DIR) / "System", home.path() / "System",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    tavernix::test::WriteFile(sql / "MapaDMR.SQL", "CREATE TABLE MEMORY.CS99 AS SELECT nonsense FROM nowhere;");
    fs::remove(sql / "MapaDecAnualColectiva.SQL");
    auto r =
        Cli({"declare", "dmr", "--company", "001", "--year", "2023", "--month", "6", "--out", out.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("MapaDMR"), std::string::npos) << r.err;
    r = Cli({"declare", "annual", "--company", "001", "--year", "2023", "--out", out.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("MapaDecAnualColectiva"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(out.path()));
}

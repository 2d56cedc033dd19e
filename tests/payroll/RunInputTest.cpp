// Numbers and texts no clerk would type, through the engine's entry points and the command
// line: each is refused with a message naming its field, and nothing is stored.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base/MoneyText.h"
#include "base/UserError.h"
#include "payroll/ManualProcessing.h"
#include "payroll/PayrollFixture.h"
#include "store/PayrollStore.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::PayrollFixture;

namespace {

const Date kRun(2024, 1, 31);
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Processed : PayrollFixture {
    Processed() { RunNormalProcessing(dbs(), NormalRequest{kRun, 1, 9999, 30, 22}, FlatTax()); }
    std::string observation(int employee) {
        return store::LoadObservation(company, employee, kRun).value_or("(nenhuma)");
    }
};

} // namespace

TEST(RunInput, EveryEntryPointRefusesNamingTheFieldAndStoresNothing) {
    Processed f;
    const auto linesBefore = f.Lines();
    const std::string firmBefore = f.Firm();
    const std::string longText(100000, 'a');

    struct Case {
        const char* name;
        std::function<void(Processed&, ManualProcessing&)> enter;
        const char* field;
    };
    const Case cases[] = {
        {"salary days NaN",
         [](Processed& p, ManualProcessing&) {
             RunNormalProcessing(p.dbs(), NormalRequest{kRun, 1, 9999, kNaN, 22}, PayrollFixture::FlatTax());
         },
         "Dias de Vencimento"},
        {"salary days inf",
         [](Processed& p, ManualProcessing&) {
             RunNormalProcessing(p.dbs(), NormalRequest{kRun, 1, 9999, kInf, 22}, PayrollFixture::FlatTax());
         },
         "Dias de Vencimento"},
        {"salary days 32",
         [](Processed& p, ManualProcessing&) {
             RunNormalProcessing(p.dbs(), NormalRequest{kRun, 1, 9999, 32, 22}, PayrollFixture::FlatTax());
         },
         "Dias de Vencimento"},
        {"meal days 1e308",
         [](Processed& p, ManualProcessing&) {
             RunNormalProcessing(p.dbs(), NormalRequest{kRun, 1, 9999, 30, 1e308}, PayrollFixture::FlatTax());
         },
         "Dias de Alimentação"},
        {"meal days -1",
         [](Processed& p, ManualProcessing&) {
             RunNormalProcessing(p.dbs(), NormalRequest{kRun, 1, 9999, 30, -1}, PayrollFixture::FlatTax());
         },
         "Dias de Alimentação"},
        {"special quantity inf",
         [](Processed& p, ManualProcessing&) {
             RunSpecialProcessing(p.dbs(), SpecialRequest{kRun, 1, 9999, 5, kInf}, PayrollFixture::FlatTax());
         },
         "Dias de Vencimento"},
        {"manual quantity NaN", [](Processed&, ManualProcessing& m) { m.insertLine(6, kNaN, 100); }, "Quantidade"},
        {"manual value 1e10", [](Processed&, ManualProcessing& m) { m.insertLine(6, 1, 1e10); }, "Valor Unitário"},
        {"manual total beyond the bound", [](Processed&, ManualProcessing& m) { m.insertLine(6, 9999, 9999); },
         "Valor Total"},
        {"manual change to -inf", [](Processed&, ManualProcessing& m) { m.changeLine(0, 1, 30, -kInf); },
         "Valor Unitário"},
        {"IRS of 21 digits", [](Processed&, ManualProcessing& m) { m.overrideIrs(1e21); }, "Valor de IRS"},
        {"IRS NaN", [](Processed&, ManualProcessing& m) { m.overrideIrs(kNaN); }, "Valor de IRS"},
        {"observation with an escape",
         [](Processed&, ManualProcessing& m) { m.setObservation("\x1b[31mvermelho\x1b[0m"); }, "Observações"},
        {"observation with a NUL", [](Processed&, ManualProcessing& m) { m.setObservation(std::string("a\0b", 3)); },
         "Observações"},
        {"observation of 100,000 characters",
         [&longText](Processed&, ManualProcessing& m) { m.setObservation(longText); }, "Observações"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualProcessing m{f.dbs(), PayrollFixture::FlatTax()};
        m.load(1, kRun);
        try {
            c.enter(f, m);
            m.saveIfChanged();
            ADD_FAILURE() << "accepted";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.field + "\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(f.Lines(), linesBefore);
        EXPECT_EQ(f.Firm(), firmBefore);
        EXPECT_EQ(f.observation(1), "(nenhuma)");
    }

    // What a clerk may write goes through: a note of several lines, the bounds themselves.
    ManualProcessing m{f.dbs(), PayrollFixture::FlatTax()};
    m.load(1, kRun);
    m.setObservation("Adiantamento de 50,00 €\r\n\tdescontado em Fevereiro");
    EXPECT_EQ(f.observation(1), "Adiantamento de 50,00 €\r\n\tdescontado em Fevereiro");
    m.overrideIrs(9999999.99);
    m.saveIfChanged();
    RunNormalProcessing(f.dbs(), NormalRequest{kRun, 1, 9999, 31, 0}, PayrollFixture::FlatTax());
    EXPECT_EQ(f.Firm(), "2024-01-31|31.0|0.0");
}

// A day count an earlier build stored as infinite is refused, not used: it would empty the
// salary lines of every later run.
TEST(RunInput, APoisonedCompanyDayCountIsRefusedUntilCorrected) {
    Processed f;
    f.common.exec("UPDATE firm SET DIA_VENC = 9e999 WHERE CODI = '001'");
    const auto before = f.Lines();
    try {
        RunNormalProcessing(f.dbs(), NormalRequest{Date(2024, 2, 29), 1, 9999}, PayrollFixture::FlatTax());
        ADD_FAILURE() << "ran on an infinite day count";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("\"Dias de Vencimento\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.Lines(), before);
    // Typed for the run, a valid count goes through and becomes the company's again.
    RunNormalProcessing(f.dbs(), NormalRequest{Date(2024, 2, 29), 1, 9999, 30, 20}, PayrollFixture::FlatTax());
    EXPECT_EQ(f.Firm(), "2024-02-29|30.0|20.0");
}

TEST(RunInput, TypedAmountsInAnyNotationStayWithinTenMillion) {
    struct Case {
        const char* typed;
        std::optional<double> read; // nothing: refused
    } cases[] = {
        {"9.999.999,99", 9999999.99},
        {"-9999999.99", -9999999.99},
        {"1.234,56", 1234.56},
        {"10.000.000,00", std::nullopt},
        {"999999999999999999999,99", std::nullopt},
        {"1e308", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
        {"12,5\x1b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        try {
            const double v = ParseFieldAmount(c.typed, "--amount");
            ASSERT_TRUE(c.read) << v;
            EXPECT_DOUBLE_EQ(v, *c.read);
        } catch (const UserError& e) {
            EXPECT_FALSE(c.read) << e.what();
            EXPECT_NE(std::string(e.what()).find("--amount"), std::string::npos) << e.what();
        }
    }
}

TEST(RunInput, TheCommandLineRefusesTheSameWithoutStoringAnything) {
    test::TempDir home;
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path().string()});
        return test::RunCli(args);
    };
    ASSERT_EQ(cli({"demo"}).exitCode, 0);
    ASSERT_EQ(cli({"process", "normal", "--company", "001", "--date", "2026-11-30"}).exitCode, 0);
    auto lines = [&] { return cli({"lines", "--company", "001", "--employee", "1", "--date", "2026-11-30"}).out; };
    const std::string before = lines();
    const std::string status = cli({"status"}).out;

    struct Case {
        std::vector<std::string> args;
        const char* field;
    } cases[] = {
        {{"process", "normal", "--company", "001", "--date", "2026-11-30", "--salary-days", "NaN"},
         "Dias de Vencimento"},
        {{"process", "normal", "--company", "001", "--date", "2026-11-30", "--salary-days", "inf"},
         "Dias de Vencimento"},
        {{"process", "normal", "--company", "001", "--date", "2026-11-30", "--meal-days", "1e308"},
         "Dias de Alimentação"},
        {{"manual", "irs", "--company", "001", "--employee", "1", "--amount", "999999999999999999999,99"},
         "Valor de IRS"},
        {{"manual", "add", "--company", "001", "--employee", "1", "--item", "1", "--quantity", "1", "--value",
          "10.000.000,00"},
         "Valor Unitário"},
        {{"manual", "obs", "--company", "001", "--employee", "1", "--text", "\x1b]0;titulo\x07"}, "Observações"},
        {{"manual", "obs", "--company", "001", "--employee", "1", "--text", std::string(100000, 'x')}, "Observações"},
        {{"process", "special", "--company", "001", "--date", "2026-11-30", "--item", "5", "--quantity", "-inf"},
         "Dias de Vencimento"},
        {{"company", "add", "--code", "002", "--name", "Nova", "--salary-days", "1e308"}, "Dias de Vencimento"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(std::string("\"") + c.field + "\""), std::string::npos) << r.err.substr(0, 300);
    }
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(cli({"status"}).out, status);
    // The company's day counts were not replaced by the refused ones.
    EXPECT_EQ(cli({"process", "normal", "--company", "001", "--date", "2026-11-30"}).exitCode, 0);
    EXPECT_EQ(lines(), before);
}

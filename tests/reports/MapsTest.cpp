// The maps and the salary transfer file on the demonstration company's processed month: every
// map's totals equal the sums of the stored run lines, and the transfer file is one a bank
// takes (valid against the pain.001.001.03 schema) or none at all.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/CheckDigits.h"
#include "base/MoneyText.h"
#include "reports/SalaryTransfer.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ReadFile;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct Demo {
    TempDir home;
    std::string h, from, to;
    Demo() {
        h = home.path().string();
        auto r = RunCli({"--home", h, "demo"});
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        std::smatch m;
        EXPECT_TRUE(std::regex_search(r.out, m, std::regex("processamento de (\\d\\d)-(\\d\\d)-(\\d{4})"))) << r.out;
        from = std::string(m[3]) + "-" + std::string(m[2]) + "-01";
        to = std::string(m[3]) + "-" + std::string(m[2]) + "-" + std::string(m[1]);
    }
    fs::path companyFile() const { return home.path() / "UserZurel" / "Firma001.abs"; }
    // One sum over the stored run lines of the month, to the cent.
    double sum(const std::string& expression, const std::string& where = "1") const {
        store::Database db(companyFile());
        store::engine::Statement q(db.sql(), "SELECT ROUND(COALESCE(SUM(" + expression +
                                                 "), 0), 2) FROM proc p JOIN func f ON f.CODI = p.C_FUNC "
                                                 "WHERE p.DATA BETWEEN ? AND ? AND (" +
                                                 where + ")");
        q.bind(1, from);
        q.bind(2, to);
        q.executeStep();
        return q.getColumn(0).getDouble();
    }
};

Demo& TheDemo() {
    static Demo demo;
    return demo;
}

// The totals the command prints after a map: "FIELD 1.234,56".
std::map<std::string, std::string> PrintedTotals(const std::string& out) {
    std::map<std::string, std::string> totals;
    std::istringstream in(out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, std::regex("([A-Za-z_]+) (-?[0-9.]+,[0-9]{2})"))) totals[m[1]] = m[2];
    return totals;
}

// The CSV export's column summed as written (decimal comma), over the rows whose `where`
// column holds the given text (all rows when none is given).
double CsvColumnSum(const std::string& csv, const std::string& column,
                    const std::pair<std::string, std::string>& where = {}) {
    std::istringstream in(csv);
    std::string header;
    std::getline(in, header);
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ';' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else if (c != '\r')
                cell += c;
        }
        cells.push_back(cell);
        return cells;
    };
    const auto names = split(header);
    const auto it = std::find(names.begin(), names.end(), column);
    EXPECT_NE(it, names.end()) << column << " not in " << header;
    const std::size_t index = std::size_t(it - names.begin());
    const auto filter = std::find(names.begin(), names.end(), where.first);
    long long cents = 0;
    std::string line;
    while (std::getline(in, line)) {
        const auto cells = split(line);
        if (!where.first.empty() && (filter == names.end() || std::size_t(filter - names.begin()) >= cells.size() ||
                                     cells[std::size_t(filter - names.begin())] != where.second))
            continue;
        if (index < cells.size() && !cells[index].empty())
            cents += std::llround(ParseAmount(cells[index]).value_or(0) * 100);
    }
    return double(cents) / 100;
}

} // namespace

TEST(Maps, TotalsOfEveryMonthlyMapEqualTheStoredRunLines) {
    Demo& d = TheDemo();
    const std::string net = "CASE WHEN p.C_TIPO = 'A' THEN p.TOTA WHEN p.C_TIPO IN ('B','C') THEN -p.TOTA ELSE 0 END";
    struct Case {
        std::string map;
        std::vector<std::string> extra;
        std::string field;
        double expected;
    };
    const std::vector<Case> cases{
        {"folha-resumido", {}, "RABONOS", d.sum("CASE WHEN p.C_TIPO = 'A' THEN p.TOTA ELSE 0 END")},
        {"folha-resumido", {}, "RLIQUIDO", d.sum(net)},
        {"folha-resumido", {}, "RPATRONAL", d.sum("p.TOTA", "p.C_TIPO = 'D'")},
        {"folha-descriminado", {}, "RDESCONTO", d.sum("p.TOTA", "p.C_TIPO IN ('B','C')")},
        {"folha-simples", {}, "RLIQUIDO", d.sum(net)},
        // Every line is a double entry: the map's debits and credits are each the whole.
        {"contabilidade", {}, "RDEBITO", d.sum("p.TOTA")},
        {"contabilidade", {}, "RCREDITO", d.sum("p.TOTA")},
        {"contabilidade", {"--summary"}, "RRESDEB", d.sum("p.TOTA")},
        {"contabilidade", {"--summary"}, "RRESCRE", d.sum("p.TOTA")},
        {"transferencias", {"--code", "3", "--date", d.to}, "RLIQUIDO", d.sum(net, "f.C_PAGA = 3")},
        {"acumulados-resumido", {}, "RIRS", d.sum("p.TOTA", "p.C_GRUP IN (31, 35)")},
        {"liquidacao-irs", {}, "RIRS", d.sum("p.TOTA", "p.C_GRUP = 31")},
        {"abonos-faltas-totais", {}, "RABONO", d.sum("p.TOTA", "p.C_TIPO = 'A' AND p.C_GRUP < 20")},
        {"seguro", {"--code", "2"}, "RVALREM", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map + " " + c.field);
        TempDir out;
        std::vector<std::string> args{"--home", d.h,    "map",  c.map, "--company", "001",
                                      "--from", d.from, "--to", d.to,  "--csv",     (out.path() / "m.csv").string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const double csv = CsvColumnSum(ReadFile(out.path() / "m.csv"), c.field);
        EXPECT_EQ(PrintedTotals(r.out)[c.field], FormatAmount(csv, 2));
        if (c.expected >= 0) {
            EXPECT_EQ(FormatAmount(csv, 2), FormatAmount(c.expected, 2));
            EXPECT_GT(c.expected, 0);
        }
    }
}

TEST(Maps, TheAccountingSummaryPostsManagersAndStaffToTheirOwnAccounts) {
    // The demonstration's first employee is in a managers' category: her earnings are credited
    // to the managers' wages payable account (2311), her deductions debited to it, and so for
    // everyone else on the staff's (2312); each account keeps what its people are owed net.
    Demo& d = TheDemo();
    const std::string manager = "f.C_CATE IN (SELECT CODI FROM cate WHERE GERE = 'S')";
    const std::string staff = "NOT " + manager;
    ASSERT_GT(d.sum("p.TOTA", manager), 0);
    ASSERT_GT(d.sum("p.TOTA", staff), 0);
    TempDir out;
    auto r = RunCli({"--home", d.h, "map", "contabilidade", "--company", "001", "--from", d.from, "--to", d.to,
                     "--summary", "--csv", (out.path() / "m.csv").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string csv = ReadFile(out.path() / "m.csv");
    struct Case {
        std::string account, column, where;
    };
    const std::vector<Case> cases{
        {"2311", "RRESCRE", manager + " AND p.C_TIPO = 'A'"},
        {"2311", "RRESDEB", manager + " AND p.C_TIPO IN ('B','C')"},
        {"2312", "RRESCRE", staff + " AND p.C_TIPO = 'A'"},
        {"2312", "RRESDEB", staff + " AND p.C_TIPO IN ('B','C')"},
        {"6311", "RRESDEB", manager + " AND p.C_TIPO = 'A' AND p.C_GRUP <> 7"},
        {"6321", "RRESDEB", staff + " AND p.C_TIPO = 'A' AND p.C_GRUP <> 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account + " " + c.column);
        EXPECT_EQ(FormatAmount(CsvColumnSum(csv, c.column, {"RCONTADEB", c.account}), 2),
                  FormatAmount(d.sum("p.TOTA", c.where), 2));
    }
    // Every posting line is one double entry, and the summary regroups the same amounts.
    EXPECT_EQ(FormatAmount(CsvColumnSum(csv, "RDEBITO"), 2), FormatAmount(CsvColumnSum(csv, "RCREDITO"), 2));
    EXPECT_EQ(FormatAmount(CsvColumnSum(csv, "RRESDEB"), 2), FormatAmount(CsvColumnSum(csv, "RRESCRE"), 2));
    EXPECT_EQ(FormatAmount(CsvColumnSum(csv, "RRESDEB"), 2), FormatAmount(CsvColumnSum(csv, "RDEBITO"), 2));
}

TEST(Maps, TheAccountingMapCountsItsPostingLinesNotItsSummary) {
    Demo& d = TheDemo();
    TempDir out;
    auto r = RunCli({"--home", d.h, "map", "contabilidade", "--company", "001", "--from", d.from, "--to", d.to,
                     "--summary", "--csv", (out.path() / "m.csv").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::istringstream csv(ReadFile(out.path() / "m.csv"));
    std::string line;
    std::getline(csv, line);
    int postings = 0, summary = 0;
    while (std::getline(csv, line))
        (line.rfind("1;", 0) == 0 || line.rfind("\"1\";", 0) == 0 ? summary : postings)++;
    ASSERT_GT(summary, 0);
    r = RunCli({"--home", d.h, "map", "contabilidade", "--company", "001", "--from", d.from, "--to", d.to, "--summary",
                "--pdf", (out.path() / "m.pdf").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string cmd =
        "pdftotext -layout '" + (out.path() / "m.pdf").string() + "' '" + (out.path() / "m.txt").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = ReadFile(out.path() / "m.txt");
    EXPECT_NE(text.find(fmt::format("TOTAL ({} linhas)", postings)), std::string::npos) << text;
}

TEST(Maps, TheThreeMainMapsPrintTheirTotalsOnTheLastPage) {
    Demo& d = TheDemo();
    const std::string net = FormatAmount(
        d.sum("CASE WHEN p.C_TIPO = 'A' THEN p.TOTA WHEN p.C_TIPO IN ('B','C') THEN -p.TOTA ELSE 0 END"), 2);
    const std::string debit = FormatAmount(d.sum("p.TOTA"), 2);
    const std::string bank =
        FormatAmount(d.sum("CASE WHEN p.C_TIPO = 'A' THEN p.TOTA WHEN p.C_TIPO IN ('B','C') THEN -p.TOTA ELSE 0 END",
                           "f.C_PAGA = 3"),
                     2);
    struct Case {
        std::vector<std::string> args;
        std::string total;
        std::string heading;
    };
    const std::vector<Case> cases{
        {{"folha-resumido"}, net, "FOLHA DE VENCIMENTOS"},
        {{"folha-descriminado"},
         FormatAmount(d.sum("CASE WHEN p.C_TIPO = 'A' THEN p.TOTA ELSE 0 END"), 2),
         "FOLHA DE VENCIMENTOS"},
        {{"contabilidade"}, debit, "MAPA PARA A CONTABILIDADE"},
        {{"transferencias", "--code", "3", "--date", d.to}, bank, "TRANSFERÊNCIAS BANCÁRIAS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        TempDir out;
        std::vector<std::string> args{"--home",    d.h,   "map",    c.args.front(),
                                      "--company", "001", "--from", d.from,
                                      "--to",      d.to,  "--pdf",  (out.path() / "m.pdf").string()};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        auto r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string cmd =
            "pdftotext -layout '" + (out.path() / "m.pdf").string() + "' '" + (out.path() / "m.txt").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string text = ReadFile(out.path() / "m.txt");
        EXPECT_NE(text.find(c.heading), std::string::npos);
        EXPECT_NE(text.find("TOTAL"), std::string::npos);
        EXPECT_NE(text.find(c.total), std::string::npos) << c.total << "\n" << text;
        EXPECT_NE(text.find("Página 1 de"), std::string::npos);
    }
}

TEST(Maps, AnUnknownMapOrAMissingOutputIsRefusedWithAMessage) {
    Demo& d = TheDemo();
    auto r = RunCli({"--home", d.h, "map", "nada", "--company", "001", "--csv", "/tmp/x.csv"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Mapa desconhecido"), std::string::npos) << r.err;
    r = RunCli({"--home", d.h, "map", "folha-simples", "--company", "001"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--pdf"), std::string::npos) << r.err;
}

// The transfer file of the demo's last run for bank 3, executed the first day the bank can.
test::CommandResult Transfers(Demo& d, const fs::path& xml) {
    return RunCli({"--home", d.h, "transfers", "--company", "001", "--date", d.to, "--bank", "3", "--execution",
                   reports::NextBankBusinessDay(Date::today()).toDisplay(), "--out", xml.string()});
}

TEST(SalaryTransfer, TheFileIsValidAgainstTheSchemaAndItsControlSumIsTheMapTotal) {
    Demo& d = TheDemo();
    TempDir out;
    const fs::path xml = out.path() / "sepa.xml";
    auto r = Transfers(d, xml);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string cmd =
        "xmllint --noout --schema '" +
        (fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / "Schemas" / "SEPA" / "pain.001.001.03.xsd").string() + "' '" +
        xml.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(xml);
    const std::string text = ReadFile(xml);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("<CtrlSum>([0-9.]+)</CtrlSum>")));
    const double net = d.sum("CASE WHEN p.C_TIPO = 'A' THEN p.TOTA WHEN p.C_TIPO IN ('B','C') THEN -p.TOTA ELSE 0 END",
                             "f.C_PAGA = 3");
    EXPECT_EQ(std::string(m[1]), fmt::format("{:.2f}", net));
    EXPECT_NE(text.find("<Cd>SALA</Cd>"), std::string::npos);
    // Every employee paid by that bank is in the file.
    store::Database db(d.companyFile());
    store::engine::Statement q(db.sql(),
                               "SELECT COUNT(DISTINCT p.C_FUNC) FROM proc p JOIN func f ON f.CODI = p.C_FUNC WHERE "
                               "p.DATA = ? AND f.C_PAGA = 3");
    q.bind(1, d.to);
    q.executeStep();
    EXPECT_NE(text.find("<NbOfTxs>" + std::to_string(q.getColumn(0).getInt()) + "</NbOfTxs>"), std::string::npos);
}

TEST(SalaryTransfer, AnEmployeeWithABadIbanIsNamedAndNothingIsWritten) {
    Demo& d = TheDemo();
    std::string name, iban;
    {
        store::Database db(d.companyFile());
        store::engine::Statement q(db.sql(), "SELECT NOME, IBAN FROM func WHERE C_PAGA = 3 ORDER BY CODI LIMIT 1");
        ASSERT_TRUE(q.executeStep());
        name = q.getColumn(0).getString();
        iban = q.getColumn(1).getString();
        ASSERT_TRUE(IsValidIban(iban));
        std::string bad = iban;
        bad.back() = bad.back() == '0' ? '1' : '0';
        store::engine::Statement u(db.sql(), "UPDATE func SET IBAN = ? WHERE IBAN = ?");
        u.bind(1, bad);
        u.bind(2, iban);
        u.exec();
    }
    TempDir out;
    const fs::path xml = out.path() / "sepa.xml";
    auto r = Transfers(d, xml);
    {
        store::Database db(d.companyFile());
        store::engine::Statement u(db.sql(), "UPDATE func SET IBAN = ? WHERE NOME = ?");
        u.bind(1, iban);
        u.bind(2, name);
        u.exec();
    }
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("não é válido"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(xml));
}

TEST(SalaryTransfer, AnEmployeeWithNothingToReceiveIsNamedAndNoPathIsPrinted) {
    // The query once dropped such an employee and the file went out one salary short.
    Demo& d = TheDemo();
    int employee = 0;
    std::string name;
    {
        store::Database db(d.companyFile());
        store::engine::Statement q(db.sql(),
                                   "SELECT f.CODI, f.NOME FROM func f WHERE f.C_PAGA = 3 AND EXISTS (SELECT 1 FROM "
                                   "proc p WHERE p.C_FUNC = f.CODI AND p.DATA = ?) ORDER BY f.CODI LIMIT 1");
        q.bind(1, d.to);
        ASSERT_TRUE(q.executeStep());
        employee = q.getColumn(0).getInt();
        name = q.getColumn(1).getString();
        store::engine::Statement u(db.sql(),
                                   "INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, "
                                   "TOTA, VSUJ) VALUES (?, ?, 0, 0, 'C', 9999, 1, 1000000, 1000000, 0)");
        u.bind(1, employee);
        u.bind(2, d.to);
        u.exec();
    }
    TempDir out;
    const fs::path xml = out.path() / "sepa.xml";
    auto r = Transfers(d, xml);
    {
        store::Database db(d.companyFile());
        store::engine::Statement u(db.sql(), "DELETE FROM proc WHERE C_ABON = 9999 AND C_FUNC = ?");
        u.bind(1, employee);
        u.exec();
    }
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(fmt::format("Funcionário Nº {} - {}: o valor a transferir (", employee, name)),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("não é positivo"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(xml.string()), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(xml));
}

TEST(SalaryTransfer, TwoFilesInTheSameSecondHaveTheirOwnIdentifiers) {
    Demo& d = TheDemo();
    TempDir out;
    std::set<std::string> ids;
    for (const char* name : {"a.xml", "b.xml"}) {
        auto r = Transfers(d, out.path() / name);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string text = ReadFile(out.path() / name);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("<MsgId>([^<]+)</MsgId>")));
        EXPECT_TRUE(ids.insert(m[1]).second) << m[1];
        static const std::regex endToEnd("<EndToEndId>([^<]+)</EndToEndId>");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), endToEnd); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(ids.insert((*it)[1]).second) << (*it)[1];
    }
    // Both files are recorded in the company's data under their own numbers.
    store::Database db(d.companyFile());
    store::engine::Statement q(db.sql(), "SELECT COUNT(DISTINCT MSGID) = COUNT(*), COUNT(*) FROM sepa");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 1);
    EXPECT_GE(q.getColumn(1).getInt(), 2);
}

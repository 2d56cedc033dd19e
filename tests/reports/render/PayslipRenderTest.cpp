#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <QImage>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

#include "reports/MapData.h"
#include "reports/MapExport.h"
#include "reports/Maps.h"
#include "reports/PayslipData.h"
#include "reports/PayslipFixture.h"
#include "reports/ReportFramework.h"
#include "reports/render/ReportRenderer.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

std::string Tool(const std::string& command, const fs::path& pdf, const TempDir& dir) {
    const fs::path out = dir.path() / "tool.txt";
    const std::string line = command + " '" + pdf.string() + "' " +
                             (command.starts_with("pdftotext") ? "'" + out.string() + "'" : "> '" + out.string() + "'");
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return ReadFile(out);
}

int PageCount(const fs::path& pdf, const TempDir& dir) {
    std::smatch m;
    const std::string info = Tool("pdfinfo", pdf, dir);
    if (!std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
    return std::stoi(m[1]);
}

std::string PageSize(const fs::path& pdf, const TempDir& dir) {
    std::smatch m;
    const std::string info = Tool("pdfinfo", pdf, dir);
    return std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+ x [0-9.]+))")) ? m[1].str() : "";
}

fs::path SystemDir() {
    return fs::path(TAVERNIX_BINARY_DIR) / "System";
}

// Qt's warnings while it lives: a document laid out on one thread and handled on another
// says so only there ("QBasicTimer::stop: Failed. Possibly trying to stop from a different
// thread"), often from a helper thread, and otherwise goes on working.
class ThreadWarnings {
public:
    ThreadWarnings() {
        std::lock_guard guard(Lock());
        Seen().clear();
        main_ = QThread::currentThread();
        previous_ = qInstallMessageHandler(&Record);
    }
    ~ThreadWarnings() { qInstallMessageHandler(previous_); }
    std::vector<std::string> seen() const {
        std::lock_guard guard(Lock());
        return Seen();
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        const bool helper = QThread::currentThread() != main_;
        if (!helper && !text.contains(QStringLiteral("thread"), Qt::CaseInsensitive) &&
            !text.contains(QStringLiteral("QBasicTimer")))
            return;
        std::lock_guard guard(Lock()); // helpers call this too
        Seen().push_back((helper ? "[helper] " : "") + text.toStdString());
    }
    static inline QThread* main_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(PayslipPdf, ProcessedMonthPrintsOneNumberedPayslipPerCopyWithTheRightAmounts) {
    TempDir home;
    CreatePayslipFixture(home, SystemDir());
    const fs::path pdf = home.path() / "recibos.pdf";
    const auto r = RunCli({"--home", home.path().string(), "payslips", "--company", "001", "--date", "30-06-2023",
                           "--pdf", pdf.string(), "--png", (home.path() / "png").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Próximo recibo: 23060003"), std::string::npos) << r.out;
    // Two employees with pay, two copies each; Carlos nets zero and gets none.
    EXPECT_EQ(PageCount(pdf, home), 4);
    const std::string text = Tool("pdftotext -layout", pdf, home);
    EXPECT_EQ(Count(text, "Manuel Ferreira Costa"), 2);
    EXPECT_EQ(Count(text, "Beatriz Almeida Rocha"), 2);
    EXPECT_EQ(Count(text, "Carlos Nunes"), 0);
    // Printed by name: Beatriz first, though Manuel (employee 1) took the first number.
    EXPECT_LT(text.find("Beatriz Almeida Rocha"), text.find("Manuel Ferreira Costa"));
    EXPECT_LT(text.find("23060002"), text.find("23060001"));
    for (const char* needed :
         {"Padaria Estrela do Norte, Lda.", "509876543", "20001234567", "123456789", "11223344556", "Padeiro de 1.ª",
          "Junho de 2023", "30-06-2023", "Subsídio de Alimentação", "1.200,00", "132,22", "138,23", "IRS (taxa 11,5 %)",
          "12,02", "1.051,53", "Seguradora Atlântica, S.A.", "AT-2023/00457", "Transferência bancária",
          "Inclui 4 horas de trabalho suplementar.", "729,80", "Original", "Duplicado",
          // Year to date of Manuel: January and June.
          "2.574,00", "1.981,53"})
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
    // The special run of 15 June is another run: its 410,00 never reaches the month-end payslip.
    EXPECT_EQ(text.find("410,00"), std::string::npos);
    // The employer's charge is not on the payslip.
    EXPECT_EQ(text.find("285,48"), std::string::npos);

    QImage png(QString::fromStdString((home.path() / "png" / "Recibos_1_A4.png").string()));
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.height(), png.width());
}

TEST(PayslipPdf, FormatPaperCopiesAndRangeFollowTheOptions) {
    TempDir home;
    CreatePayslipFixture(home, SystemDir());
    struct Case {
        std::vector<std::string> extra;
        int pages;
        const char* size;
    } cases[] = {
        {{"--format", "2", "--paper", "A5", "--copies", "3"}, 6, "420 x 595"},
        {{"--format", "3", "--copies", "1", "--from", "2", "--to", "2", "--first", "77"}, 1, "595 x 842"},
    };
    for (const auto& c : cases) {
        const fs::path pdf = home.path() / "r.pdf";
        std::vector<std::string> args{"--home", home.path().string(), "payslips", "--company", "1",
                                      "--date", "2023-06-30",         "--pdf",    pdf.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(PageCount(pdf, home), c.pages);
        EXPECT_NE(PageSize(pdf, home).find(c.size), std::string::npos) << PageSize(pdf, home);
    }
    const std::string text = Tool("pdftotext -layout", home.path() / "r.pdf", home);
    EXPECT_NE(text.find("77"), std::string::npos);
    EXPECT_NE(text.find("Beatriz Almeida Rocha"), std::string::npos);
    EXPECT_EQ(text.find("Manuel"), std::string::npos);
}

TEST(PayslipPdf, BadRequestsGiveAClearMessageAndWriteNothing) {
    TempDir home;
    CreatePayslipFixture(home, SystemDir());
    const fs::path pdf = home.path() / "nada.pdf";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--company", "002", "--date", "2023-06-30"}, "A firma 002 não existe"},
        {{"--company", "abc", "--date", "2023-06-30"}, "Código de firma inválido"},
        {{"--company", "001", "--date", "2023-05-31"}, "Não há recibos a imprimir"},
        {{"--company", "001", "--date", "2023-06-30", "--copies", "0"}, "O número de vias"},
        {{"--company", "001", "--date", "2023-06-30", "--paper", "A3"}, "O papel deve ser A4 ou A5"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--home", home.path().string(), "payslips", "--pdf", pdf.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunCli(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(pdf));
    }
    // A program folder whose System lacks the templates: nothing is printed.
    fs::create_directories(home.path() / "System" / "SQL");
    fs::copy_file(fs::path(TAVERNIX_BINARY_DIR) / "System" / "SQL" / "Recibos.SQL",
                  home.path() / "System" / "SQL" / "Recibos.SQL");
    const auto r = RunCli({"--home", home.path().string(), "payslips", "--company", "001", "--date", "2023-06-30",
                           "--pdf", pdf.string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Recibos_1_A4.FR3"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(pdf));
}

TEST(PayslipRender, LinesBeyondOneSheetContinueAndMissingTemplatePrintsNothing) {
    TempDir home;
    CreatePayslipFixture(home, SystemDir());
    {
        store::Database db(home.path() / "UserZurel" / "Firma001.abs");
        for (int i = 0; i < 15; ++i)
            db.exec("INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF, "
                    "covid) VALUES (2, '2023-06-30', 0, 2, 'A', 2, 1, 1, 1, 0, '2023-06-01', 1)");
    }
    store::Database common(home.path() / "UserZurel" / "DbFirmas.abs");
    store::Database company(home.path() / "UserZurel" / "Firma001.abs");
    reports::PayslipRequest request;
    request.companyCode = "001";
    request.processingDate = Date(2023, 6, 30);
    request.fromEmployee = request.toEmployee = 2;
    request.copies = 2;
    const fs::path system = fs::path(TAVERNIX_BINARY_DIR) / "System";
    const auto batch = reports::LoadPayslipBatch(company, common, system, request, {});
    ASSERT_EQ(batch.sheets.size(), 2u); // 15 item lines + 1
    const auto report = reports::render::RenderPayslips(batch, system, 0, {10, 10, 10, 10});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->pageCount(), 4);
    const fs::path pdf = home.path() / "long.pdf";
    ASSERT_TRUE(report->writePdf(pdf));
    const std::string text = Tool("pdftotext -layout", pdf, home);
    EXPECT_EQ(Count(text, "Continua na folha seguinte."), 2);
    EXPECT_EQ(Count(text, "Folha 2/2"), 2);
    EXPECT_EQ(Count(text, "Líquido a receber"), 2);
    EXPECT_NE(text.find("744,80"), std::string::npos); // 820 + 15 - 90,20

    reports::ReleaseMapData(company);
    EXPECT_FALSE(company.tableExists("CS99", "MEMORY"));

    auto missing = batch;
    missing.templateName = "NaoExiste.FR3";
    EXPECT_EQ(reports::render::RenderPayslips(missing, system, 0, {10, 10, 10, 10}), nullptr);
}

TEST(PayslipRender, ExportsOfTheRenderedPayslips) {
    TempDir home;
    CreatePayslipFixture(home, SystemDir());
    store::Database common(home.path() / "UserZurel" / "DbFirmas.abs");
    store::Database company(home.path() / "UserZurel" / "Firma001.abs");
    reports::PayslipRequest request;
    request.companyCode = "001";
    request.processingDate = Date(2023, 6, 30);
    request.copies = 1;
    request.format = 1;
    const auto batch = reports::LoadPayslipBatch(company, common, SystemDir(), request, {});
    const auto report = reports::render::RenderPayslips(batch, SystemDir(), 4, {5, 5, 5, 5});
    ASSERT_TRUE(report);
    ASSERT_EQ(report->pageCount(), 2);

    const std::string html = report->html();
    EXPECT_NE(html.find("Beatriz Almeida Rocha"), std::string::npos);
    EXPECT_NE(html.find("1.051,53"), std::string::npos);

    const fs::path odt = home.path() / "recibos.odt";
    auto doc = report->combinedDocument();
    QTextDocumentWriter writer(QString::fromStdString(odt.string()), "odf");
    ASSERT_TRUE(writer.write(doc.get()));
    EXPECT_EQ(ReadFile(odt).substr(0, 2), "PK");

    const fs::path xlsx = home.path() / "recibos.xlsx";
    reports::ExportXlsx(reports::MemRecibosDataset(batch.memRecibos), xlsx);
    EXPECT_EQ(ReadFile(xlsx).substr(0, 2), "PK");
    const fs::path csv = home.path() / "recibos.csv";
    reports::ExportCsv(reports::MemRecibosDataset(batch.memRecibos), csv);
    const std::string rows = ReadFile(csv);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 31); // header + 2 payslips x 15 rows
    EXPECT_NE(rows.find("1;Manuel Ferreira Costa;1;1;1;30-06-2023;11,5;132,22;138,23"), std::string::npos)
        << rows.substr(0, 400);

    // Margins are applied to the page: a wider left margin moves the ink to the right.
    auto firstInkColumn = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); y += 2)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) return x;
        return -1;
    };
    const auto wide = reports::render::RenderPayslips(batch, SystemDir(), 4, {5, 20, 5, 5});
    const int narrowX = firstInkColumn(report->pageImage(0, 72));
    const int wideX = firstInkColumn(wide->pageImage(0, 72));
    EXPECT_NEAR(wideX - narrowX, 15 / 25.4 * 72, 3);
}

TEST(MapRender, ALongMapRunsOverPagesWithTheStyleSheet) {
    reports::PreparedMap map;
    map.templateName = "Lista.FR3";
    map.templateText = "<h1>{{Var.FirmaNome}}</h1><table>{{#frxMapas}}<tr><td>{{NOME}}</td></tr>{{/frxMapas}}</table>";
    map.styleSheet = "td { font-size: 14pt; }";
    reports::Dataset rows;
    rows.columns = {"NOME"};
    for (int i = 0; i < 120; ++i)
        rows.rows.push_back({std::string("Funcionário ") + std::to_string(i)});
    const auto data = reports::MapData(rows, {}, {}, {{"FirmaNome", "Padaria Estrela", true}});
    reports::render::PageSetup setup;
    const auto report = reports::render::RenderMap(map, data, setup);
    EXPECT_GE(report->pageCount(), 3);
    TempDir dir;
    ASSERT_TRUE(report->writePdf(dir.path() / "lista.pdf"));
    const std::string text = Tool("pdftotext", dir.path() / "lista.pdf", dir);
    EXPECT_NE(text.find("Padaria Estrela"), std::string::npos);
    EXPECT_NE(text.find("Funcionário 119"), std::string::npos);
}

TEST(MapRender, TheCommandLinesPdfIsThePreviewsPageForPage) {
    // Pages are laid out on several threads and written as they come: the file must hold
    // them in order, a page that runs over onto a second sheet included, as the preview has them.
    // Neither way leaves Qt complaining about a thread, until the preview is gone.
    const ThreadWarnings warnings;
    reports::PreparedMap map;
    map.templateName = "Paginas.FR3";
    map.templateText =
        "<p>Página {{Pagina}} de {{Paginas}}</p><table>{{#Linhas}}<tr><td>{{N}}</td></tr>{{/Linhas}}</table>";
    map.styleSheet = "td { font-size: 11pt; }";
    std::vector<kainjow::mustache::data> pages;
    for (int p = 1; p <= 40; ++p) {
        kainjow::mustache::data page{kainjow::mustache::data::type::object};
        page.set("Pagina", std::to_string(p));
        page.set("Paginas", "40");
        kainjow::mustache::data lines{kainjow::mustache::data::type::list};
        for (int i = 0; i < (p == 17 ? 90 : 5); ++i) {
            kainjow::mustache::data line{kainjow::mustache::data::type::object};
            line.set("N", "linha " + std::to_string(p) + "." + std::to_string(i));
            lines.push_back(line);
        }
        page.set("Linhas", lines);
        pages.push_back(page);
    }
    reports::render::PageSetup setup;
    TempDir dir;
    const int written = reports::render::WriteMapPdf(map, pages, setup, dir.path() / "cli.pdf");
    auto preview = reports::render::RenderMapPages(map, pages, setup);
    ASSERT_TRUE(preview->writePdf(dir.path() / "preview.pdf"));
    EXPECT_EQ(written, preview->pageCount());
    EXPECT_GT(written, 40);
    EXPECT_EQ(PageCount(dir.path() / "cli.pdf", dir), written);
    const std::string text = Tool("pdftotext -layout", dir.path() / "cli.pdf", dir);
    EXPECT_EQ(text, Tool("pdftotext -layout", dir.path() / "preview.pdf", dir));
    EXPECT_LT(text.find("Página 16 de 40"), text.find("linha 17.89"));
    EXPECT_LT(text.find("linha 17.89"), text.find("Página 18 de 40"));
    preview->pageImage(written - 1, 36); // as the preview window draws a page
    preview.reset();
    EXPECT_EQ(warnings.seen(), std::vector<std::string>{});

    map.templateText = "{{#Linhas}}<p>{{N}}</p>";
    EXPECT_THROW(reports::render::WriteMapPdf(map, pages, setup, dir.path() / "bad.pdf"), std::exception);
    EXPECT_FALSE(fs::exists(dir.path() / "bad.pdf"));
}

TEST(PayslipPdf, DemoMonthPrintsEveryPayslipWithTheNetOfItsRunLines) {
    TempDir home;
    const auto demo = RunCli({"--home", home.path().string(), "demo"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    const auto runs = RunCli({"--home", home.path().string(), "runs", "list", "--company", "001"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(runs.out, m, std::regex(R"((\d\d-\d\d-\d{4})\s+\(actual\))"))) << runs.out;
    const std::string date = m[1];
    const auto lines =
        RunCli({"--home", home.path().string(), "lines", "--company", "001", "--employee", "1", "--date", date});
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    std::smatch name, net;
    ASSERT_TRUE(std::regex_search(lines.out, name, std::regex(R"(Funcionário 1 - ([^\n]+))")));
    ASSERT_TRUE(std::regex_search(lines.out, net, std::regex(R"(A Receber :\s+([0-9.,]+))")));

    const fs::path pdf = home.path() / "demo.pdf";
    const auto r = RunCli({"--home", home.path().string(), "payslips", "--company", "001", "--date", date, "--pdf",
                           pdf.string(), "--copies", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch count;
    ASSERT_TRUE(std::regex_search(r.out, count, std::regex(R"((\d+) recibo)")));
    EXPECT_GT(std::stoi(count[1]), 1);
    EXPECT_EQ(PageCount(pdf, home), 2 * std::stoi(count[1]));
    const std::string text = Tool("pdftotext -layout", pdf, home);
    EXPECT_EQ(Count(text, name[1].str()), 2);
    EXPECT_NE(text.find(net[1].str() + " €"), std::string::npos) << net[1];
    EXPECT_NE(text.find("Pastelaria Estrela do Mar"), std::string::npos);
}

TEST(MapRender, PagesMadeAsTheLayoutReachesThemWriteTheSameFileAsPagesMadeFirst) {
    // Enough employees for several threads to ask for pages out of turn, and a group (an
    // employee's lines) that runs from one page onto the next.
    TempDir home;
    CreatePayslipFixture(home, SystemDir(), 120);
    store::Database common(home.path() / "UserZurel" / "DbFirmas.abs");
    store::Database company(home.path() / "UserZurel" / "Firma001.abs");
    company.exec("UPDATE func SET C_REGI = 1, C_CRSS = 1, C_CUST = 1 WHERE C_REGI IS NULL;");
    const reports::MapDefinition& def = *reports::FindMap("folha-descriminado");
    reports::MapSelection sel;
    sel.companyCode = "001";
    sel.from = Date(2023, 6, 1);
    sel.to = Date(2023, 6, 30);
    const auto result = reports::RunMap(company, common, SystemDir(), def, sel, {});
    reports::ReleaseMapData(company);
    reports::PreparedMap map;
    reports::MapDeveloperOptions plain;
    ASSERT_EQ(reports::PrepareMap(SystemDir(), def.templateName, false, 0, result.variables, map, plain),
              reports::PrepareOutcome::Ready);
    const reports::render::PageSetup setup;
    const auto pages = reports::MapPages(def, result, map.templateText);
    ASSERT_GT(pages.size(), 8u);
    const int first = reports::render::WriteMapPdf(map, pages, setup, home.path() / "todas.pdf");
    reports::MapPager pager(def, result, map.templateText);
    const int streamed = reports::render::WriteMapPdf(map, pager, setup, home.path() / "aos-poucos.pdf");
    EXPECT_EQ(streamed, first);
    EXPECT_TRUE(pager.done());
    // The files differ only in the moment they were made.
    static const std::regex stamp(R"(/CreationDate \([^)]*\))");
    EXPECT_TRUE(std::regex_replace(ReadFile(home.path() / "aos-poucos.pdf"), stamp, "") ==
                std::regex_replace(ReadFile(home.path() / "todas.pdf"), stamp, ""));
}

// The payroll sheet ("Descriminado") and the accounting map of one month for 9,999 employees
// to PDF, each timed whole (SQL text, lookups, paging, layout, PDF), against a baseline in
// the same run: the same number of pages of text drawn directly on the PDF writer.
//
//   bench_maps [employees]      (TAVERNIX_BENCH_KEEP=1 keeps the PDFs)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <QPainter>
#include <QPdfWriter>

#include "../tests/reports/PayslipFixture.h"
#include "reports/Maps.h"
#include "reports/render/ReportRenderer.h"
#include "store/Database.h"

using namespace tavernix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of every thread of the process: on a machine shared with other work the
// wall-clock figures vary with the load, this one much less.
static double CpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

static double Baseline(const fs::path& file, int pages) {
    const auto t0 = Clock::now();
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(7.5);
    p.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page) writer.newPage();
        for (int line = 0; line < 50; ++line)
            p.drawText(200, 300 + line * 180,
                       QString("%1  %2 Vencimento base   30,00   40,00   1.200,00   0,00   0,00").arg(page).arg(line));
    }
    return Seconds(t0);
}

int main(int argc, char** argv) {
    const int employees = argc > 1 ? std::atoi(argv[1]) : 9999;
    reports::render::GuiApplicationGuard gui;
    const fs::path system = TAVERNIX_BUILD_SYSTEM_DIR;
    const fs::path home = fs::temp_directory_path() / ("tavernix-bench-maps-" + std::to_string(::getpid()));
    fs::remove_all(home);
    // The fixture's three employees and its numbering leave room for 9,996 more under 10,000.
    test::CreatePayslipFixture(home, system, employees - 3);
    store::Database common(home / "UserZurel" / "DbFirmas.abs");
    store::Database company(home / "UserZurel" / "Firma001.abs");
    // Every employee of a regime and a cost centre, as the employee window requires.
    company.exec("UPDATE func SET C_REGI = 1, C_CRSS = 1, C_CUST = 1 WHERE C_REGI IS NULL;");

    int failures = 0;
    for (const char* name : {"folha-descriminado", "contabilidade"}) {
        const reports::MapDefinition& def = *reports::FindMap(name);
        reports::MapSelection sel;
        sel.companyCode = "001";
        sel.from = Date(2023, 6, 1);
        sel.to = Date(2023, 6, 30);
        const fs::path pdf = home / (std::string(name) + ".pdf");
        // As the command line makes it: rows, pages, then layout and PDF writing together.
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        const auto result = reports::RunMap(company, common, system, def, sel, {});
        const double query = Seconds(t0);
        reports::PreparedMap map;
        reports::MapDeveloperOptions plain;
        reports::PrepareMap(system, def.templateName, false, 0, result.variables, map, plain);
        const auto t1 = Clock::now();
        const auto pages = reports::MapPages(def, result, map.templateText);
        const double paging = Seconds(t1);
        const double c1 = CpuSeconds();
        reports::render::PageSetup setup;
        const auto t2 = Clock::now();
        int pageCount = 0;
        bool ok = true;
        try {
            pageCount = reports::render::WriteMapPdf(map, pages, setup, pdf);
        } catch (const std::exception& e) {
            std::printf("  %s\n", e.what());
            ok = false;
        }
        const double writing = Seconds(t2);
        const double c2 = CpuSeconds();
        const double total = Seconds(t0);
        std::printf("  command line: SQL %.2f s, paging %.2f s, layout and PDF %.2f s; processor time: SQL+paging "
                    "%.2f s, layout and PDF %.2f s\n",
                    query, paging, writing, c1 - c0, c2 - c1);

        // As the window makes it: every page laid out for the preview, then the PDF from it.
        const auto t3 = Clock::now();
        const double c3 = CpuSeconds();
        const auto report = reports::render::RenderMapPages(map, pages, setup);
        const double layout = Seconds(t3);
        const double c4 = CpuSeconds();
        const auto t4 = Clock::now();
        ok = report->writePdf(home / (std::string(name) + "-preview.pdf")) && ok;
        const double previewPdf = Seconds(t4);
        std::printf("  preview: layout %.2f s, then PDF %.2f s; processor time %.2f s and %.2f s\n", layout, previewPdf,
                    c4 - c3, CpuSeconds() - c4);
        ok = ok && report->pageCount() == pageCount;

        const double base = Baseline(home / "baseline.pdf", pageCount);
        std::printf("%-20s %6zu rows %5d pages  %.2f s  baseline %.2f s  ratio %.1f  %s\n", name,
                    result.rows.rows.size(), pageCount, total, base, base > 0 ? total / base : 0.0,
                    ok && total <= 10.0 ? "OK (<= 10 s)" : "OVER 10 s");
        if (!ok || total > 10.0) ++failures;
    }
    // Kept on request, to compare the command line's PDF with the preview's page by page.
    if (std::getenv("TAVERNIX_BENCH_KEEP"))
        std::printf("files kept in %s\n", home.string().c_str());
    else
        fs::remove_all(home);
    return failures;
}

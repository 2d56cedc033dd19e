// The payroll sheet ("Descriminado") and the accounting map of one month for 9,999 employees
// to PDF, each timed whole (SQL text, lookups, paging, layout, PDF), against a baseline in
// the same run: the same number of pages of text drawn directly on the PDF writer. Prints
// the ratio of each to its baseline and the peak memory of the command line's path, then
// of the preview's (every page laid out in memory).
//
//   bench_maps [employees]      (TAVERNIX_BENCH_KEEP=1 keeps the PDFs)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>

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

static double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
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
    const char* const names[] = {"folha-descriminado", "contabilidade"};
    struct Figures {
        std::size_t rows = 0;
        int pages = 0;
        double total = 0;
        bool ok = true;
    };
    Figures figures[2];
    reports::render::PageSetup setup;
    // As the command line makes it: rows, then pages made as the layout reaches them, laid
    // out and written to the PDF together. Both maps first, so that the peak memory read
    // after them is the command line's alone.
    // The month's rows of a map and its template, as the command line and the window read them.
    const auto runMap = [&](const reports::MapDefinition& def, reports::PreparedMap& map) {
        reports::MapSelection sel;
        sel.companyCode = "001";
        sel.from = Date(2023, 6, 1);
        sel.to = Date(2023, 6, 30);
        auto result = reports::RunMap(company, common, system, def, sel, {});
        reports::ReleaseMapData(company);
        reports::MapDeveloperOptions plain;
        reports::PrepareMap(system, def.templateName, false, 0, result.variables, map, plain);
        return result;
    };
    for (int m = 0; m < 2; ++m) {
        const char* name = names[m];
        const reports::MapDefinition& def = *reports::FindMap(name);
        const fs::path pdf = home / (std::string(name) + ".pdf");
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        reports::PreparedMap map;
        const auto result = runMap(def, map);
        const double query = Seconds(t0);
        const double c1 = CpuSeconds();
        const auto t2 = Clock::now();
        Figures& f = figures[m];
        f.rows = result.rows.rows.size();
        try {
            reports::MapPager pager(def, result, map.templateText);
            f.pages = reports::render::WriteMapPdf(map, pager, setup, pdf);
        } catch (const std::exception& e) {
            std::printf("  %s\n", e.what());
            f.ok = false;
        }
        const double writing = Seconds(t2);
        f.total = Seconds(t0);
        std::printf("%s, command line: SQL and template %.2f s, paging, layout and PDF %.2f s; processor time: "
                    "SQL %.2f s, "
                    "the rest %.2f s\n",
                    name, query, writing, c1 - c0, CpuSeconds() - c1);
    }
    std::printf("peak RSS, both maps by the command line: %.1f MB (target < 200 MB)\n", PeakRssMb());

    for (int m = 0; m < 2; ++m) {
        const char* name = names[m];
        const reports::MapDefinition& def = *reports::FindMap(name);
        reports::PreparedMap map;
        const auto result = runMap(def, map);
        // As the window makes it: every page laid out for the preview, then the PDF from it.
        const auto t3 = Clock::now();
        const double c3 = CpuSeconds();
        const auto report =
            reports::render::RenderMapPages(map, reports::MapPages(def, result, map.templateText), setup);
        const double layout = Seconds(t3);
        const double c4 = CpuSeconds();
        const auto t4 = Clock::now();
        Figures& f = figures[m];
        f.ok = report->writePdf(home / (std::string(name) + "-preview.pdf")) && f.ok;
        const double previewPdf = Seconds(t4);
        std::printf("%s, preview: layout %.2f s, then PDF %.2f s; processor time %.2f s and %.2f s\n", name, layout,
                    previewPdf, c4 - c3, CpuSeconds() - c4);
        f.ok = f.ok && report->pageCount() == f.pages;
    }
    std::printf("peak RSS, with the previews: %.1f MB\n", PeakRssMb());

    // The floor, measured after the maps in the same run: the same number of pages of text
    // drawn directly.
    for (int m = 0; m < 2; ++m) {
        const Figures& f = figures[m];
        const double base = Baseline(home / "baseline.pdf", f.pages);
        const double ratio = base > 0 ? f.total / base : 0.0;
        std::printf("%-20s %6zu rows %5d pages  %.2f s  baseline %.2f s  ratio %.2f (target <= 3)  %s\n", names[m],
                    f.rows, f.pages, f.total, base, ratio, f.ok && f.total <= 10.0 ? "OK (<= 10 s)" : "OVER 10 s");
        if (!f.ok || f.total > 10.0) ++failures;
    }
    // Kept on request, to compare the command line's PDF with the preview's page by page.
    if (std::getenv("TAVERNIX_BENCH_KEEP"))
        std::printf("files kept in %s\n", home.string().c_str());
    else
        fs::remove_all(home);
    return failures;
}

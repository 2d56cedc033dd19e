// Payslips of 1,000 employees x 2 copies to PDF, timed whole (selection, folding, layout,
// PDF), against a baseline in the same run: the same number of pages with a payslip's worth
// of text drawn directly with QPainter on the PDF writer (the floor any layout adds to).
// The run is repeated with a progress bar drawn (on /dev/null, as on a terminal) to show
// what reporting progress costs. The peak resident memory is read after the streamed runs,
// before the whole report is laid out in memory as the preview does.
//
//   bench_payslips [employees] [copies]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

#include <QPainter>
#include <QPdfWriter>

#include "../tests/reports/PayslipFixture.h"
#include "reports/PayslipData.h"
#include "reports/render/ReportRenderer.h"
#include "shell/TerminalProgress.h"
#include "store/Database.h"

using namespace tavernix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int main(int argc, char** argv) {
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int copies = argc > 2 ? std::atoi(argv[2]) : 2;
    reports::render::GuiApplicationGuard gui;
    const fs::path system = TAVERNIX_BUILD_SYSTEM_DIR;
    const fs::path home = fs::temp_directory_path() / ("tavernix-bench-" + std::to_string(::getpid()));
    fs::remove_all(home);
    test::CreatePayslipFixture(home, system, employees);

    // Baseline: the text of one payslip drawn directly, one page per copy. A page drawn first
    // and thrown away, so that loading the fonts is not counted in the floor.
    const auto drawDirectly = [&](const fs::path& file, int pages) {
        QPdfWriter writer(QString::fromStdString(file.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        QFont font("DejaVu Sans");
        font.setPointSizeF(8.5);
        p.setFont(font);
        for (int page = 0; page < pages; ++page) {
            if (page) writer.newPage();
            for (int line = 0; line < 45; ++line)
                p.drawText(200, 300 + line * 200,
                           QString("%1  Linha %2 do recibo  Vencimento  30  1.200,00  1.200,00").arg(page).arg(line));
        }
    };
    drawDirectly(home / "aquecimento.pdf", 1);
    const auto t0 = Clock::now();
    drawDirectly(home / "baseline.pdf", (employees + 3) * copies);
    const double baseline = Seconds(t0);

    const auto load = [&] {
        store::Database common(home / "UserZurel" / "DbFirmas.abs");
        store::Database company(home / "UserZurel" / "Firma001.abs");
        reports::PayslipRequest request;
        request.companyCode = "001";
        request.processingDate = Date(2023, 6, 30);
        request.copies = copies;
        request.firstNumber = 23060001;
        return reports::LoadPayslipBatch(company, common, system, request, {});
    };
    const auto run = [&](Progress& progress, int& pages) {
        const auto t1 = Clock::now();
        const auto batch = load();
        const double loaded = Seconds(t1);
        pages =
            reports::render::WritePayslipsPdf(batch, system, 0, {10, 10, 10, 10}, home / "recibos.pdf", {}, progress);
        std::printf("selection+folding %.2f s, layout and PDF %.2f s\n", loaded, Seconds(t1) - loaded);
        return Seconds(t1);
    };
    int pages = 0;
    const double payslips = run(NoProgress(), pages);
    std::printf("payslips: %d employees x %d copies = %d pages in %.2f s (%.2f ms/page), PDF %.1f MB\n", employees + 3,
                copies, pages, payslips, 1000 * payslips / pages, double(fs::file_size(home / "recibos.pdf")) / 1e6);
    std::printf(
        "baseline (direct QPainter text, same page count): %.2f s; ratio payslips/baseline %.2f (target <= 1.5)\n",
        baseline, payslips / baseline);
    std::FILE* sink = std::fopen("/dev/null", "w");
    TerminalProgress bar(sink, true);
    bar.delay = std::chrono::milliseconds(0);
    const double withBar = run(bar, pages);
    std::fclose(sink);
    std::printf("with a progress bar: %.2f s; ratio with/without progress %.3f\n", withBar, withBar / payslips);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak RSS, PDF streamed: %.1f MB (target < 200 MB)\n", u.ru_maxrss / 1024.0);
    {
        const auto t1 = Clock::now();
        const auto report = reports::render::RenderPayslips(load(), system, 0, {10, 10, 10, 10});
        report->writePdf(home / "recibos-inteiro.pdf");
        getrusage(RUSAGE_SELF, &u);
        std::printf("whole report in memory (the preview's path): %.2f s, peak RSS %.1f MB\n", Seconds(t1),
                    u.ru_maxrss / 1024.0);
    }
    // Kept on request, to compare the PDFs of two builds.
    if (std::getenv("TAVERNIX_BENCH_KEEP"))
        std::printf("files kept in %s\n", home.string().c_str());
    else
        fs::remove_all(home);
    return 0;
}

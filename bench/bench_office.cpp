// An accounting office's month: N companies x M employees (500 x 20 by default) made by the
// installation generator, then processed, payslips to PDF, DMR and Social Security for all,
// as one batch on every core and as the same batch one company at a time, stage by stage and
// all stages together, in one run because these machines are noisy. Prints each time, the
// ratio of one company at a time to the batch, the machine's load and the peak memory.
//
//   bench_office [companies] [employees] [workers]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchCompany.h"
#include "base/Identity.h"
#include "reports/render/PdfFiles.h"
#include "reports/render/ReportRenderer.h"
#include "shell/Batch.h"

namespace fs = std::filesystem;
using namespace tavernix;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Stage {
    const char* name;
    bool process, payslips, dmr, ss;
};

} // namespace

int main(int argc, char** argv) {
    const int companies = argc > 1 ? std::atoi(argv[1]) : 500;
    const int employees = argc > 2 ? std::atoi(argv[2]) : 20;
    const int workers = argc > 3 ? std::atoi(argv[3]) : 8;
    const Date month(2026, 11, 30);
    const fs::path dir = fs::temp_directory_path() / ("tavernix-office-" + std::to_string(::getpid()));
    const fs::path together = dir / "lote", apart = dir / "uma-a-uma";
    fs::create_directories(dir);
    reports::render::GuiApplicationGuard gui;

    std::printf("load average before: %s (8 cores)\n", LoadAverage().c_str());
    auto t0 = Clock::now();
    bench::MakeInstallation(together, {companies, employees, 1, month, false});
    std::printf("generated %d companies x %d employees in %.1f s\n", companies, employees, Since(t0));
    fs::copy(together, apart, fs::copy_options::recursive);

    const auto batch = [&](const fs::path& home, const Stage& stage, int threads) {
        ProgramIdentity id(home);
        shell::BatchSetup setup = shell::BatchSetup::From(id);
        reports::render::PdfFiles pdf(setup.systemFolder, setup.reportStyle, setup.margins);
        setup.pdf = &pdf;
        shell::BatchRequest r;
        r.companies = shell::InstalledCompanies(setup);
        r.date = month;
        r.workers = threads;
        r.process = stage.process;
        if (stage.payslips) r.payslips = home / "out" / "recibos";
        if (stage.dmr) r.dmr = home / "out" / "dmr";
        if (stage.ss) r.socialSecurity = home / "out" / "ss";
        const auto t = Clock::now();
        const auto reports = shell::RunBatch(setup, r);
        const double seconds = Since(t);
        int bad = 0;
        for (const auto& rep : reports)
            if (rep.outcome != shell::CompanyOutcome::Done) {
                if (++bad <= 3)
                    std::fprintf(stderr, "%s: %s\n", rep.code.c_str(),
                                 rep.refusals.empty() ? "?" : rep.refusals.front().c_str());
            }
        if (bad) std::fprintf(stderr, "%s: %d companies not done\n", stage.name, bad);
        return seconds;
    };

    const Stage stages[] = {{"process", true, false, false, false},
                            {"payslips PDF", false, true, false, false},
                            {"DMR", false, false, true, false},
                            {"Social Security", false, false, false, true}};
    const Stage all{"all four", true, true, true, true};
    // The first batch also makes every company's run; the later ones replace it.
    double parallelSum = 0, serialSum = 0;
    std::printf("%-18s %12s %16s %8s\n", "stage", "batch (s)", "one by one (s)", "ratio");
    for (const auto& stage : stages) {
        const double p = batch(together, stage, workers);
        const double s = batch(apart, stage, 1);
        parallelSum += p;
        serialSum += s;
        std::printf("%-18s %12.2f %16.2f %8.2f\n", stage.name, p, s, s / p);
    }
    std::printf("%-18s %12.2f %16.2f %8.2f\n", "sum of stages", parallelSum, serialSum, serialSum / parallelSum);
    const double p = batch(together, all, workers);
    const double s = batch(apart, all, 1);
    std::printf("%-18s %12.2f %16.2f %8.2f   (target: batch <= 60 s)\n", all.name, p, s, s / p);
    std::printf("workers: %d; load average after: %s\n", workers, LoadAverage().c_str());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak RSS: %.1f MB\n", u.ru_maxrss / 1024.0);
    fs::remove_all(dir);
    return 0;
}

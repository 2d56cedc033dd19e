// Normal processing of a company with 9,999 active employees, six automatic items each,
// against a plain bulk insert of the same `proc` rows into the same kind of file, measured
// in the same run because these machines are noisy. Prints the times, their ratio and the
// peak resident memory (getrusage).
//
//   bench_processing [employees] [repetitions]

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchCompany.h"
#include "base/MainSettings.h"
#include "payroll/Processing.h"
#include "payroll/RunWithholding.h"
#include "payroll/tax/Withholding.h"
#include "store/Database.h"

namespace fs = std::filesystem;
using namespace tavernix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void CopyTemplate(const fs::path& system, const char* name, const fs::path& to) {
    fs::copy_file(system / "Data" / name, to, fs::copy_options::overwrite_existing);
}

struct ProcRow {
    int f, rend, grup, abon, covid;
    std::string data, tipo, mref;
    double quan, valo, tota, vsuj;
};

std::vector<ProcRow> ReadProc(store::Database& db) {
    std::vector<ProcRow> rows;
    store::engine::Statement q(
        db.sql(), "SELECT C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF, covid FROM proc");
    while (q.executeStep())
        rows.push_back({q.getColumn(0).getInt(), q.getColumn(2).getInt(), q.getColumn(3).getInt(),
                        q.getColumn(5).getInt(), q.getColumn(11).getInt(), q.getColumn(1).getString(),
                        q.getColumn(4).getString(), q.getColumn(10).getString(), q.getColumn(6).getDouble(),
                        q.getColumn(7).getDouble(), q.getColumn(8).getDouble(), q.getColumn(9).getDouble()});
    return rows;
}

double BulkInsert(const fs::path& system, const fs::path& file, const std::vector<ProcRow>& rows) {
    CopyTemplate(system, "Std_Firma000.abs", file);
    store::Database db(file);
    const auto t0 = Clock::now();
    {
        store::engine::Transaction tx(db.sql());
        store::engine::Statement ins(
            db.sql(), "INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, "
                      "MREF, covid) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const auto& r : rows) {
            ins.reset();
            ins.bind(1, r.f);
            ins.bind(2, r.data);
            ins.bind(3, r.rend);
            ins.bind(4, r.grup);
            ins.bind(5, r.tipo);
            ins.bind(6, r.abon);
            ins.bind(7, r.quan);
            ins.bind(8, r.valo);
            ins.bind(9, r.tota);
            ins.bind(10, r.vsuj);
            ins.bind(11, r.mref);
            ins.bind(12, r.covid);
            ins.exec();
        }
        tx.commit();
    }
    return Seconds(t0, Clock::now());
}

} // namespace

int main(int argc, char** argv) {
    const int employees = argc > 1 ? std::atoi(argv[1]) : 9999;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path system = TAVERNIX_BUILD_SYSTEM_DIR;
    const fs::path dir = fs::temp_directory_path() / ("tavernix-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    CopyTemplate(system, "Std_DbFirmas.abs", dir / "DbFirmas.abs");
    CopyTemplate(system, "Std_Firma000.abs", dir / "Firma001.abs");
    store::Database common(dir / "DbFirmas.abs");
    store::Database company(dir / "Firma001.abs");
    bench::AddCompanyRow(common, "001", "Bench");
    bench::FillCompany(company, employees);
    // Employees of all three zones, so the dated lookup meets every 2026 table.
    company.exec("UPDATE func SET ZONA = 1 + CODI % 3");

    MainSettings settings; // by the processing date, as a new installation
    const payroll::Withholding withholding = payroll::Withholding::Load(common, settings);
    const auto hooks = payroll::MakeWithholdingHooks(withholding);

    std::vector<double> runs, bulks;
    std::size_t rows = 0;
    for (int i = 0; i < repetitions; ++i) {
        // Each repetition replaces the run of the same date, as a user repeating it would.
        const auto t0 = Clock::now();
        const auto r = payroll::RunNormalProcessing(payroll::Databases{common, company, "001"},
                                                    payroll::NormalRequest{Date(2026, 11, 30), 1, 9999, 30, 22}, hooks);
        runs.push_back(Seconds(t0, Clock::now()));
        if (r.processed != employees) {
            std::fprintf(stderr, "processed %d of %d\n", r.processed, employees);
            return 1;
        }
        const auto procRows = ReadProc(company);
        rows = procRows.size();
        bulks.push_back(BulkInsert(system, dir / ("Bulk" + std::to_string(i) + ".abs"), procRows));
    }
    const double run = *std::min_element(runs.begin(), runs.end());
    const double bulk = *std::min_element(bulks.begin(), bulks.end());
    std::printf("employees processed      : %d (6 automatic items each)\n", employees);
    std::printf("proc rows written        : %zu\n", rows);
    for (int i = 0; i < repetitions; ++i)
        std::printf("repetition %d             : processing %.3f s, bulk insert %.3f s\n", i + 1, runs[std::size_t(i)],
                    bulks[std::size_t(i)]);
    std::printf("best processing          : %.3f s (target <= 3 s)\n", run);
    std::printf("best bulk insert         : %.3f s\n", bulk);
    std::printf("ratio processing / bulk  : %.2f (target <= 3)\n", run / bulk);
    std::printf("peak RSS                 : %.1f MB (target < 200 MB)\n", PeakRssKb() / 1024.0);
    fs::remove_all(dir);
    return 0;
}

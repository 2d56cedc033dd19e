// A global backup of an installation with many companies: the time to write the archive
// against the time to read it back and check every database in it, in the same run, with
// the sizes of the data and of the archive.
//
// One company of `employees` employees gets a year of monthly runs through the real
// processing; its file is then copied to every company of the installation.
//
//   bench_backup [companies] [employees] [repetitions]

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchCompany.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "payroll/Processing.h"
#include "payroll/RunWithholding.h"
#include "payroll/tax/Withholding.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "utilities/Backups.h"

namespace fs = std::filesystem;
using namespace tavernix;

namespace {

std::string code(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

double Mb(std::uint64_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const int companies = argc > 1 ? std::atoi(argv[1]) : 50;
    const int employees = argc > 2 ? std::atoi(argv[2]) : 200;
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 2;
    const fs::path home = fs::temp_directory_path() / ("tavernix-bench-backup-" + std::to_string(::getpid()));
    fs::create_directories(home);
    {
        ProgramIdentity id(home);
        if (!store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder)) return 1;
        const fs::path data = id.UserDataPath();
        fs::copy_file(id.SystemFolder / "Data" / "Std_Firma000.abs", data / "Firma001.abs");
        {
            store::Database common(data / "DbFirmas.abs");
            store::Database company(data / "Firma001.abs");
            bench::FillCompany(company, employees);
            for (int c = 1; c <= companies; ++c)
                bench::AddCompanyRow(common, code(c), "Empresa " + code(c));
            MainSettings settings; // tables by the processing date, as a new installation
            const payroll::Withholding withholding = payroll::Withholding::Load(common, settings);
            const auto hooks = payroll::MakeWithholdingHooks(withholding);
            for (int m = 1; m <= 12; ++m) {
                const Date d(2026, m, Date::daysInMonth(2026, m));
                payroll::RunNormalProcessing(payroll::Databases{common, company, "001"},
                                             payroll::NormalRequest{d, 1, 9999, 30, 22}, hooks);
            }
        }
        for (int c = 2; c <= companies; ++c)
            fs::copy_file(data / "Firma001.abs", data / ("Firma" + code(c) + ".abs"));
    }

    ProgramIdentity id(home);
    store::DataModule dm(id);
    if (!dm.Start("001")) return 1;
    std::uint64_t dataBytes = 0;
    for (const auto& n : utilities::BackupFileNames(id.UserDataPath(), utilities::BackupScope::Global, {}))
        dataBytes += fs::file_size(id.UserDataPath() / n);
    std::vector<double> writes, verifies;
    utilities::BackupOutcome last;
    for (int i = 0; i < repetitions; ++i) {
        last = utilities::MakeBackup(id, dm, {utilities::BackupScope::Global, std::nullopt});
        writes.push_back(last.writeSeconds);
        verifies.push_back(last.verifySeconds);
        std::printf("repetition %d        : writing %.3f s, verification %.3f s (%.0f %%)\n", i + 1, last.writeSeconds,
                    last.verifySeconds, 100.0 * last.verifySeconds / last.writeSeconds);
    }
    const double w = *std::min_element(writes.begin(), writes.end());
    const double v = *std::min_element(verifies.begin(), verifies.end());
    std::printf("companies            : %d of %d employees, 12 monthly runs each\n", companies, employees);
    std::printf("database files       : %zu, %.1f MB (one company %.1f MB)\n", last.entries.size(), Mb(dataBytes),
                Mb(fs::file_size(id.UserDataPath() / "Firma001.abs")));
    std::printf("archive              : %s, %.1f MB\n", last.archive.filename().c_str(),
                Mb(fs::file_size(last.archive)));
    std::printf("best writing         : %.3f s\n", w);
    std::printf("best verification    : %.3f s\n", v);
    std::printf("verification / write : %.2f (target <= 0.50)\n", v / w);
    dm.CloseDatabases();
    fs::remove_all(home);
    return 0;
}

// Times every statutory file for a company of 9,999 employees with a processed month (June
// and October 2023, processed by the real pay calculation with a flat withholding), against a
// baseline in the same run: reading every stored line of the month once; prints each file's
// time, its ratio to that baseline and the peak memory. The run itself is not timed.
// Usage: bench_statutory [employees]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

#include "base/Identity.h"
#include "base/UserError.h"
#include "payroll/Processing.h"
#include "statutory/StatutoryExports.h"
#include "store/Database.h"

using namespace tavernix;
namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

} // namespace

int main(int argc, char** argv) {
    const int employees = argc > 1 ? std::atoi(argv[1]) : 9999;
    try {
        const fs::path exe = fs::canonical("/proc/self/exe").parent_path() / "tavernix-cli";
        const fs::path home = fs::temp_directory_path() / ("tavernix-bench-statutory-" + std::to_string(::getpid()));
        fs::create_directories(home);
        const std::string cli = "'" + exe.string() + "' --home '" + home.string() + "' ";
        Run(cli + "init >/dev/null");
        Run(cli + "company add --code 001 --name 'Taberna do Largo, Lda.' --nif 501964843 >/dev/null");
        Run(cli +
            "employee add --company 001 --number 1 --name 'Ana Maria Sousa' --salary 1500 --meal 7.5 --nif 124885446 "
            "--niss 12345678910 --birth 1985-02-14 --admission 2015-09-01 --hours 40 >/dev/null");
        Run(cli + "item add --company 001 --employee 1 --item 7 --quantity 4 --value 9.25 >/dev/null");
        const fs::path userData = home / "UserZurel";
        {
            store::Database company(userData / "Firma001.abs");
            company.exec("UPDATE esta SET NCONTRIB = '20012345670', F_CODI = '1234', PRIN = '56101' WHERE CODI = 1;"
                         "UPDATE func SET SEXO = 'F' WHERE CODI = 1;"
                         "UPDATE regi SET CodigoRU = '1'; UPDATE cate SET CodigoQP = '00210', NivelQual = '4';"
                         "UPDATE segu SET APOL = 'AT 12345', CodSeg = 7 WHERE CODI = 1;");
            // What the portals require of the company and the code tables; an employer outside
            // the DMR, so that the annual file lists every employee.
            store::Database(userData / "DbFirmas.abs")
                .exec(
                    "UPDATE firm SET NIF_TOC = '124885446', NIF_Rep = '204716624', JURI = '31 - Sociedade por quotas', "
                    "PRIN = '56101', EntregaDMR = 0; UPDATE prof SET CodigoQP = '512001', CodigoProf = 51201;"
                    "UPDATE irt SET CodIRCT = '99999';");
            // The other employees are copies of the first with their own number and salary.
            company.exec("CREATE TEMP TABLE n(i INTEGER PRIMARY KEY);"
                         "WITH RECURSIVE c(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                         std::to_string(employees) +
                         ") INSERT INTO n SELECT i FROM c;"
                         "CREATE TEMP TABLE f AS SELECT * FROM func WHERE CODI = 1;");
            store::engine::Statement cols(
                company.sql(), "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('func')");
            cols.executeStep();
            const std::string all = cols.getColumn(0).getString();
            std::string select = all;
            auto replaceCol = [&](const std::string& col, const std::string& expr) {
                const std::string quoted = "\"" + col + "\"";
                const auto p = select.find(quoted);
                if (p != std::string::npos) select.replace(p, quoted.size(), expr);
            };
            replaceCol("CODI", "n.i");
            replaceCol("NOME", "'Funcionário ' || n.i");
            replaceCol("VENC", "800 + (n.i % 50) * 37.5");
            company.exec("INSERT INTO func (" + all + ") SELECT " + select +
                         " FROM f, n;"
                         "INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) SELECT n.i, a.C_ABON, a.QUAN, a.VALO FROM auto "
                         "a, n WHERE a.C_FUNC = 1;");
        }
        {
            store::Database common(userData / "DbFirmas.abs");
            store::Database company(userData / "Firma001.abs");
            payroll::WithholdingHooks tax;
            tax.summary = [](const std::vector<store::StoredRunLine>&, const store::EmployeePay&, const Date&,
                             const store::ItemTable&) {
                store::RunLine x;
                x.tipo = 'X';
                return store::RunLines{x};
            };
            tax.step = [](const payroll::IrsSums& s, store::EmployeePay&) {
                return payroll::IrsOutcome{10, s.base + s.subsidies, double(long((s.base + s.subsidies) * 10 / 100))};
            };
            for (const Date d : {Date(2023, 6, 30), Date(2023, 10, 31)}) {
                payroll::NormalRequest req;
                req.date = d;
                const double t = Seconds([&] { payroll::RunNormalProcessing({common, company, "001"}, req, tax); });
                std::printf("processing %s (not part of the figures): %.2f s\n", d.toDisplay().c_str(), t);
            }
        }

        statutory::StatutoryContext ctx;
        ctx.userData = userData;
        ctx.systemFolder = ProgramIdentity(home).SystemFolder;
        const fs::path out = home / "out";
        fs::create_directories(out);

        long long lines = 0;
        const double baseline = Seconds([&] {
            store::Database company(userData / "Firma001.abs");
            store::engine::Statement q(company.sql(),
                                       "SELECT * FROM proc WHERE DATA BETWEEN '2023-06-01' AND '2023-06-30'");
            while (q.executeStep())
                ++lines;
        });
        std::printf("employees: %d, stored lines of June: %lld\n", employees, lines);
        std::printf("baseline (read the month's lines once): %.3f s\n", baseline);

        auto report = [&](const char* name, double s, bool ok) {
            std::printf("%-34s %.3f s  ratio %.1f (target <= 4)%s%s\n", name, s, s / baseline,
                        ok ? "" : "  EXPORT FAILED", s > 1.0 ? "  OVER 1 s" : "");
        };
        statutory::ExportOutcome o;
        double s = Seconds([&] {
            o = statutory::ExportSocialSecurity(ctx,
                                                {"001", Date(2023, 6, 1), Date(2023, 6, 30), out, {true, true, true}});
        });
        report("Segurança Social (DRI)", s, o.ok);
        statutory::DmrOptions dmr;
        dmr.company = "001";
        dmr.year = 2023;
        dmr.month = 6;
        dmr.declarationDate = Date(2023, 7, 10);
        dmr.folder = out;
        s = Seconds([&] { o = statutory::ExportDmr(ctx, dmr); });
        report("DMR", s, o.ok);
        s = Seconds([&] { statutory::RecalculateAccumulations(ctx, "001", 2023, 0, 9999); });
        report("acumulados (recalcular o ano)", s, true);
        statutory::AnnualOptions annual;
        annual.company = "001";
        annual.year = 2023;
        annual.declarationDate = Date(2024, 1, 15);
        annual.folder = out;
        s = Seconds([&] { o = statutory::ExportAnnualDeclaration(ctx, annual); });
        report("Declaração anual (DARC)", s, o.ok);
        s = Seconds([&] { o = statutory::ExportStaffTables(ctx, {"001", 2023, out}); });
        report("Quadros de Pessoal (XML + texto)", s, o.ok);
        statutory::InsuranceOptions ins;
        ins.company = "001";
        ins.insurance = 1;
        ins.from = Date(2023, 6, 1);
        ins.to = Date(2023, 6, 30);
        ins.folder = out;
        s = Seconds([&] { o = statutory::ExportInsurance(ctx, ins); });
        report("Seguro (.eur)", s, o.ok);
        if (!o.ok) std::printf("%s\n", o.detail.c_str());
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        std::printf("peak RSS: %.1f MB (the processing before included)\n", u.ru_maxrss / 1024.0);
        std::error_code ec;
        if (std::getenv("TAVERNIX_BENCH_KEEP"))
            std::printf("kept: %s\n", home.string().c_str());
        else
            fs::remove_all(home, ec);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_statutory: %s\n", e.what());
        return 1;
    }
    return 0;
}

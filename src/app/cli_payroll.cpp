// Commands of the pay runs: process normal|special, runs list|delete, lines, demo.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "app/cli_register.h"
#include "payroll/Processing.h"
#include "payroll/RunListing.h"
#include "payroll/Runs.h"
#include "shell/Date.h"
#include "shell/Helpers.h"
#include "shell/Identity.h"
#include "shell/UserError.h"
#include "store/Database.h"
#include "store/PayrollStore.h"

namespace tavernix {

namespace {

std::string CheckCompanyCode(const std::string& code) {
    if (code.size() != 3 || !IsAllDigits(code) || code == "000")
        throw UserError("Código de firma inválido: \"" + code + "\" (use três algarismos, de 001 a 999).");
    return code;
}

// The common database and the company's own, opened for one command.
struct CompanyFiles {
    std::unique_ptr<store::Database> common;
    std::unique_ptr<store::Database> company;
    payroll::CompanyPay firm;

    CompanyFiles(TID& id, const std::string& code) {
        const auto folder = id.UserDataPath();
        const auto commonFile = folder / "DbFirmas.abs";
        if (!std::filesystem::exists(commonFile))
            throw UserError("A instalação não tem a base de dados comum (" + commonFile.string() +
                            "). Crie-a primeiro com \"init\".");
        common = std::make_unique<store::Database>(commonFile);
        auto f = store::LoadCompanyPay(*common, CheckCompanyCode(code));
        if (!f) throw UserError("A firma " + code + " não existe.");
        firm = *f;
        const auto companyFile = folder / ("Firma" + code + ".abs");
        if (!std::filesystem::exists(companyFile))
            throw UserError("O ficheiro da firma " + code + " não foi encontrado: " + companyFile.string());
        company = std::make_unique<store::Database>(companyFile);
    }
    payroll::Databases dbs() { return payroll::Databases{*common, *company, firm.CODI}; }
};

[[maybe_unused]] void CheckRange(int from, int to) {
    if (from < 1 || from > 9999 || to < 1 || to > 9999)
        throw UserError("Os números de funcionário vão de 1 a 9999.");
}

void PrintLine(const std::string& line) { std::printf("%s\n", line.c_str()); }

void RegisterRuns(CLI::App& app, CliContext& ctx) {
    auto* runs = app.add_subcommand("runs", "Processamentos efectuados");
    runs->require_subcommand(1);

    auto company = std::make_shared<std::string>();
    auto* list = runs->add_subcommand("list", "Lista as datas dos processamentos da firma");
    list->add_option("--company", *company, "Código da firma (NNN)")->required();
    list->callback([&ctx, company] {
        CompanyFiles files(ctx.identity(), *company);
        const auto dates = payroll::ListRuns(*files.company);
        if (dates.empty()) {
            PrintLine("A firma " + files.firm.CODI + " não tem processamentos.");
            return;
        }
        PrintLine("Data do Processamento");
        for (const auto& d : dates) PrintLine(d.toDisplay() + (d == files.firm.DAT_PROC ? "  (actual)" : ""));
    });

    auto del = std::make_shared<std::tuple<std::string, std::string, std::string>>();
    auto* remove = runs->add_subcommand("delete", "Apaga os processamentos de um intervalo de datas");
    remove->add_option("--company", std::get<0>(*del), "Código da firma (NNN)")->required();
    remove->add_option("--from", std::get<1>(*del), "Primeira data")->required();
    remove->add_option("--to", std::get<2>(*del), "Última data")->required();
    remove->callback([&ctx, del] {
        const Date from = ParseCliDate(std::get<1>(*del), "--from");
        const Date to = ParseCliDate(std::get<2>(*del), "--to");
        CompanyFiles files(ctx.identity(), std::get<0>(*del));
        const std::size_t before = payroll::ListRuns(*files.company).size();
        if (!payroll::DeleteRuns(*files.company, from, to)) throw UserError("Os processamentos não foram apagados.");
        const std::size_t after = payroll::ListRuns(*files.company).size();
        PrintLine("Apagados " + std::to_string(before - after) + " processamentos entre " + from.toDisplay() + " e " +
                  to.toDisplay() + ".");
    });
}

void RegisterLines(CLI::App& app, CliContext& ctx) {
    struct Opts {
        std::string company, date;
        int employee = 0;
    };
    auto o = std::make_shared<Opts>();
    auto* cmd = app.add_subcommand("lines", "Mostra as linhas de um funcionário num processamento");
    cmd->add_option("--company", o->company, "Código da firma (NNN)")->required();
    cmd->add_option("--employee", o->employee, "Número do funcionário")->required();
    cmd->add_option("--date", o->date, "Data do processamento")->required();
    cmd->callback([&ctx, o] {
        const Date date = ParseCliDate(o->date, "--date");
        CompanyFiles files(ctx.identity(), o->company);
        auto employee = store::LoadEmployee(*files.company, o->employee);
        if (!employee)
            throw UserError("O funcionário " + std::to_string(o->employee) + " não existe na firma " + files.firm.CODI + ".");
        payroll::RunLines lines;
        for (auto& s : store::LoadLines(*files.company, date, date, o->employee)) lines.push_back(std::move(s.line));
        std::fputs(payroll::FormatEmployeeRun(files.firm, *employee, date, lines, store::LoadItems(*files.common),
                                              store::LoadGroupNames(*files.common))
                       .c_str(),
                   stdout);
    });
}

} // namespace

void RegisterPayrollCommands(CLI::App& app, CliContext& ctx) {
    RegisterRuns(app, ctx);
    RegisterLines(app, ctx);
}

} // namespace tavernix

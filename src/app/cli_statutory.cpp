// declare ss|dmr|annual|qp|insurance and accum recalc|clear|list: the statutory files and
// the annual accumulations from the command line. Exit code 0 only for a clean export.

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "app/cli_register.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "shell/Operations.h"
#include "statutory/SocialSecurityFile.h"
#include "statutory/StaffTables.h"
#include "statutory/StatutoryExports.h"

namespace tavernix {

namespace {

using namespace statutory;

StatutoryContext ContextOf(CliContext& ctx) {
    return shell::DeclarationContext(ctx.identity());
}

// Prints the path of the file written and the warnings met, then fails unless clean. A refused
// export names no file: what lies at that path is an older file, not this declaration.
void Report(const ExportOutcome& o) {
    for (const auto& w : o.warnings)
        std::fprintf(stderr, "ATENÇÃO: %s\n", w.c_str());
    for (const auto& p : o.problems)
        std::fprintf(stderr, "FALTA: %s\n", p.c_str());
    if (o.ok && !o.file.empty()) {
        std::printf("%s\n", std::filesystem::absolute(o.file).string().c_str());
        for (const auto& extra : o.otherFiles)
            std::printf("%s\n", std::filesystem::absolute(extra).string().c_str());
    }
    if (!o.replaceQuestion.empty())
        throw UserError(o.message + "\r\nNada foi escrito: use --replace para o substituir.", o.title);
    if (!o.ok)
        throw UserError(o.detail.empty() || !o.problems.empty() ? o.message : o.message + "\r\n\r\n" + o.detail,
                        o.title);
    std::printf("%s\n", o.message.c_str());
}

std::array<bool, 3> ParseClasses(const std::string& text) {
    std::array<bool, 3> classes{false, false, false};
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (item == "1" || item == "2" || item == "3")
            classes[static_cast<std::size_t>(item[0] - '1')] = true;
        else if (!item.empty())
            throw UserError(
                fmt::format("Classe de contribuição inválida em --classes: \"{}\" (use 1, 2 e/ou 3).", item));
    }
    return classes;
}

struct Args {
    std::string company, from, to, date, region = "C", classes = "1", out, impediment, impedimentFrom, impedimentTo,
                                         changeDate;
    bool substitute = false, replace = false, textTwin = false;
    int year = 0, month = 0, fromEmployee = 0, toEmployee = 9999, insurer = 0;
    std::optional<int> employee;
};

} // namespace

void RegisterStatutoryCommands(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<Args>();
    auto* declare = app.add_subcommand("declare", "Ficheiros das declarações oficiais");
    declare->require_subcommand(1);

    auto* ss = declare->add_subcommand("ss", "Declaração de remunerações à Segurança Social");
    ss->add_option("--company", args->company, "Firma (001 a 999)")->required();
    ss->add_option("--from", args->from, "Desde o dia")->required();
    ss->add_option("--to", args->to, "Até ao dia")->required();
    ss->add_option("--out", args->out, "Pasta de destino")->required();
    ss->add_option("--classes", args->classes,
                   "Secções a exportar: 1 normal, 2 patronal 50%, 3 patronal isenta (ex.: 1,2)");
    ss->add_flag("--replace", args->replace,
                 "Substituir o ficheiro de outro mês ou ano que esteja na pasta com o mesmo nome");
    ss->callback([args, &ctx] {
        SocialSecurityOptions o;
        o.company = args->company;
        o.from = ParseCliDate(args->from, "--from");
        o.to = ParseCliDate(args->to, "--to");
        o.folder = args->out;
        o.classes = ParseClasses(args->classes);
        o.replace = args->replace;
        std::printf("%s\n", kSocialSecurityFileNotice);
        Report(shell::WriteSocialSecurityDeclaration(ctx.identity(), o));
    });

    auto* dmr = declare->add_subcommand("dmr", "Declaração Mensal de Remunerações (AT)");
    dmr->add_option("--company", args->company, "Firma (001 a 999)")->required();
    dmr->add_option("--year", args->year, "Ano")->required();
    dmr->add_option("--month", args->month, "Mês (1 a 12)")->required();
    dmr->add_option("--out", args->out, "Pasta de destino")->required();
    dmr->add_option("--date", args->date, "Data da declaração (por omissão, hoje)");
    dmr->add_option("--region", args->region, "Local de obtenção do rendimento: C, RA ou RM");
    dmr->add_option("--from", args->fromEmployee, "Desde o funcionário");
    dmr->add_option("--to", args->toEmployee, "Até ao funcionário");
    dmr->add_flag("--substitute", args->substitute, "Declaração de substituição");
    dmr->add_option("--change-date", args->changeDate,
                    "Data de alteração da declaração de substituição (por omissão, a data da declaração)");
    dmr->add_option("--impediment", args->impediment, "Justo impedimento do contabilista: motivo 01 a 04");
    dmr->add_option("--impediment-from", args->impedimentFrom, "Data de ocorrência do facto");
    dmr->add_option("--impediment-to", args->impedimentTo, "Data de cessação do facto");
    dmr->callback([args, &ctx] {
        DmrOptions o;
        o.company = args->company;
        o.year = args->year;
        o.month = args->month;
        if (!args->date.empty()) o.declarationDate = ParseCliDate(args->date, "--date");
        o.region = args->region;
        o.fromEmployee = args->fromEmployee;
        o.toEmployee = args->toEmployee;
        o.folder = args->out;
        o.replacement = args->substitute;
        if (!args->changeDate.empty()) {
            if (!args->substitute)
                throw UserError("A data de alteração (--change-date) só se usa numa declaração de substituição "
                                "(--substitute).");
            o.changeDate = ParseCliDate(args->changeDate, "--change-date");
        }
        o.impediment = args->impediment;
        if (!args->impedimentFrom.empty()) o.impedimentFrom = ParseCliDate(args->impedimentFrom, "--impediment-from");
        if (!args->impedimentTo.empty()) o.impedimentTo = ParseCliDate(args->impedimentTo, "--impediment-to");
        Report(shell::WriteDmr(ctx.identity(), o));
    });

    auto* annual = declare->add_subcommand("annual", "Declaração anual de rendimentos (colectiva)");
    annual->add_option("--company", args->company, "Firma (001 a 999)")->required();
    annual->add_option("--year", args->year, "Ano de referência")->required();
    annual->add_option("--out", args->out, "Pasta de destino")->required();
    annual->add_option("--date", args->date, "Data da declaração (por omissão, hoje)");
    annual->add_option("--from", args->fromEmployee, "Desde o funcionário");
    annual->add_option("--to", args->toEmployee, "Até ao funcionário");
    annual->callback([args, &ctx] {
        AnnualOptions o;
        o.company = args->company;
        o.year = args->year;
        if (!args->date.empty()) o.declarationDate = ParseCliDate(args->date, "--date");
        o.fromEmployee = args->fromEmployee;
        o.toEmployee = args->toEmployee;
        o.folder = args->out;
        Report(shell::WriteAnnualDeclaration(ctx.identity(), o));
    });

    auto* qp = declare->add_subcommand("qp", "Quadros de Pessoal (XML e texto)");
    qp->add_option("--company", args->company, "Firma (001 a 999)")->required();
    qp->add_option("--year", args->year, "Ano")->required();
    qp->add_option("--out", args->out, "Pasta de destino")->required();
    qp->add_flag("--text", args->textTwin, "Escrever também o ficheiro de texto antigo (_txt)");
    qp->callback([args, &ctx] {
        StaffTablesOptions o;
        o.company = args->company;
        o.year = args->year;
        o.folder = args->out;
        o.textTwin = args->textTwin;
        Report(shell::WriteStaffTables(ctx.identity(), o));
        if (o.textTwin) std::printf("%s\n", kStaffTablesTextNotice);
    });

    auto* ins = declare->add_subcommand("insurance", "Ficheiro para o seguro de acidentes de trabalho");
    ins->add_option("--company", args->company, "Firma (001 a 999)")->required();
    ins->add_option("--insurer", args->insurer, "Código do seguro (tabela de seguros)")->required();
    ins->add_option("--from", args->from, "Desde o dia")->required();
    ins->add_option("--to", args->to, "Até ao dia")->required();
    ins->add_option("--out", args->out, "Pasta de destino")->required();
    ins->callback([args, &ctx] {
        InsuranceOptions o;
        o.company = args->company;
        o.insurance = args->insurer;
        o.from = ParseCliDate(args->from, "--from");
        o.to = ParseCliDate(args->to, "--to");
        o.folder = args->out;
        Report(shell::WriteInsuranceFile(ctx.identity(), o));
    });

    auto* accum = app.add_subcommand("accum", "Acumulados anuais de rendimentos");
    accum->require_subcommand(1);
    auto* recalc = accum->add_subcommand("recalc", "Recalcular os acumulados de um ano");
    auto* clear = accum->add_subcommand("clear", "Limpar os acumulados de um ano");
    for (auto* sub : {recalc, clear}) {
        sub->add_option("--company", args->company, "Firma (001 a 999)")->required();
        sub->add_option("--year", args->year, "Ano de referência")->required();
        sub->add_option("--from", args->fromEmployee, "Desde o funcionário");
        sub->add_option("--to", args->toEmployee, "Até ao funcionário");
    }
    recalc->callback([args, &ctx] {
        const int n =
            RecalculateAccumulations(ContextOf(ctx), args->company, args->year, args->fromEmployee, args->toEmployee);
        std::printf("Os acumulados do ano %d foram recalculados. (%d linhas)\n", args->year, n);
    });
    clear->callback([args, &ctx] {
        const int n =
            ClearAccumulations(ContextOf(ctx), args->company, args->year, args->fromEmployee, args->toEmployee);
        std::printf("Os acumulados do ano %d foram anulados. (%d linhas)\n", args->year, n);
    });
    auto* list = accum->add_subcommand("list", "Listar os acumulados");
    list->add_option("--company", args->company, "Firma (001 a 999)")->required();
    list->add_option("--employee", args->employee, "Funcionário");
    list->callback([args, &ctx] {
        std::printf("%-6s %-4s %-46s %14s %14s %14s %12s %12s %4s\n", "Func.", "Ano", "Tipo de Rendimento",
                    "Valor Sujeito", "Valor Retido", "Descontos", "Sindicato", "Sobretaxa", "Alt.");
        for (const auto& r : ListAccumulations(ContextOf(ctx), args->company, args->employee))
            std::printf("%-6d %-4d %-46s %14s %14s %14s %12s %12s %4d\n", r.employee, r.year,
                        IncomeTypeText(r.type).c_str(), FormatPlain(r.vsuj).c_str(), FormatPlain(r.vret).c_str(),
                        FormatPlain(r.descontos).c_str(), FormatPlain(r.sindicato).c_str(),
                        FormatPlain(r.taxaRet2011).c_str(), r.alte);
    });
}

} // namespace tavernix

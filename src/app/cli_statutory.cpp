// declare ss|dmr|annual|qp|insurance and accum recalc|clear|list: the statutory files and
// the annual accumulations from the command line. Exit code 0 only for a clean export.
// declare scc|scc-model|scc-comms|scc-mark|scc-compare: the month under the Social
// Security's new contributory model.

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

#include "app/cli_register.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "reports/ReportFramework.h"
#include "reports/render/ReportRenderer.h"
#include "shell/Operations.h"
#include "shell/SocialSecurityMonth.h"
#include "statutory/ContributoryModel.h"
#include "statutory/MonthDeclaration.h"
#include "statutory/PermanentPay.h"
#include "statutory/SocialSecurityChannel.h"
#include "statutory/SocialSecurityComparison.h"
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
    if (o.nothingToFile) {
        std::printf("%s\n", o.message.c_str());
        return;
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

// "2026-06", "06-2026" or a date: the first day of that month.
Date ParseMonthOption(const std::string& text, const char* option) {
    std::smatch m;
    if (std::regex_match(text, m, std::regex(R"((\d{4})-(\d{1,2}))"))) return Date(std::stoi(m[1]), std::stoi(m[2]), 1);
    if (std::regex_match(text, m, std::regex(R"((\d{1,2})[-/](\d{4}))")))
        return Date(std::stoi(m[2]), std::stoi(m[1]), 1);
    if (auto d = Date::parse(text); d && d->isValid()) return Date(d->year(), d->month(), 1);
    throw UserError(fmt::format("Mês inválido em {}: \"{}\" (use AAAA-MM ou MM-AAAA).", option, text));
}

struct SccArgs {
    std::string company, csv, xlsx, pdf, joined, kind, user, file;
    int year = 0, month = 0, employee = 0;
    bool exceptions = false, byLaw = false;
};

void WriteSccPdf(CliContext& ctx, const statutory::MonthDeclaration& d,
                 const std::vector<statutory::Communication>& comms, bool exceptionsOnly, const std::string& file) {
    ProgramIdentity& id = ctx.identity();
    reports::render::GuiApplicationGuard gui;
    reports::PreparedMap map;
    reports::MapDeveloperOptions plain;
    if (reports::PrepareMap(id.SystemFolder, shell::kSocialSecurityMonthTemplate, false, id.ReportStyle, {}, map,
                            plain) != reports::PrepareOutcome::Ready ||
        map.templateText.empty())
        throw UserError(std::string("O modelo \"") + shell::kSocialSecurityMonthTemplate +
                        "\" não existe na pasta System/Reports.");
    reports::render::PageSetup setup;
    setup.margins = id.ReportMargins;
    auto report = reports::render::RenderMap(map, shell::DeclarationMapData(d, comms, exceptionsOnly), setup);
    if (!report->writePdf(file, QString::fromStdString("Declaração à Segurança Social " + MonthText(d.year, d.month))))
        throw UserError("Não foi possível escrever o ficheiro " + file + ".");
    std::printf("%s (%d página(s))\n", std::filesystem::absolute(file).string().c_str(), report->pageCount());
}

void RegisterSccCommands(CLI::App* declare, CliContext& ctx) {
    auto a = std::make_shared<SccArgs>();
    auto month = [a](CLI::App* c) {
        c->add_option("--company", a->company, "Firma (001 a 999)")->required();
        c->add_option("--year", a->year, "Ano")->required();
        c->add_option("--month", a->month, "Mês (1 a 12)")->required();
    };

    auto* scc = declare->add_subcommand(
        "scc", "Declaração à Segurança Social do novo modelo contributivo (apurada pelo programa)");
    month(scc);
    scc->add_option("--csv", a->csv, "Ficheiro CSV a escrever");
    scc->add_option("--xlsx", a->xlsx, "Ficheiro XLSX a escrever");
    scc->add_option("--pdf", a->pdf, "Ficheiro PDF (mapa) a escrever");
    scc->add_flag("--exceptions", a->exceptions, "Só o que é preciso comunicar: exceções e ausências");
    scc->callback([a, &ctx] {
        const auto sctx = ContextOf(ctx);
        const auto data = LoadSocialSecurityMonth(sctx, a->company, a->year, a->month);
        const auto& d = data.declaration;
        const auto& comms = data.communications;
        if (!a->csv.empty()) {
            reports::ExportCsv(shell::DeclarationDataset(d, a->exceptions), a->csv);
            std::printf("%s\n", std::filesystem::absolute(a->csv).string().c_str());
        }
        if (!a->xlsx.empty()) {
            reports::ExportXlsx(shell::DeclarationDataset(d, a->exceptions), a->xlsx);
            std::printf("%s\n", std::filesystem::absolute(a->xlsx).string().c_str());
        }
        if (!a->pdf.empty()) WriteSccPdf(ctx, d, comms, a->exceptions, a->pdf);
        if (!a->csv.empty() || !a->xlsx.empty() || !a->pdf.empty()) return;
        if (a->exceptions) {
            PortalByHand portal;
            std::printf("%s", portal.deliver(CollectMonthCommunications(d, comms)).c_str());
        } else {
            std::printf("%s", DeclarationSummary(d, false).c_str());
        }
    });

    auto* model =
        declare->add_subcommand("scc-model", "Modelo contributivo da firma: mostra ou regista a adesão antecipada");
    model->add_option("--company", a->company, "Firma (001 a 999)")->required();
    model->add_option("--joined", a->joined, "Mês desde o qual a adesão produz efeitos (AAAA-MM)");
    model->add_flag("--by-law", a->byLaw, "Sem adesão antecipada: novo modelo desde 01-2027, por lei");
    model->add_option("--year", a->year, "Ano do mês a mostrar");
    model->add_option("--month", a->month, "Mês a mostrar");
    model->callback([a, &ctx] {
        if (!a->joined.empty() && a->byLaw) throw UserError("Use --joined ou --by-law, não os dois.");
        const auto sctx = ContextOf(ctx);
        if (!a->joined.empty() || a->byLaw) {
            std::optional<Date> joined;
            if (!a->joined.empty()) {
                joined = ParseMonthOption(a->joined, "--joined");
                if (!(*joined < NewModelByLaw()))
                    throw UserError(
                        "A adesão antecipada só existiu em 2026: a partir de 01-2027 o novo modelo aplica-se "
                        "por lei a todas as firmas (use --by-law).");
            }
            SetContributoryModelStart(sctx, a->company, joined);
        }
        const Date today = Date::today();
        const int year = a->year ? a->year : today.year(), m = a->month ? a->month : today.month();
        const MonthModel mm = LoadMonthModel(sctx, a->company, year, m);
        std::printf("%s: %s\n%s\n", MonthText(year, m).c_str(), ModelText(mm).c_str(), WorkersText(mm).c_str());
    });

    auto* comms =
        declare->add_subcommand("scc-comms", "Alterações da remuneração permanente, admissões e cessações do mês");
    month(comms);
    comms->callback([a, &ctx] {
        std::printf("%s", CommunicationsText(LoadCommunicationsOfMonth(ContextOf(ctx), a->company, a->year, a->month),
                                             a->year, a->month)
                              .c_str());
    });

    auto* mark = declare->add_subcommand("scc-mark", "Marca uma comunicação do mês como feita");
    month(mark);
    mark->add_option("--employee", a->employee, "Funcionário")->required();
    mark->add_option("--kind", a->kind, "R (remuneração permanente), A (admissão) ou C (cessação)")->required();
    mark->add_option("--user", a->user, "Quem comunicou (por omissão, o utilizador do sistema)");
    mark->callback([a, &ctx] {
        const char kind = CommunicationKindOf(a->kind);
        if (!kind) throw UserError(fmt::format("Tipo de comunicação inválido: \"{}\" (use R, A ou C).", a->kind));
        const std::string user = a->user.empty() ? shell::CommunicatingUser(ctx.identity()) : a->user;
        const auto c = MarkCommunicated(ContextOf(ctx), a->company, a->year, a->month, a->employee, kind, user);
        std::printf("%s do funcionário %d marcada como comunicada em %s por %s.\n",
                    CommunicationKindText(c.kind).c_str(), c.employee, c.communicatedAt.c_str(),
                    c.communicatedBy.c_str());
    });

    auto* compare =
        declare->add_subcommand("scc-compare", "Compara com os valores apurados pela Segurança Social (CSV)");
    month(compare);
    compare->add_option("--file", a->file, "CSV: NISS; natureza; valor; dias; contribuições")->required();
    compare->callback([a, &ctx] {
        const auto reported = ReadReportedValues(a->file);
        const auto d = LoadMonthDeclaration(ContextOf(ctx), a->company, a->year, a->month);
        std::printf("%s", DifferencesText(CompareWithReported(d, reported)).c_str());
    });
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
        if (o.to < NewModelByLaw()) std::printf("%s\n", kSocialSecurityFileNotice);
        Report(shell::WriteSocialSecurityDeclaration(ctx.identity(), o));
    });

    RegisterSccCommands(declare, ctx);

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

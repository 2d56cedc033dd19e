// Command-line access to the withholding rate, the layoff calculator and the choice of the
// income-tax table year and zone.

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <memory>
#include <optional>

#include "app/cli_register.h"
#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/MoneyText.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "payroll/tax/IrsTables.h"
#include "payroll/tax/LawParameters.h"
#include "payroll/tax/Layoff.h"
#include "payroll/tax/TaxTableImport.h"
#include "payroll/tax/Withholding.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "utilities/TaxTableUpdate.h"

namespace tavernix {
namespace {

using namespace payroll;

// Accepts "1234.56" and "1234,56": a Portuguese user types the comma.
double parseAmount(const std::string& text, const std::string& option) {
    const auto v = ParseAmount(text);
    if (!v) throw UserError("Valor inválido em " + option + ": \"" + text + "\".");
    return *v;
}

std::string yesNo(const std::string& text, const std::string& option) {
    const std::string v = ToUpperAscii(Trim(text));
    if (v != "S" && v != "N") throw UserError("Valor inválido em " + option + ": \"" + text + "\" (use S ou N).");
    return v;
}

std::string money(double v) {
    return FormatAmount(v);
}

std::string money(const Currency& v) {
    return FormatAmount(v.toDouble());
}

// The common database through the data module, upgraded first when its build asks for it.
std::unique_ptr<store::DataModule> openCommon(ProgramIdentity& id) {
    auto dm = std::make_unique<store::DataModule>(id);
    const auto file = dm->CommonDatabasePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw UserError("A base de dados comum \"" + file.string() +
                        "\" não existe. Crie a instalação primeiro (tavernix-cli init).");
    dm->OpenCommonDatabase();
    ShowNotices(dm->TakeNotices());
    return dm;
}

struct WithholdingOptions {
    std::string married, disabled, income, table, date, zone, disabledSpouse = "N";
    int holders = 0, dependants = 0, disabledDependants = 0;
    bool trace = false;
};

void runWithholding(CliContext& ctx, const WithholdingOptions& o) {
    const std::string married = yesNo(o.married, "--married");
    const std::string disabled = yesNo(o.disabled, "--disabled");
    if (o.holders < 0 || o.holders > 2) throw UserError("O número de titulares deve ser 0, 1 ou 2.");
    if (o.dependants < 0) throw UserError("O número de dependentes não pode ser negativo.");
    const double income = parseAmount(o.income, "--income");

    ProgramIdentity& id = ctx.identity();
    MainSettings settings = MainSettings::Load(id.settings());
    if (o.table == "2023") {
        settings.Irs2023T2 = 1;
        settings.IrsTableYear = 2023;
    } else if (o.table == "old") {
        settings.Irs2023T2 = 0;
        settings.IrsTableYear = 2022;
    } else if (!o.table.empty())
        throw UserError("Valor inválido em --table: \"" + o.table + "\" (use 2023 ou old).");

    auto dm = openCommon(id);
    WithholdingTrace trace;
    // The dated calculation's trace goes before its result; the year table's to standard error.
    std::FILE* traceTo = o.table.empty() ? stdout : stderr;
    if (o.trace) trace = [traceTo](const std::string& text) { std::fputs(text.c_str(), traceTo); };
    Withholding w = Withholding::Load(dm->dbComum(), settings, trace);
    if (!o.table.empty()) {
        // The rate of the year choice's table, as the settings window's table had it; a
        // table without the situation is refused, never read as 0 %.
        IrsEmployee e;
        e.CASA = married;
        e.TITU = o.holders;
        e.DEFI = disabled;
        e.DEPE = o.dependants;
        w.RequireYearTable(e, income);
        const double rate =
            w.WithholdingRate(married, o.holders, disabled, o.dependants, income, " (linha de comandos)");
        std::printf("%s\n", FormatPercent(rate).c_str());
        return;
    }
    Date date = Date::today();
    if (!o.date.empty()) {
        auto d = Date::fromIso(o.date);
        if (!d) throw UserError("Data inválida em --date: \"" + o.date + "\" (use aaaa-mm-dd).");
        date = *d;
    }
    int zone = settings.IrsZone;
    if (!o.zone.empty()) {
        auto z = ZoneFromText(o.zone);
        if (!z) throw UserError("Valor inválido em --zone: \"" + o.zone + "\" (use continente, acores ou madeira).");
        zone = *z;
    }
    if (o.disabledDependants < 0 || o.disabledDependants > o.dependants)
        throw UserError("Os dependentes deficientes não podem ser negativos nem mais do que os dependentes.");
    IrsEmployee e;
    e.CASA = married;
    e.TITU = o.holders;
    e.DEFI = disabled;
    e.DEPE = o.dependants;
    e.DEPD = o.disabledDependants;
    e.DEFC = yesNo(o.disabledSpouse, "--disabled-spouse");
    if (!w.UsesDatedTables(date))
        throw UserError("A data " + date.toIso() + " é anterior às tabelas por data; use --table 2023 ou --table old.");
    const WithholdingAmount a = w.AmountFor(e, income, zone, date);
    std::printf("%s € (%s)\n", FormatAmount(a.amount).c_str(), FormatPercent(a.rate).c_str());
}

struct LayoffOptions {
    std::string pay, percent, days = "30", minimumWage, date, zone;
};

void runLayoff(CliContext& ctx, const LayoffOptions& o) {
    LayoffInput in;
    in.pay = parseAmount(o.pay, "--pay");
    in.percent = parseAmount(o.percent, "--percent");
    in.days = parseAmount(o.days, "--days");
    if (in.pay < 0) throw UserError("A retribuição normal não pode ser negativa.");
    if (in.percent < 0 || in.percent > 100)
        throw UserError("A percentagem de trabalho parcial deve estar entre 0 e 100.");
    if (in.days <= 0 || in.days > 31) throw UserError("Os dias de referência devem estar entre 1 e 31.");
    Date date = Date::today();
    if (!o.date.empty()) {
        auto d = Date::fromIso(o.date);
        if (!d) throw UserError("Data inválida em --date: \"" + o.date + "\" (use aaaa-mm-dd).");
        date = *d;
    }
    if (!o.minimumWage.empty()) {
        // A wage typed for a simulation: the ceiling is three times it, as the law sets it.
        in.minimumWage = parseAmount(o.minimumWage, "--minimum-wage");
        if (in.minimumWage < 0) throw UserError("O salário mínimo não pode ser negativo.");
        in.ceiling = RoundToDecimals(2, 3 * in.minimumWage);
    } else {
        // The zone's wage and ceiling of the month, from the yearly parameters, as the runs
        // and the desktop layoff window read them.
        const MainSettings settings = MainSettings::Load(ctx.identity().settings());
        int zone = settings.IrsZone;
        if (!o.zone.empty()) {
            auto z = ZoneFromText(o.zone);
            if (!z)
                throw UserError("Valor inválido em --zone: \"" + o.zone + "\" (use continente, acores ou madeira).");
            zone = *z;
        }
        auto dm = openCommon(ctx.identity());
        const LayoffValues values = LayoffValuesFor(LawParameters::Load(dm->dbComum()), zone, date);
        in.minimumWage = values.minimumWage;
        in.ceiling = values.ceiling;
        for (const auto& note : values.notes)
            std::fprintf(stderr, "%s\n", note.c_str());
    }

    const LayoffResult r = CalculateLayoff(in);
    std::printf("Retribuição normal do trabalhador (1): %s €\n", money(in.pay).c_str());
    std::printf("Percentagem de trabalho parcial (%%) (2): %s\n", FormatAmount(in.percent, 0).c_str());
    std::printf("Dias de referência: %s\n", FormatAmount(in.days, 1).c_str());
    std::printf("Salário mínimo: %s €\n", money(in.minimumWage).c_str());
    std::printf("Retribuição máxima garantida: %s €\n", money(in.ceiling).c_str());
    std::printf("Retribuição a pagar pelo empregador pelo trabalho a tempo parcial (3): %s\n", money(r.worked).c_str());
    std::printf("Retribuição mínima devida ao trabalhador (4): %s\n", money(r.minimumDue).c_str());
    std::printf("Compensação retributiva (5) (4-3): %s\n", money(r.compensation).c_str());
    std::printf("Apoio da Segurança Social (6): %s\n", money(r.socialSecurity).c_str());
    std::printf("Comparticipação do empregador na compensação retributiva (7): %s\n", money(r.employer).c_str());
    std::printf("Linhas de abonos a introduzir no programa\n");
    std::printf("Vencimento: %s dias; Valor diário %s; Valor total %s\n", FormatAmount(r.salaryDays, 1).c_str(),
                money(r.salaryDaily).c_str(), money(r.salaryTotal).c_str());
    std::printf("Compensação: %s dias; Valor diário %s; Valor total %s\n", FormatAmount(r.compensationDays, 1).c_str(),
                money(r.compensationDaily).c_str(), money(r.compensationTotal).c_str());
}

struct TaxTableOptions {
    int year = 0, zone = 0, semester = 2;
};

void runTaxTable(CliContext& ctx, const TaxTableOptions& o) {
    if (o.year != 0 && (o.year < 2010 || o.year > 2030))
        throw UserError(
            "O ano da tabela de I.R.S. deve ser 0 (pela data do processamento) ou estar entre 2010 e 2030.");
    if (o.zone < 0 || o.zone > 2) throw UserError("A zona deve ser 0 (Continente), 1 (Açores) ou 2 (Madeira).");
    if (o.semester != 1 && o.semester != 2) throw UserError("O semestre deve ser 1 ou 2.");

    ProgramIdentity& id = ctx.identity();
    MainSettings settings = MainSettings::Load(id.settings());
    std::unique_ptr<store::DataModule> dm;
    const TaxTableResult r = SelectTaxTable(TaxTableChoice{o.year, o.zone, o.semester}, id.settings(), settings,
                                            id.SystemFolder, [&](const std::filesystem::path& script) {
                                                if (!dm) dm = openCommon(id);
                                                RunTaxScript(dm->dbComum(), script);
                                            });
    const std::string zoneText = ZoneName(o.zone);
    const char* zone = zoneText.c_str();
    ShowNotices(r.notices);
    switch (r.outcome) {
    case TaxTableOutcome::FormulaTables:
        if (o.year == 2023)
            std::printf("Ano %d, %s: em uso as tabelas de IRS do 2º semestre de 2023.\n", o.year, zone);
        else
            std::printf("%s: tabelas de IRS pela data do processamento.\n", zone);
        return;
    case TaxTableOutcome::ScriptLoaded:
        std::printf("Ano %d, %s: tabela de IRS carregada de \"%s\".\n", o.year, zone, r.script.string().c_str());
        return;
    case TaxTableOutcome::Declined:
        throw UserError("A seleção do ano " + std::to_string(o.year) + " não foi confirmada. Nada foi alterado.");
    case TaxTableOutcome::ScriptMissing:
        throw UserError("A tabela do ano " + std::to_string(o.year) +
                        " não se encontra disponível. Nada foi alterado.");
    case TaxTableOutcome::ScriptFailed:
        throw UserError("A tabela do ano " + std::to_string(o.year) + " não foi carregada. Nada foi alterado.");
    }
}

struct ImportOptions {
    std::string file, zone, from, basis, signature;
};

void runImport(CliContext& ctx, const ImportOptions& o) {
    const auto zone = ZoneFromText(o.zone);
    if (!zone) throw UserError("Valor inválido em --zone: \"" + o.zone + "\" (use continente, acores ou madeira).");
    const auto from = Date::fromIso(o.from);
    if (!from || !from->isValid()) throw UserError("Data inválida em --from: \"" + o.from + "\" (use aaaa-mm-dd).");
    auto dm = openCommon(ctx.identity());
    const TaxTableImport what{*zone, *from, o.basis};
    // A file of the update channel comes with its signature, checked by the built-in key.
    const TaxTableImportResult r = o.signature.empty()
                                       ? ImportTaxTable(dm->dbComum(), o.file, what)
                                       : utilities::ImportSignedTaxTable(dm->dbComum(), o.file, o.signature, what);
    std::printf("Tabelas carregadas: %s, %d linhas", r.period.c_str(), r.rows);
    if (r.printedRates > 0) std::printf(", %d taxas efetivas impressas conferidas", r.printedRates);
    std::printf(".\n");
}

} // namespace

void RegisterTaxCommands(CLI::App& app, CliContext& ctx) {
    auto wo = std::make_shared<WithholdingOptions>();
    auto* w = app.add_subcommand("withholding", "Taxa de retenção na fonte de IRS de uma situação familiar");
    w->add_option("--date", wo->date, "Data do processamento, aaaa-mm-dd (por omissão, hoje)");
    w->add_option("--zone", wo->zone, "Zona: continente, acores ou madeira (por omissão, a das configurações)");
    w->add_option("--married", wo->married, "Casado: S ou N")->required();
    w->add_option("--holders", wo->holders, "Número de titulares (0, 1 ou 2)")->required();
    w->add_option("--disabled", wo->disabled, "Deficiente: S ou N")->required();
    w->add_option("--dependants", wo->dependants, "Número de dependentes")->required();
    w->add_option("--income", wo->income, "Rendimento mensal em euros")->required();
    w->add_option("--disabled-dependants", wo->disabledDependants, "Dependentes deficientes (dos dependentes)");
    w->add_option("--disabled-spouse", wo->disabledSpouse, "Cônjuge deficiente: S ou N");
    w->add_option("--table", wo->table, "Taxa da tabela escolhida por ano: 2023 ou old (em vez das tabelas por data)");
    w->add_flag("--trace", wo->trace, "Mostra o cálculo em detalhe (modo de desenvolvimento)");
    w->callback([&ctx, wo] { runWithholding(ctx, *wo); });

    auto lo = std::make_shared<LayoffOptions>();
    auto* l = app.add_subcommand("layoff", "Cálculo dos valores de Layoff");
    l->add_option("--pay", lo->pay, "Retribuição normal do trabalhador")->required();
    l->add_option("--percent", lo->percent, "Percentagem de trabalho parcial")->required();
    l->add_option("--days", lo->days, "Dias de referência (por omissão 30)");
    l->add_option("--minimum-wage", lo->minimumWage, "Salário mínimo (por omissão, o da zona e do ano da data)");
    l->add_option("--date", lo->date, "Mês do layoff, aaaa-mm-dd (por omissão, hoje)");
    l->add_option("--zone", lo->zone, "Zona: continente, acores ou madeira (por omissão, a das configurações)");
    l->callback([&ctx, lo] { runLayoff(ctx, *lo); });

    auto to = std::make_shared<TaxTableOptions>();
    auto* t = app.add_subcommand("tax-table", "Escolha do ano e da zona da tabela de IRS; carregamento de tabelas");
    auto* year = t->add_option("--year", to->year, "Ano da tabela de I.R.S.; 0 pela data do processamento");
    t->add_option("--zone", to->zone, "Zona: 0 Continente, 1 Açores, 2 Madeira");
    t->add_option("--semester", to->semester, "Semestre de 2023: 1 ou 2");
    t->require_subcommand(0, 1);

    auto io = std::make_shared<ImportOptions>();
    auto* import = t->add_subcommand("import", "Carrega as tabelas de um ano e de uma zona de um ficheiro CSV");
    import->add_option("FILE", io->file, "Ficheiro CSV (CODI,ATE,Taxa_marginal,...)")->required();
    import->add_option("--zone", io->zone, "Zona: continente, acores ou madeira")->required();
    import->add_option("--from", io->from, "Tabelas para rendimentos desde, aaaa-mm-dd")->required();
    import->add_option("--basis", io->basis, "Base legal (despacho) a mostrar com o período");
    import->add_option("--signature", io->signature,
                       "Assinatura do ficheiro (atualização de dados): só é carregado se a chave do editor o assinou");
    import->callback([&ctx, io] { runImport(ctx, *io);
});

t->callback([&ctx, to, t, year] {
    if (t->got_subcommand("import")) return;
    if (year->count() == 0) throw UserError("Indique --year (ou use \"tax-table import\").");
    runTaxTable(ctx, *to);
});
} // namespace tavernix

} // namespace tavernix

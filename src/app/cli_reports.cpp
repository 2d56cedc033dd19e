/*
 * Registers the "transfers", "map" and "payslips" subcommands, each with an options struct held by
 * a shared pointer that its callback captures. Each run function follows the same order. It checks
 * the options that need no data, opens the company and shows its notices, then loads the report
 * data inside a try block. ReleaseMapData is called on the firm database whether the load succeeds
 * or fails. Only then are the files written and the counts printed to standard output. Problems
 * the user must read are thrown as UserError.
 */
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <QImage>
#include <fmt/format.h>

#include "app/cli_register.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/Notice.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "reports/MapExport.h"
#include "reports/Maps.h"
#include "reports/PayslipData.h"
#include "reports/ReportFramework.h"
#include "reports/SalaryTransfer.h"
#include "reports/render/ReportRenderer.h"
#include "shell/TerminalProgress.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"

namespace tavernix {

namespace {

namespace fs = std::filesystem;
using namespace reports;
using namespace keys;

// Empty strings and unset optionals mean "use the saved setting or the computed default". from and
// to default to the whole employee range, 1 to 9999.
struct PayslipOptions {
    std::string company;
    std::string date;
    std::string pdf;
    std::string pngDir;
    // Typed as 1 to 3, as the CLI range check at registration allows. RunPayslips stores it as 0
    // to 2.
    std::optional<int> format;
    std::string paper;
    std::optional<int> copies;
    std::optional<long long> first;
    int from = 1;
    int to = 9999;
};

// All option checks happen before the company session is opened, so a rejected option never opens
// a database. A successful run prints the payslip count, the page count and the next payslip
// number.
void RunPayslips(CliContext& ctx, const PayslipOptions& o) {
    ProgramIdentity& id = ctx.identity();
    const std::string company = store::CompanyCodeOf(o.company);
    const Date date = ParseCliDate(o.date, "--date");
    // At least one output is needed. If both are given, the PDF is written first and the PNG
    // second.
    if (o.pdf.empty() && o.pngDir.empty())
        throw UserError("Indique o ficheiro PDF (--pdf) ou a pasta das imagens (--png).");

    Settings& settings = id.settings();
    PayslipRequest request;
    request.companyCode = company;
    request.processingDate = date;
    // The typed format is shifted down by one: --format 3 gives 2. The saved setting is read as
    // already 0-based and defaults to 0. Only the saved value can fall outside 0 to 2, and the
    // next line resets it to 0; for example, a stored 5 becomes 0.
    request.format = o.format ? *o.format - 1 : settings.readInt(SecRecibos, TipoImpresso, 0);
    if (request.format < 0 || request.format > 2) request.format = 0;
    if (!o.paper.empty()) {
        // Only these four spellings are accepted. "A5" or "a5" selects paper 1, and the other two
        // select 0.
        if (o.paper != "A4" && o.paper != "A5" && o.paper != "a4" && o.paper != "a5")
            throw UserError("O papel deve ser A4 ou A5 (--paper).");
        request.paper = (o.paper == "A5" || o.paper == "a5") ? 1 : 0;
    } else {
        // Any saved paper value other than 1 falls back to A4 (0).
        request.paper = settings.readInt(SecRecibos, TipoPapel, 0) == 1 ? 1 : 0;
    }
    // Copies default to 2 when nothing is saved. The 1 to 9 check covers both sources, so a bad
    // saved value is also refused, with a message that names --copies.
    request.copies = o.copies ? *o.copies : settings.readInt(SecRecibos, NumeroCopias, 2);
    if (request.copies < 1 || request.copies > 9)
        throw UserError("O número de vias deve estar entre 1 e 9 (--copies).");
    // Held as long long so that a typed number too large for int is caught by the range check
    // before the narrowing to int below. The largest allowed value, 99999999, fits in int.
    const long long first = o.first ? *o.first : ProposedFirstPayslipNumber(date);
    if (first < 1 || first > 99999999)
        throw UserError("O número do próximo recibo deve estar entre 1 e 99999999 (--first).");
    request.firstNumber = int(first);
    // Each bound is checked on its own. A from greater than to is not refused here.
    if (o.from < 1 || o.from > 9999 || o.to < 1 || o.to > 9999)
        throw UserError("Os números de funcionário devem estar entre 1 e 9999 (--from, --to).");
    request.fromEmployee = o.from;
    request.toEmployee = o.to;

    // The session is opened only after validation. Its notices are shown before any data is read.
    store::CompanySession session(id.UserDataPath(), id.SystemFolder, company);
    ShowNotices(session.TakeNotices());
    store::Database& common = session.common();
    store::Database& companyDb = session.company();

    // The guard lives until the function returns, covering both loading and rendering.
    render::GuiApplicationGuard gui;
    // A bar on a terminal for long batches; nothing when the output is a file or a pipe.
    TerminalProgress progress;
    // Declared outside the try block so the loaded batch stays available afterwards.
    PayslipBatch batch;
    try {
        // A firm record without NOME or NFISCAL yields empty strings, so at() is only called on
        // keys that exist.
        const Record firm = ReadCompanyRecord(common, company);
        CompanyIdentity identity{firm.count("NOME") ? firm.at("NOME") : std::string{}, company,
                                 firm.count("NFISCAL") ? firm.at("NFISCAL") : std::string{}};
        batch = LoadPayslipBatch(companyDb, common, id.SystemFolder, request, ProgramVariables(id, identity, date));
    } catch (const std::exception& e) {
        ReleaseMapData(companyDb);
        throw UserError(std::string(kPayslipErrorText) + "\r\n\r\n" + e.what(), kPayslipErrorTitle);
    }
    ReleaseMapData(companyDb);
    // Checked after loading because the template name comes from the loaded batch.
    if (!render::LoadTemplateText(id.SystemFolder, batch.templateName))
        throw UserError("O modelo \"" + batch.templateName + "\" não existe na pasta System/Reports.");
    // An empty batch is an error that names the date and the employee range asked for.
    if (batch.sheets.empty())
        throw UserError("Não há recibos a imprimir em " + date.toDisplay() + " para os funcionários " +
                        std::to_string(o.from) + " a " + std::to_string(o.to) + ".");

    int pages = 0;
    // The PDF is written as the sheets are laid out, so a long batch never sits whole in memory.
    if (!o.pdf.empty())
        pages = render::WritePayslipsPdf(batch, id.SystemFolder, id.ReportStyle, id.ReportMargins, o.pdf,
                                         QString::fromStdString("Recibos " + date.toDisplay()), progress);
    // The PNG path renders the whole report again, separately from the PDF, and saves only page 0,
    // passing 150 to pageImage. Errors from creating the folder are discarded into ec.
    if (!o.pngDir.empty()) {
        const auto report = render::RenderPayslips(batch, id.SystemFolder, id.ReportStyle, id.ReportMargins, progress);
        std::error_code ec;
        fs::create_directories(o.pngDir, ec);
        // The image is named after the template stem: a template "Recibo.xml" gives Recibo.png in
        // the given folder.
        const fs::path png = fs::path(o.pngDir) / (fs::path(batch.templateName).stem().string() + ".png");
        render::SaveImageSafely(report->pageImage(0, 150), png);
        // When both outputs are asked for, the printed page count is the one from this render, not
        // from the PDF.
        pages = report->pageCount();
    }
    // Derived from how far the numbering advanced: first 120 and nextNumber 135 give 15 payslips.
    const int payslips = batch.nextNumber - request.firstNumber;
    std::printf("%d recibo(s), %d página(s). Próximo recibo: %d\n", payslips, pages, batch.nextNumber);
}

// Empty date strings are later replaced by values derived from the processing date. A code of 0
// means none was given. Establishment and cost centre 0 mean all, as the help text says. The
// regime range defaults to 1 to 99.
struct MapOptions {
    std::string name, company, from, to, date, declarationDate, place, pdf, xlsx, csv, bankText;
    int fromEmployee = 1, toEmployee = 9999, establishment = 0, costCentre = 0, regimeFrom = 1, regimeTo = 99;
    int code = 0, year = 0, dayThisBank = 28, dayOtherBanks = 24;
    bool summary = false;
    std::string classes = "1";
};

// Joins the map names with ", " in MapDefinitions order. The result is used both in the help text
// of the name argument and in the unknown-map error.
std::string MapNames() {
    std::string names;
    for (const auto& d : MapDefinitions())
        names += (names.empty() ? "" : ", ") + d.name;
    return names;
}

// Checks the map name and that an output was given before opening the company. Other options are
// checked after the company is opened.
void RunMapCommand(CliContext& ctx, const MapOptions& o) {
    const MapDefinition* def = FindMap(o.name);
    if (!def) throw UserError("Mapa desconhecido: \"" + o.name + "\". Mapas: " + MapNames() + ".");
    if (o.pdf.empty() && o.xlsx.empty() && o.csv.empty())
        throw UserError("Indique o ficheiro a escrever (--pdf, --xlsx ou --csv).");
    ProgramIdentity& id = ctx.identity();
    store::DataModule dm(id);
    dm.OpenCompany(o.company);
    ShowNotices(dm.TakeNotices());
    const std::string company = dm.CurrentCompanyCode;
    // These three maps need a code greater than 0, which selects a bank, a union or an insurer.
    if ((o.name == "transferencias" || o.name == "sindicato" || o.name == "seguro") && o.code <= 0)
        throw UserError("Indique o código do banco, sindicato ou seguro (--code).");

    // When the company has no processing date, today's date is the base for every date default
    // below.
    const Date proc = dm.ProcessingDate.isNull() ? Date::today() : dm.ProcessingDate;
    MapSelection sel;
    sel.companyCode = company;
    sel.companyName = dm.CurrentCompanyName;
    // Without --from or --to, the range is the processing month. A processing date in a 30-day
    // month gives day 1 to day 30, using daysInMonth.
    sel.from = o.from.empty() ? Date(proc.year(), proc.month(), 1) : ParseCliDate(o.from, "--from");
    sel.to = o.to.empty() ? Date(proc.year(), proc.month(), Date::daysInMonth(proc.year(), proc.month()))
                          : ParseCliDate(o.to, "--to");
    sel.date = o.date.empty() ? proc : ParseCliDate(o.date, "--date");
    // The only cross-check of the dates. It runs after both are resolved, so a typed --to earlier
    // than a defaulted --from is also caught.
    if (sel.to < sel.from) throw UserError("A data final (--to) é anterior à inicial (--from).");
    sel.employeeFrom = o.fromEmployee;
    sel.employeeTo = o.toEmployee;
    sel.establishment = o.establishment;
    sel.costCentre = o.costCentre;
    sel.regimeFrom = o.regimeFrom;
    sel.regimeTo = o.regimeTo;
    sel.summary = o.summary;
    sel.code = o.code;
    sel.codeText = o.bankText;
    sel.dayThisBank = o.dayThisBank;
    sel.dayOtherBanks = o.dayOtherBanks;
    // Year 0 (option not given) means the year before the processing date's year.
    sel.year = o.year ? o.year : proc.year() - 1;
    // The declaration date defaults to today, not to the processing date.
    sel.declarationDate =
        o.declarationDate.empty() ? Date::today() : ParseCliDate(o.declarationDate, "--declaration-date");
    sel.place = o.place;
    // Each flag is set if its digit appears anywhere in the text, so "1,2", "12" and "2 3" all
    // work. A text with none of 1, 2 or 3 selects no class, and other characters are ignored.
    sel.classes = {o.classes.find('1') != std::string::npos, o.classes.find('2') != std::string::npos,
                   o.classes.find('3') != std::string::npos};

    render::GuiApplicationGuard gui;
    MapResult result;
    // Unlike the payslips command, errors here are rethrown unchanged after map data is released.
    try {
        CompanyIdentity identity{dm.CurrentCompanyName, company, dm.CurrentCompanyNif};
        result = RunMap(dm.dbFirma(), dm.dbComum(), id.SystemFolder, *def, sel, ProgramVariables(id, identity, proc));
    } catch (...) {
        ReleaseMapData(dm.dbFirma());
        throw;
    }
    ReleaseMapData(dm.dbFirma());
    // CSV and XLSX each rebuild the export rows. Both are written before the PDF template is
    // checked, so a missing template still leaves them on disk.
    if (!o.csv.empty()) ExportCsv(MapExportRows(*def, result), o.csv);
    if (!o.xlsx.empty()) ExportXlsx(MapExportRows(*def, result), o.xlsx);
    if (!o.pdf.empty()) {
        PreparedMap map;
        MapDeveloperOptions plain;
        // Either an outcome other than Ready or an empty template text is reported as a missing
        // template.
        if (PrepareMap(id.SystemFolder, def->templateName, false, id.ReportStyle, result.variables, map, plain) !=
                PrepareOutcome::Ready ||
            map.templateText.empty())
            throw UserError("O modelo \"" + def->templateName + "\" não existe na pasta System/Reports.");
        render::PageSetup setup;
        setup.margins = id.ReportMargins;
        MapPager pager(*def, result, map.templateText);
        const int pages = render::WriteMapPdf(map, pager, setup, o.pdf, QString::fromStdString(def->title));
        std::printf("%d página(s).\n", pages);
    }
    // Always printed, followed by one line per field total with two decimals.
    std::printf("%zu linha(s).\n", result.rows.rows.size());
    for (const auto& [field, total] : MapTotals(*def, result))
        std::printf("%s %s\n", field.c_str(), FormatAmount(total, 2).c_str());
}

struct TransferOptions {
    std::string company, date, execution, out;
    int bank = 0;
};

// The bank code is checked before the company is opened. The transfer file is written only after
// the data is loaded and map data released. A failed write becomes one UserError that lists every
// problem.
void RunTransfers(CliContext& ctx, const TransferOptions& o) {
    ProgramIdentity& id = ctx.identity();
    const Date date = ParseCliDate(o.date, "--date");
    const Date execution = ParseCliDate(o.execution, "--execution");
    // Codes 0 to 2 are refused; only a payment form above 2 counts as a bank.
    if (o.bank <= 2) throw UserError("O banco (--bank) deve ser uma forma de pagamento bancária (código acima de 2).");
    store::DataModule dm(id);
    dm.OpenCompany(o.company);
    ShowNotices(dm.TakeNotices());
    const std::string company = dm.CurrentCompanyCode;
    SalaryTransferOrder order;
    try {
        order = LoadSalaryTransferOrder(dm.dbFirma(), dm.dbComum(), id.SystemFolder, company, date, o.bank, execution);
    } catch (...) {
        ReleaseMapData(dm.dbFirma());
        throw;
    }
    ReleaseMapData(dm.dbFirma());
    // The file is written against the schema found at SystemFolder / kSalaryTransferSchema.
    const SalaryTransferOutcome out = WriteSalaryTransferFile(order, o.out, id.SystemFolder / kSalaryTransferSchema);
    // The problems are joined with CRLF under a heading and thrown with the title "Transferências
    // bancárias".
    if (!out.ok) {
        std::string text = "O ficheiro de transferências não foi criado:";
        for (const auto& p : out.problems)
            text += "\r\n" + p;
        throw UserError(text, "Transferências bancárias");
    }
    // Prints the absolute path of the written file, the number of payments and the total with two
    // decimals.
    std::printf("%s\n%d transferência(s), total %s EUR.\n", fs::absolute(out.file).string().c_str(), out.payments,
                FormatAmount(out.total.toDouble(), 2).c_str());
    // Lists, one per line, the names the writer changed.
    if (!out.nameChanges.empty()) {
        std::printf("Nomes escritos com as letras que o banco aceita:\n");
        for (const auto& line : out.nameChanges)
            std::printf("%s\n", line.c_str());
    }
}

} // namespace

// Each subcommand's options live in a shared_ptr captured by its callback, so the storage that
// CLI11 writes into outlives this function. ctx is captured by reference and must outlive the app.
void RegisterReportCommands(CLI::App& app, CliContext& ctx) {
    auto transferOpts = std::make_shared<TransferOptions>();
    auto* transfers = app.add_subcommand("transfers", "Ficheiro SEPA (pain.001) das transferências dos vencimentos");
    transfers->add_option("--company", transferOpts->company, "Firma (001 a 999)")->required();
    transfers->add_option("--date", transferOpts->date, "Data do processamento")->required();
    transfers->add_option("--bank", transferOpts->bank, "Banco (forma de pagamento, código acima de 2)")->required();
    transfers->add_option("--execution", transferOpts->execution, "Data de execução pedida ao banco")->required();
    transfers->add_option("--out", transferOpts->out, "Ficheiro XML a escrever")->required();
    transfers->callback([transferOpts, &ctx] { RunTransfers(ctx, *transferOpts); });

    auto mapOpts = std::make_shared<MapOptions>();
    auto* map = app.add_subcommand("map", "Imprime um mapa para PDF, XLSX ou CSV");
    // A required positional argument. Its help text lists the current map names.
    map->add_option("name", mapOpts->name, "Mapa: " + MapNames())->required();
    map->add_option("--company", mapOpts->company, "Firma (001 a 999)")->required();
    map->add_option("--from", mapOpts->from, "Desde o dia (por omissão, o 1.º dia do mês do processamento)");
    map->add_option("--to", mapOpts->to, "Até ao dia (por omissão, o último dia desse mês)");
    map->add_option("--date", mapOpts->date, "Data do processamento (mapas de um só processamento)");
    map->add_option("--from-employee", mapOpts->fromEmployee, "Desde o funcionário");
    map->add_option("--to-employee", mapOpts->toEmployee, "Até ao funcionário");
    map->add_option("--establishment", mapOpts->establishment, "Estabelecimento (0: todos)");
    map->add_option("--cost-centre", mapOpts->costCentre, "Centro de custo (0: todos)");
    map->add_option("--regime-from", mapOpts->regimeFrom, "Desde o regime");
    map->add_option("--regime-to", mapOpts->regimeTo, "Até ao regime");
    map->add_flag("--summary", mapOpts->summary, "Incluir resumo no fim do mapa");
    map->add_option("--code", mapOpts->code, "Banco, sindicato ou seguro");
    map->add_option("--year", mapOpts->year, "Ano (declaração anual)");
    map->add_option("--declaration-date", mapOpts->declarationDate, "Data da declaração");
    map->add_option("--place", mapOpts->place, "Localidade (declaração individual)");
    map->add_option("--classes", mapOpts->classes, "Classes da Segurança Social (ex.: 1,2)");
    map->add_option("--pdf", mapOpts->pdf, "Ficheiro PDF a escrever");
    map->add_option("--xlsx", mapOpts->xlsx, "Ficheiro XLSX a escrever");
    map->add_option("--csv", mapOpts->csv, "Ficheiro CSV a escrever");
    map->callback([mapOpts, &ctx] { RunMapCommand(ctx, *mapOpts); });

    auto opts = std::make_shared<PayslipOptions>();
    auto* cmd = app.add_subcommand("payslips", "Imprime os recibos de um processamento para PDF");
    cmd->add_option("--company", opts->company, "Firma (001 a 999)")->required();
    cmd->add_option("--date", opts->date, "Data do processamento")->required();
    cmd->add_option("--pdf", opts->pdf, "Ficheiro PDF a escrever");
    cmd->add_option("--png", opts->pngDir, "Pasta onde escrever a primeira página em PNG");
    // This range check is what lets RunPayslips subtract 1 from the format without a lower-bound
    // check of its own.
    cmd->add_option("--format", opts->format, "Formato: 1 Normal, 2 Verde, 3 Pré-impresso")->check(CLI::Range(1, 3));
    cmd->add_option("--paper", opts->paper, "Papel: A4 ou A5");
    cmd->add_option("--copies", opts->copies, "Número de vias (1 a 9)");
    cmd->add_option("--first", opts->first, "Número do primeiro recibo");
    // Here --from and --to are employee numbers. In the map command they are dates, and the
    // employee range is --from-employee and --to-employee.
    cmd->add_option("--from", opts->from, "Desde o funcionário");
    cmd->add_option("--to", opts->to, "Até ao funcionário");
    cmd->callback([opts, &ctx] { RunPayslips(ctx, *opts); });
}

} // namespace tavernix

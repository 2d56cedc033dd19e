// Commands of the pay runs: process normal|special, runs list|delete, lines,
// manual show|add|change|delete|irs|obs, demo.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fmt/format.h>
#include <functional>
#include <memory>

#include "app/cli_register.h"
#include "base/Date.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/MoneyText.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "payroll/Demo.h"
#include "payroll/ManualProcessing.h"
#include "payroll/Processing.h"
#include "payroll/RunListing.h"
#include "payroll/Runs.h"
#include "shell/Operations.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/PaySettings.h"
#include "store/PayrollStore.h"

namespace tavernix {

namespace {

// The withholding's notices and warnings, after the progress lines.
void PrintMessages(const tavernix::payroll::ProcessingResult& r) {
    // Messages go to standard output, unlike notices, which go to standard error. Every carriage
    // return is removed, so "a\r\nb" prints as "a\nb".
    for (const auto& m : r.messages) {
        std::string text = m;
        std::erase(text, '\r');
        std::fprintf(stdout, "Aviso: %s\n", text.c_str());
    }
}

// The common database and the company's own, opened (and upgraded when an earlier build
// wrote them) through the company session for one command.
struct CompanyFiles {
    // session is declared before firm, and members are built in declaration order, so the
    // constructor body can read the already-opened session. firm is default-built and then
    // assigned from the loaded value.
    store::CompanySession session;
    store::CompanyPay firm;

    CompanyFiles(ProgramIdentity& id, const std::string& code) : session(id.UserDataPath(), id.SystemFolder, code) {
        ShowNotices(session.TakeNotices());
        // An empty result means the code has no company record in the common database. It is
        // refused before any command reads the company file.
        auto f = store::LoadCompanyPay(session.common(), session.code());
        if (!f) throw UserError("A firma " + session.code() + " não existe.");
        firm = *f;
    }
    store::Database& common() { return session.common(); }
    store::Database& company() { return session.company(); }
};

// Each bound is checked on its own against 1 to 9999. For example, --from 0 or --to 10000 is
// refused with the same message.
void CheckRange(int from, int to) {
    if (from < 1 || from > 9999 || to < 1 || to > 9999) throw UserError("Os números de funcionário vão de 1 a 9999.");
}

// What the run had to tell, after it: on standard error, as the console shows a dialog.
void PrintNotices(const shell::RunOutcome& outcome) {
    // Notices go to standard error, after the run and its messages.
    for (const auto& notice : outcome.notices)
        std::fprintf(stderr, "%s\n", notice.text.c_str());
}

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
}

// The flush makes each progress line appear at once, even when stdout is a pipe or a file and is
// therefore block-buffered.
void PrintProgress(const std::string& line) {
    PrintLine(line);
    std::fflush(stdout);
}

// The withholding's calculation on the standard output, between the progress lines.
payroll::CalculationTrace TraceTo(bool wanted) {
    // An empty trace means no calculation output. Otherwise the text is written as given, with no
    // newline added.
    if (!wanted) return {};
    return [](const std::string& text) { std::fputs(text.c_str(), stdout); };
}

void RegisterProcess(CLI::App& app, CliContext& ctx) {
    auto* process = app.add_subcommand("process", "Processamento de vencimentos");
    process->require_subcommand(1);

    struct NormalOpts {
        std::string company, date;
        // With these defaults, omitting --from and --to processes every employee number.
        int from = 1, to = 9999;
        // nullopt leaves the choice to the run, which uses the company's days, as the help text
        // says.
        std::optional<double> salaryDays, mealDays;
        bool trace = false;
    };
    auto n = std::make_shared<NormalOpts>();
    auto* normal =
        process->add_subcommand("normal", "Processamento automático dos abonos da ficha de cada funcionário");
    normal->add_option("--company", n->company, "Código da firma (NNN)")->required();
    normal->add_option("--date", n->date, "Data do processamento")->required();
    normal->add_option("--from", n->from, "Desde o funcionário nº");
    normal->add_option("--to", n->to, "Até ao funcionário nº");
    normal->add_option("--salary-days", n->salaryDays, "Dias de vencimento (por omissão os da firma)");
    normal->add_option("--meal-days", n->mealDays, "Dias de alimentação (por omissão os da firma)");
    normal->add_flag("--trace", n->trace, "Mostra o cálculo do IRS de cada funcionário (modo de desenvolvimento)");
    normal->callback([&ctx, n] {
        // The date and the range are checked before ProcessRun is called, so a bad option fails
        // before any run starts.
        const Date date = ParseCliDate(n->date, "--date");
        CheckRange(n->from, n->to);
        // Progress lines stream during the run through PrintProgress. The result's messages and
        // then the notices are printed only after it returns.
        const auto outcome = shell::ProcessRun(
            ctx.identity(), {n->company, date, n->from, n->to, n->salaryDays, n->mealDays, TraceTo(n->trace)},
            PrintProgress);
        PrintMessages(outcome.result);
        PrintNotices(outcome);
    });

    struct SpecialOpts {
        std::string company, date;
        int from = 1, to = 9999, item = 0;
        // 30 is used when --quantity is omitted.
        double quantity = 30;
        std::optional<double> months;
        bool trace = false;
    };
    auto sp = std::make_shared<SpecialOpts>();
    auto* special =
        process->add_subcommand("special", "Processamento especial de um só abono para todos os funcionários");
    special->add_option("--company", sp->company, "Código da firma (NNN)")->required();
    special->add_option("--date", sp->date, "Data do processamento")->required();
    special->add_option("--item", sp->item, "Código do abono a processar")->required();
    auto* quantity = special->add_option("--quantity", sp->quantity, "Quantidade (\"Dias de Vencimento\")");
    auto* months =
        special->add_option("--months", sp->months, "Meses de serviço de um subsídio proporcional (em vez de dias)");
    // Giving both --quantity and --months is a parse error, so a proportional subsidy uses months
    // and never also the quantity.
    quantity->excludes(months);
    special->add_option("--from", sp->from, "Desde o funcionário nº");
    special->add_option("--to", sp->to, "Até ao funcionário nº");
    special->add_flag("--trace", sp->trace, "Mostra o cálculo do IRS de cada funcionário (modo de desenvolvimento)");
    special->callback([&ctx, sp] {
        const Date date = ParseCliDate(sp->date, "--date");
        CheckRange(sp->from, sp->to);
        const auto outcome = shell::ProcessSpecialRun(
            ctx.identity(),
            {sp->company, date, sp->from, sp->to, sp->item, sp->quantity, sp->months, TraceTo(sp->trace)},
            PrintProgress);
        PrintMessages(outcome.result);
        PrintNotices(outcome);
    });
}

void RegisterRuns(CLI::App& app, CliContext& ctx) {
    auto* runs = app.add_subcommand("runs", "Processamentos efectuados");
    runs->require_subcommand(1);

    auto company = std::make_shared<std::string>();
    auto* list = runs->add_subcommand("list", "Lista as datas dos processamentos da firma");
    list->add_option("--company", *company, "Código da firma (NNN)")->required();
    list->callback([&ctx, company] {
        CompanyFiles files(ctx.identity(), *company);
        // The company's current processing date, DAT_PROC, is marked "(actual)" in the listing.
        const auto dates = payroll::ListRuns(files.company());
        if (dates.empty()) {
            PrintLine("A firma " + files.firm.CODI + " não tem processamentos.");
            return;
        }
        PrintLine("Data do Processamento");
        for (const auto& d : dates)
            PrintLine(d.toDisplay() + (d == files.firm.DAT_PROC ? "  (actual)" : ""));
    });

    // The fields are company, first date and last date, bound to the three options in that order.
    auto del = std::make_shared<std::tuple<std::string, std::string, std::string>>();
    auto* remove = runs->add_subcommand("delete", "Apaga os processamentos de um intervalo de datas");
    remove->add_option("--company", std::get<0>(*del), "Código da firma (NNN)")->required();
    remove->add_option("--from", std::get<1>(*del), "Primeira data")->required();
    remove->add_option("--to", std::get<2>(*del), "Última data")->required();
    remove->callback([&ctx, del] {
        // Both dates are parsed before the company files are opened, so a bad date fails without
        // touching the data.
        const Date from = ParseCliDate(std::get<1>(*del), "--from");
        const Date to = ParseCliDate(std::get<2>(*del), "--to");
        CompanyFiles files(ctx.identity(), std::get<0>(*del));
        // Counted inside the deletion's own transaction: a run stored meanwhile by another
        // station cannot make the count wrong.
        const int gone = store::DeleteRunLines(files.company(), from, to);
        // Singular or plural wording. For example, gone = 3 prints "Apagados 3 processamentos
        // entre" followed by the two dates.
        PrintLine((gone == 1 ? std::string("Apagado 1 processamento")
                             : "Apagados " + std::to_string(gone) + " processamentos") +
                  " entre " + from.toDisplay() + " e " + to.toDisplay() + ".");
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
        // The employee must exist in the company before its lines are read.
        auto employee = store::LoadEmployee(files.company(), o->employee);
        if (!employee)
            throw UserError("O funcionário " + std::to_string(o->employee) + " não existe na firma " + files.firm.CODI +
                            ".");
        store::RunLines lines;
        // The same date is used as both range bounds, with the employee filter, so only that
        // employee's lines of that one run are kept; only the line part of each loaded record is
        // moved out.
        for (auto& s : store::LoadLines(files.company(), date, date, o->employee))
            lines.push_back(std::move(s.line));
        // Item descriptions and group names come from the common database; the lines come from the
        // company's own.
        std::fputs(payroll::FormatEmployeeRun(files.firm, *employee, date, lines, store::LoadItems(files.common()),
                                              store::LoadGroupNames(files.common()))
                       .c_str(),
                   stdout);
        // Only IRS-group lines of type 'C' add these two extra lines. An empty table or a zero
        // exempt amount is not printed.
        for (const auto& l : lines)
            if (l.grup == store::group::Irs && l.tipo == 'C') {
                if (!l.tabIrs.empty()) PrintLine("Tabela de IRS: " + l.tabIrs);
                if (l.irsJovem != 0) PrintLine("IRS Jovem, rendimento isento: " + FormatAmount(l.irsJovem) + " €");
            }
    });
}

// The employee's lines of the run as manual processing shows them, numbered for
// "manual change" and "manual delete", and the totals panel.
void PrintManual(const payroll::ManualProcessing& m) {
    PrintLine(fmt::format("Funcionário {} - {}   Processamento de {}", m.employeeNumber(), m.employee().NOME,
                          m.date().toDisplay()));
    PrintLine(fmt::format("{:>3}  {:>5}  {:<30} {:>10} {:>12} {:>12}  {}", "Nº", "Cód.", "Descrição", "Quant.", "Valor",
                          "Total", "Mês ref."));
    // Numbering starts at 1 and follows listLines' order. This matches the --line that lineAt
    // reads for "manual change" and "manual delete".
    int n = 0;
    for (const auto& l : m.listLines())
        PrintLine(fmt::format("{:>3}  {:>5}  {:<30} {:>10} {:>12} {:>12}  {}", ++n, l.line.abon, l.description,
                              FormatQuantity(l.line.quan), FormatAmount(l.line.valo), FormatAmount(l.line.tota),
                              l.line.mref.toDisplay()));
    PrintLine("");
    // The totals panel is printed after a blank line, one caption and amount per row.
    for (const auto& l : payroll::ManualTotalsPanel(m.totals()))
        PrintLine(fmt::format("{:<20} {:>12}", l.caption, FormatAmount(l.amount)));
}

void RegisterManual(CLI::App& app, CliContext& ctx) {
    auto* manual = app.add_subcommand("manual", "Processamento manual de um funcionário num processamento");
    manual->require_subcommand(1);

    struct Opts {
        std::string company, date, text;
        int employee = 0, line = 0;
        std::optional<int> item;
        // Optionals tell "not given" apart from any value, which "change" needs in order to keep a
        // line's current field.
        std::optional<std::string> quantity, value, amount; // amounts as a clerk types them: "2,5", "150,00"
    };
    // Amounts in the Portuguese or the plain form, read by the one money text module.
    auto amount = [](const std::optional<std::string>& text, const char* option) -> std::optional<double> {
        // An omitted option gives nullopt; text that ParseAmount rejects is an error naming the
        // option.
        if (!text) return std::nullopt;
        auto v = ParseAmount(*text);
        if (!v) throw UserError("O valor \"" + *text + "\" de " + option + " não é um número válido.");
        return v;
    };
    // One Opts object is shared by every manual subcommand. Exactly one subcommand is required, so
    // the fields of different subcommands never mix in one call.
    auto o = std::make_shared<Opts>();
    // Opens the employee's run, applies the change and saves it as leaving the employee does.
    auto run = [&ctx, o](const std::function<void(payroll::ManualProcessing&)>& change) {
        ProgramIdentity& id = ctx.identity();
        // The manual run works on the data module, as the window does.
        store::DataModule tdm(id);
        tdm.OpenCompany(o->company);
        ShowNotices(tdm.TakeNotices());
        // An empty --date falls back to the data module's ProcessingDate.
        const Date date = o->date.empty() ? tdm.ProcessingDate : ParseCliDate(o->date, "--date");
        Notices notices;
        payroll::ManualSession session(tdm, store::LoadPaySettings(tdm.dbComum(), id.settings(), &notices));
        ShowNotices(notices);
        session->load(o->employee, date);
        change(*session);
        // Called for every subcommand. For "show" the change does nothing, so any write depends on
        // what saveIfChanged finds.
        session->saveIfChanged();
        PrintManual(*session);
    };
    // Adds the three options that every manual subcommand shares to the given subcommand.
    auto common = [o](CLI::App* c) {
        c->add_option("--company", o->company, "Código da firma (NNN)")->required();
        c->add_option("--employee", o->employee, "Número do funcionário")->required();
        c->add_option("--date", o->date, "Data do processamento (por omissão o último processamento da firma)");
    };
    auto lineAt = [o](const payroll::ManualProcessing& m) {
        const auto lines = m.listLines();
        if (o->line < 1 || o->line > int(lines.size()))
            throw UserError("A linha " + std::to_string(o->line) + " não existe (o funcionário tem " +
                            std::to_string(lines.size()) + " linhas de abonos e descontos).");
        return lines[std::size_t(o->line - 1)];
    };

    auto* show = manual->add_subcommand("show", "Mostra as linhas e os totais");
    common(show);
    show->callback([run] { run([](payroll::ManualProcessing&) {}); });

    auto* add = manual->add_subcommand("add", "Insere um abono ou desconto");
    common(add);
    add->add_option("--item", o->item, "Código do abono ou desconto")->required();
    add->add_option("--quantity", o->quantity, "Quantidade (quando o abono a pede)");
    add->add_option("--value", o->value, "Valor unitário (quando o abono o pede)");
    add->callback([run, o, amount] {
        // Omitted values become 0 here, unlike "change", which keeps the old ones.
        const double q = amount(o->quantity, "--quantity").value_or(0), v = amount(o->value, "--value").value_or(0);
        // --item is required for "add", so the optional is set when this runs.
        run([o, q, v](payroll::ManualProcessing& m) { m.insertLine(*o->item, q, v); });
    });

    auto* change = manual->add_subcommand("change", "Emenda uma linha (nº da lista de \"show\")");
    common(change);
    change->add_option("--line", o->line, "Número da linha")->required();
    change->add_option("--item", o->item, "Novo código do abono ou desconto");
    change->add_option("--quantity", o->quantity, "Nova quantidade");
    change->add_option("--value", o->value, "Novo valor unitário");
    change->callback([run, o, lineAt, amount] {
        // Both values are parsed before the run opens any data. They stay optional so that omitted
        // ones fall back to the line's current values.
        const auto q = amount(o->quantity, "--quantity"), v = amount(o->value, "--value");
        run([o, lineAt, q, v](payroll::ManualProcessing& m) {
            // The line is found inside the change, after the run is loaded, so the number refers
            // to the same list that "show" prints.
            const auto shown = lineAt(m);
            // Any omitted --item, --quantity or --value keeps the line's current code, quantity or
            // unit value.
            m.changeLine(shown.index, o->item.value_or(shown.line.abon), q.value_or(shown.line.quan),
                         v.value_or(shown.line.valo));
        });
    });

    auto* remove = manual->add_subcommand("delete", "Apaga uma linha (nº da lista de \"show\")");
    common(remove);
    remove->add_option("--line", o->line, "Número da linha")->required();
    // The number is resolved against the freshly loaded lines, then deleted by that line's index.
    remove->callback([run, lineAt] { run([lineAt](payroll::ManualProcessing& m) { m.deleteLine(lineAt(m).index); }); });

    auto* irs = manual->add_subcommand("irs", "Altera manualmente o valor de IRS");
    common(irs);
    irs->add_option("--amount", o->amount, "Novo valor de IRS")->required();
    irs->callback([run, o, amount] {
        // --amount is required, so the parsed amount is always present when this line is reached.
        const double a = *amount(o->amount, "--amount");
        run([a](payroll::ManualProcessing& m) { m.overrideIrs(a); });
    });

    auto* obs = manual->add_subcommand("obs", "Grava as observações do funcionário neste processamento");
    common(obs);
    obs->add_option("--text", o->text, "Observações")->required();
    // The text is stored as given, and an empty string is accepted.
    obs->callback([run, o] { run([o](payroll::ManualProcessing& m) { m.setObservation(o->text); }); });
}

void RegisterDemo(CLI::App& app, CliContext& ctx) {
    auto* demo = app.add_subcommand("demo", "Cria a firma de demonstração 001 e processa o mês anterior");
    demo->callback([&ctx] {
        ProgramIdentity& id = ctx.identity();
        PrintLine("A criar a firma de demonstração 001 ...");
        // Today's date is passed to RunDemo, and each of its progress lines is printed at once.
        const auto r = payroll::RunDemo(id, Date::today(), [](const std::string& line) { PrintLine(line); });
        PrintLine("");
        PrintLine("Firma " + r.companyCode + ": " + std::to_string(r.employees) + " funcionários, processamento de " +
                  r.runDate.toDisplay() + " (" + std::to_string(r.processed) + " processados).");
        PrintLine("Total de abonos:               " + payroll::FormatEuros(r.earnings));
        PrintLine("Segurança Social (funcionário): " + payroll::FormatEuros(r.employeeSocialSecurity));
        PrintLine("I.R.S. retido:                 " + payroll::FormatEuros(r.irs));
        PrintLine("Líquido a pagar:               " + payroll::FormatEuros(r.net));
        PrintLine("Segurança Social (patronato):  " + payroll::FormatEuros(r.employerSocialSecurity));
        PrintLine("");
        PrintLine("Veja as linhas de um funcionário com:");
        // The suggested command uses the demo's own run date, so it can be copied as shown.
        PrintLine("  tavernix-cli lines --company 001 --employee 1 --date " + r.runDate.toDisplay());
    });
}

} // namespace

// Subcommands are added in this order, which is also the order CLI11 lists them in its help.
void RegisterPayrollCommands(CLI::App& app, CliContext& ctx) {
    RegisterProcess(app, ctx);
    RegisterRuns(app, ctx);
    RegisterLines(app, ctx);
    RegisterManual(app, ctx);
    RegisterDemo(app, ctx);
}

} // namespace tavernix

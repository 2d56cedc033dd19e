// Commands for companies, employees and their fixed items.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fmt/format.h>
#include <memory>

#include "app/cli_register.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "masterdata/Companies.h"
#include "masterdata/EmployeeImport.h"
#include "masterdata/Employees.h"
#include "masterdata/FieldRules.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/PayrollStore.h"

namespace tavernix {

namespace {

namespace fs = std::filesystem;
using namespace masterdata;

// The common database of the installation; made from its template when the program folder
// has none yet, as the desktop program does at start.
std::unique_ptr<store::Database> openCommon(ProgramIdentity& id) {
    // The common database is looked for in the user data folder. When it is missing, the default
    // database files are made first. An error while checking with the error_code overload counts
    // as missing, so nothing throws here and the template route is tried instead.
    const fs::path file = id.UserDataPath() / "DbFirmas.abs";
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        Notices problems;
        // Problems met while making the files are collected and shown whether or not the making
        // succeeded, so the user sees partial failures too.
        const bool made = store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder, &problems);
        ShowNotices(problems);
        // A UserError is caught in main, printed as "Erro:" and ends the program with exit code 1.
        if (!made) throw UserError("Não foi possível criar a base de dados comum " + file.string() + ".");
    }
    // Through the one opening, so an earlier build's file is upgraded (and a damaged or locked
    // one refused with its message) before a company is added to it or listed from it.
    Notices told;
    // Notices from opening the file are shown before the database is returned, so warnings come
    // before any output of the command itself.
    auto common = store::OpenCommonFile(id.UserDataPath(), id.SystemFolder, {}, &told);
    ShowNotices(told);
    return common;
}

std::string companyCodeOption(const std::string& typed) {
    return store::CompanyCodeOf(typed);
}

// An empty text means the option was not given, because string options stay empty when omitted, so
// nullopt lets the caller choose the default. Any other text that ParseDecimal rejects becomes an
// error naming the option: "abc" for --meal fails with "Valor inválido em --meal", while an
// omitted --meal gives nullopt and then value_or(0) gives 0.
std::optional<double> decimalOption(const std::string& text, const std::string& option) {
    if (text.empty()) return std::nullopt;
    auto v = ParseDecimal(text);
    if (!v) throw UserError("Valor inválido em " + option + ": \"" + text + "\".");
    return v;
}

// Two decimal places; the employee list uses it for the salary column.
std::string money(double v) {
    return FormatPlain(v, 2);
}

} // namespace

// Each callback captures ctx by reference, so ctx must live until parsing ends, as it does in
// main's scope. No callback opens any data before its command is chosen.
void RegisterMasterdataCommands(CLI::App& app, CliContext& ctx) {
    // ---------------------------------------------------------------- company
    auto* company = app.add_subcommand("company", "Firmas");
    // "company" given alone, or followed by an unknown word, is a parse error.
    company->require_subcommand(1);

    // All options are strings, so an omitted option stays empty and can be left out of the row.
    struct CompanyAdd {
        std::string code, name, nif, salaryDays, mealDays;
    };
    // The options bind to the fields of this shared object, and the callback copies the pointer.
    // The storage therefore outlives this function and is still valid when the callback runs after
    // parsing.
    auto ca = std::make_shared<CompanyAdd>();
    auto* add = company->add_subcommand("add", "Cria uma firma e a sua base de dados");
    add->add_option("--code", ca->code, "Número da firma (001 a 999)")->required();
    add->add_option("--name", ca->name, "Nome")->required();
    add->add_option("--nif", ca->nif, "Nº de Pessoa Colectiva");
    add->add_option("--salary-days", ca->salaryDays, "Dias de vencimento");
    add->add_option("--meal-days", ca->mealDays, "Dias de alimentação");
    add->callback([&ctx, ca]() {
        ProgramIdentity& id = ctx.identity();
        auto common = openCommon(id);
        store::Row values;
        // Only the given options are written into the row; omitted NIF or day counts are left out
        // rather than stored as empty text.
        values.set("CODI", companyCodeOption(ca->code));
        values.set("NOME", ca->name);
        if (!ca->nif.empty()) values.set("NFISCAL", ca->nif);
        if (!ca->salaryDays.empty()) values.set("DIA_VENC", ca->salaryDays);
        if (!ca->mealDays.empty()) values.set("DIA_ALIM", ca->mealDays);
        // CreateCompany's notices go to standard error before its outcome is checked.
        auto r = CreateCompany(id, *common, values);
        for (const auto& n : r.notices)
            std::fprintf(stderr, "%s\n", n.text.c_str());
        // The company can already be registered in the common database even though its own
        // database was not made, so this is reported as an error after the notices.
        if (!r.databaseCreated)
            throw UserError("A firma " + r.code + " foi registada, mas a sua base de dados não foi criada.");
        std::printf("Firma %s criada: %s\n", r.code.c_str(), CompanyDatabaseFile(id, r.code).string().c_str());
    });

    auto* list = company->add_subcommand("list", "Lista as firmas");
    list->callback([&ctx]() {
        ProgramIdentity& id = ctx.identity();
        auto common = openCommon(id);
        // Tab-separated output for scripts: code, name, NIF, Ativa or Inativa, and processing
        // date.
        for (const auto& c : ListCompanies(*common))
            std::printf("%s\t%s\t%s\t%s\t%s\n", c.code.c_str(), c.name.c_str(), c.nif.c_str(),
                        c.active ? "Ativa" : "Inativa", c.processingDate.toDisplay().c_str());
    });

    // ---------------------------------------------------------------- employee
    auto* employee = app.add_subcommand("employee", "Funcionários");
    employee->require_subcommand(1);

    // number is an int, so CLI11 rejects non-numeric text at parse time. The other fields are
    // strings, so they can be checked as empty.
    struct EmployeeAdd {
        std::string company, name, salary, meal, married, holders, disabled, dependants, nif, niss, birth, admission,
            fixedRate, hours;
        int number = 0;
    };
    auto ea = std::make_shared<EmployeeAdd>();
    auto* eadd = employee->add_subcommand("add", "Cria um funcionário com os seus abonos automáticos");
    eadd->add_option("--company", ea->company, "Número da firma")->required();
    eadd->add_option("--number", ea->number, "Número do funcionário (1 a 9999)")->required();
    eadd->add_option("--name", ea->name, "Nome")->required();
    eadd->add_option("--salary", ea->salary, "Vencimento mensal")->required();
    eadd->add_option("--meal", ea->meal, "Subsídio de alimentação diário");
    eadd->add_option("--married", ea->married, "Casado (S ou N)");
    eadd->add_option("--holders", ea->holders, "Titulares (1 ou 2)");
    eadd->add_option("--disabled", ea->disabled, "Deficiente (S ou N)");
    eadd->add_option("--dependants", ea->dependants, "Dependentes (0 a 9)");
    eadd->add_option("--nif", ea->nif, "Nº de contribuinte");
    eadd->add_option("--niss", ea->niss, "Nº de beneficiário da Segurança Social");
    eadd->add_option("--birth", ea->birth, "Data de nascimento");
    eadd->add_option("--admission", ea->admission, "Data de admissão");
    eadd->add_option("--fixed-rate", ea->fixedRate, "Taxa fixa de IRS (%)");
    eadd->add_option("--hours", ea->hours, "Horas por semana");
    eadd->callback([&ctx, ea]() {
        ProgramIdentity& id = ctx.identity();
        // The session opens the common and the company databases for the typed code. Its notices
        // are shown before any check or write.
        store::CompanySession session(id.UserDataPath(), id.SystemFolder, ea->company);
        ShowNotices(session.TakeNotices());
        auto* common = &session.common();
        auto* firma = &session.company();
        // dbs refers to the session's databases through these pointers, so it is only valid while
        // the session lives, which is for this callback.
        CompanyDatabases dbs{*common, *firma};
        // Locked before the number is checked: two stations cannot both find it free.
        store::CompanyWriteTransaction t(*firma);
        // Each of the four check results is handled. Zero and OutOfRange share one message because
        // both fall outside 1 to 9999.
        switch (CheckNewEmployeeNumber(*firma, ea->number)) {
        case EmployeeNumberCheck::Zero:
        case EmployeeNumberCheck::OutOfRange:
            throw UserError("O número do funcionário tem de ser entre 1 e 9999.");
        case EmployeeNumberCheck::Exists:
            throw UserError(DuplicateEmployeeMessage(ea->number));
        case EmployeeNumberCheck::Ok:
            break;
        }
        NewEmployee input;
        input.number = ea->number;
        input.name = ea->name;
        // --salary is required, so decimalOption only returns nullopt for an empty string. Text
        // that does not parse throws here, before the transaction is committed.
        input.salary = decimalOption(ea->salary, "--salary").value_or(0);
        input.mealAllowance = decimalOption(ea->meal, "--meal").value_or(0);
        // The record built from input is the base, and the options below overwrite single columns
        // in it.
        store::Row row = NewEmployeeRecord(dbs, input);
        // --salary is always given here, so a salary of 0 is a value, not a field left empty.
        row.set("VENC", input.salary);
        // put writes a column only when its option was given, so the record's own value stays
        // otherwise.
        auto put = [&](const char* col, const std::string& v) {
            if (!v.empty()) row.set(col, v);
        };
        put("CASA", ea->married);
        put("TITU", ea->holders);
        put("DEFI", ea->disabled);
        put("DEPE", ea->dependants);
        put("NFiscal", ea->nif);
        put("NSEGSOC", ea->niss);
        put("NASC", ea->birth);
        // The admission date is written to two columns, CONI and ZDATAADMI.
        put("CONI", ea->admission);
        put("ZDATAADMI", ea->admission);
        put("IRS", ea->fixedRate);
        // When --hours is given, any HORA already in the built record is removed first. It is then
        // set again only if HourlyWage yields a value from the salary and the given hours, so a
        // stale hourly wage never sits next to new hours.
        if (!ea->hours.empty()) {
            put("HORS", ea->hours);
            row.remove("HORA");
            if (auto h = HourlyWage(input.salary, decimalOption(ea->hours, "--hours"))) row.set("HORA", *h);
        }
        // The employee and the items the new-employee dialog adds go in together or not at all.
        store::GuardFile(*firma, [&] {
            // Inside GuardFile: the employee row and then its automatic items.
            SaveNewEmployee(dbs, row);
            AddNewEmployeeAutomaticItems(*firma, input);
        });
        // The commit runs only if both steps returned without throwing. An exception skips it and
        // reaches main's handlers.
        t.commit();
        std::printf("Funcionário %d criado: %s\n", ea->number, ea->name.c_str());
    });

    // Shared for the same reason as the option structs: the bound string must outlive this
    // function.
    auto elistCompany = std::make_shared<std::string>();
    auto* elist = employee->add_subcommand("list", "Lista os funcionários de uma firma");
    elist->add_option("--company", *elistCompany, "Número da firma")->required();
    elist->callback([&ctx, elistCompany]() {
        ProgramIdentity& id = ctx.identity();
        store::CompanySession session(id.UserDataPath(), id.SystemFolder, *elistCompany);
        ShowNotices(session.TakeNotices());
        // Tab-separated: number, name, NIF, salary with two decimals, and Ativo or Inativo.
        for (const auto& e : ListEmployees(session.company()))
            std::printf("%d\t%s\t%s\t%s\t%s\n", e.number, e.name.c_str(), e.nif.c_str(), money(e.salary).c_str(),
                        e.active ? "Ativo" : "Inativo");
    });

    struct EmployeeImportArgs {
        std::string company, file;
    };
    auto ei = std::make_shared<EmployeeImportArgs>();
    auto* eimp = employee->add_subcommand("import", "Importa funcionários de um ficheiro CSV (UTF-8)");
    eimp->add_option("--company", ei->company, "Número da firma")->required();
    eimp->add_option("file", ei->file, "Ficheiro CSV")->required();
    eimp->callback([&ctx, ei]() {
        ProgramIdentity& id = ctx.identity();
        store::CompanySession session(id.UserDataPath(), id.SystemFolder, ei->company);
        ShowNotices(session.TakeNotices());
        auto* common = &session.common();
        auto* firma = &session.company();
        // The CSV path is taken relative to StartFolder, where the command was typed, even though
        // main has moved the working folder there.
        auto r = ImportEmployeesCsv({*common, *firma}, fs::absolute(id.StartFolder / ei->file));
        // Any problem rejects the whole file. The formatted problems are appended to the error, so
        // exit code 1 carries every problem found.
        if (!r.problems.empty())
            throw UserError("O ficheiro tem erros; nenhum funcionário foi importado.\n" +
                            FormatImportProblems(r.problems));
        std::printf("%d funcionário(s) importado(s).\n", r.imported);
    });

    // ---------------------------------------------------------------- item
    auto* item = app.add_subcommand("item", "Abonos automáticos");
    item->require_subcommand(1);
    // The employee and item numbers are ints, parsed by CLI11; quantity and value stay text so
    // that omission can be told apart from 0.
    struct ItemAdd {
        std::string company, quantity, value;
        int employee = 0, item = 0;
    };
    auto ia = std::make_shared<ItemAdd>();
    auto* iadd = item->add_subcommand("add", "Acrescenta um abono automático a um funcionário");
    iadd->add_option("--company", ia->company, "Número da firma")->required();
    iadd->add_option("--employee", ia->employee, "Número do funcionário")->required();
    iadd->add_option("--item", ia->item, "Código do abono")->required();
    iadd->add_option("--quantity", ia->quantity, "Quantidade");
    iadd->add_option("--value", ia->value, "Valor unitário");
    iadd->callback([&ctx, ia]() {
        ProgramIdentity& id = ctx.identity();
        store::CompanySession session(id.UserDataPath(), id.SystemFolder, ia->company);
        ShowNotices(session.TakeNotices());
        auto* common = &session.common();
        auto* firma = &session.company();
        // An omitted --quantity or --value is passed as 0.
        AddAutomaticItem({*common, *firma}, ia->employee, ia->item,
                         decimalOption(ia->quantity, "--quantity").value_or(0),
                         decimalOption(ia->value, "--value").value_or(0));
        std::printf("Abono %d acrescentado ao funcionário %d.\n", ia->item, ia->employee);
    });
}

} // namespace tavernix

#include <gtest/gtest.h>

#include "Installation.h"
#include "base/UserError.h"
#include "masterdata/EmployeeImport.h"
#include "masterdata/Employees.h"
#include "masterdata/TableAccess.h"
#include "payroll/AutomaticItemLines.h"

using namespace tavernix;
using namespace tavernix::masterdata;

namespace {

void addEmployee(test::Installation& inst, int number, const std::string& name, double salary = 0, double meal = 0) {
    CompanyDatabases dbs{inst.common(), inst.company()};
    NewEmployee n{number, name, salary, meal};
    store::Row row = NewEmployeeRecord(dbs, n);
    // The dialog leaves a zero salary empty, to be typed in the employee window.
    if (salary == 0) row.set("VENC", 0.0);
    SaveNewEmployee(dbs, row);
    AddNewEmployeeAutomaticItems(inst.company(), n);
}

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const UserError& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(EmployeeNumber, ProposalAtTheEndsOfTheRange) {
    test::Installation inst;
    auto& db = inst.company();
    EXPECT_EQ(ProposeEmployeeNumber(db), 1);
    addEmployee(inst, 5, "Ana");
    EXPECT_EQ(ProposeEmployeeNumber(db), 6);
    addEmployee(inst, 9999, "Rui");
    EXPECT_EQ(ProposeEmployeeNumber(db), 0);
    EXPECT_EQ(CheckNewEmployeeNumber(db, 0), EmployeeNumberCheck::Zero);
    EXPECT_EQ(CheckNewEmployeeNumber(db, 5), EmployeeNumberCheck::Exists);
    EXPECT_EQ(CheckNewEmployeeNumber(db, 10000), EmployeeNumberCheck::OutOfRange);
    EXPECT_EQ(CheckNewEmployeeNumber(db, 6), EmployeeNumberCheck::Ok);
    EXPECT_EQ(DuplicateEmployeeMessage(5), "Já existe um funcionário com o numero 5");
}

TEST(NewEmployee, RecordAndAutomaticItems) {
    test::Installation inst;
    addEmployee(inst, 1, "Ana Silva", 1000, 7.5);
    addEmployee(inst, 2, "Rui Costa", 0, 0);
    auto e = LoadEmployee(inst.company(), 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text("ACTIVO"), "S");
    EXPECT_EQ(e->text("SEXO"), "M");
    EXPECT_EQ(e->text("DEFI"), "N");
    EXPECT_EQ(e->optionalInteger("C_PAGA"), 2);
    for (const char* c : {"C_REGI", "C_CRSS", "C_ESTA", "C_CUST", "C_IRT", "C_CONT", "C_SEGU", "C_SIND"})
        EXPECT_EQ(e->optionalInteger(c), 1) << c;
    EXPECT_EQ(e->optionalNumber("VENC"), 1000);
    EXPECT_EQ(e->optionalNumber("SUBA"), 7.5);
    EXPECT_EQ(e->optionalNumber("HORA"), 5.77);

    auto items = SelectRows(inst.company(), "auto", {}, {{"C_FUNC", "C_ABON"}});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].optionalInteger("C_ABON"), 1);
    EXPECT_EQ(items[1].optionalInteger("C_ABON"), 3);
    for (const auto& i : items) {
        EXPECT_EQ(i.optionalInteger("C_FUNC"), 1);
        EXPECT_EQ(i.optionalNumber("QUAN"), 0);
        EXPECT_EQ(i.optionalNumber("VALO"), 0);
    }
}

TEST(HourlyWage, Rule) {
    EXPECT_EQ(HourlyWage(1000.0, 40.0), 5.77);
    EXPECT_EQ(HourlyWage(1000.0, 0.0), std::nullopt);
    EXPECT_EQ(HourlyWage(0.0, 40.0), std::nullopt);
    EXPECT_EQ(HourlyWage(std::nullopt, 40.0), std::nullopt);
    EXPECT_EQ(HourlyWage(760.0, 37.5), 4.68); // 9120 / 1950 = 4.6769...
}

TEST(ValidateEmployee, WindowChecks) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    addEmployee(inst, 1, "Ana");
    struct Case {
        const char* column;
        std::string value;
        const char* message;
    } cases[] = {
        {"CASA", "", "\"Casado\" é de preenchimento obrigatório"},
        {"CASA", "X", "\"Casado\" só aceita \"S\", \"N\""},
        {"TITU", "3", "\"Titulares\" tem de ser entre 1 e 2"},
        {"DEPE", "10", "\"Dependentes\" tem de ser entre 0 e 9"},
        {"VENC", "mil", "\"Vencimento Mensal\" tem um valor inválido"},
        {"HORS", "", "\"Horas por Semana\" é de preenchimento obrigatório"},
        {"NOME", std::string(41, 'x'), "\"Nome\" tem no máximo 40 caracteres"},
        {"NASC", "31-02-1990", "\"Nascimento\" tem uma data inválida"},
        {"C_CATE", "7", "O código 7 de \"Categoria\" não existe na tabela."},
        {"C_SIND", "2", "O código 2 de \"Sindicato\" não existe na tabela."},
        {"CODI", "1", "Já existe um funcionário com o numero 1"},
        {"XPTO", "1", "Campo desconhecido"},
    };
    for (const auto& c : cases) {
        store::Row row = NewEmployeeRecord(dbs, {2, "Rui", 900, 0});
        row.set(c.column, c.value);
        const std::string msg = messageOf([&] { SaveNewEmployee(dbs, row); });
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.column << ": " << msg;
    }
    EXPECT_EQ(ListEmployees(inst.company()).size(), 1u);

    // Accented names count characters, not bytes; dates typed either way are stored as ISO.
    store::Row ok = NewEmployeeRecord(dbs, {2, std::string(20, 'a') + std::string("çãéíóúâêôàçãéíóúâêôà"), 900, 0});
    ok.set("NASC", std::string("28-02-1990"));
    ok.set("VENC", std::string("1234,56"));
    SaveNewEmployee(dbs, ok);
    auto stored = LoadEmployee(inst.company(), 2);
    EXPECT_EQ(stored->text("NASC"), "1990-02-28");
    EXPECT_EQ(stored->optionalNumber("VENC"), 1234.56);
}

TEST(UpdateEmployee, ChecksTheWholeRecord) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    addEmployee(inst, 1, "Ana", 1000);
    store::Row change;
    change.set("TITU", std::string("2"));
    change.set("CASA", std::string("S"));
    UpdateEmployee(dbs, 1, change);
    EXPECT_EQ(LoadEmployee(inst.company(), 1)->optionalInteger("TITU"), 2);
    store::Row bad;
    bad.set("HORS", std::string(""));
    EXPECT_NE(messageOf([&] { UpdateEmployee(dbs, 1, bad); }).find("Horas por Semana"), std::string::npos);
    EXPECT_EQ(LoadEmployee(inst.company(), 1)->optionalNumber("HORS"), 40);
    EXPECT_NE(messageOf([&] { UpdateEmployee(dbs, 9, change); }).find("não existe"), std::string::npos);
}

TEST(AutomaticItem, RulesDecideWhatIsKept) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    addEmployee(inst, 1, "Ana");
    // Item 3 (meal allowance) takes the company's meal days and a day's value: both are stored as 0.
    AddAutomaticItem(dbs, 1, 3, 22, 7.5);
    // Item 15 (kilometres) is given by the user: quantity and value are kept.
    AddAutomaticItem(dbs, 1, 15, 5, 8.25);
    auto rows = SelectRows(inst.company(), "auto", {{"C_FUNC", 1LL}}, {{"C_ABON"}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].optionalNumber("QUAN"), 0);
    EXPECT_EQ(rows[0].optionalNumber("VALO"), 0);
    EXPECT_EQ(rows[1].optionalNumber("QUAN"), 5);
    EXPECT_EQ(rows[1].optionalNumber("VALO"), 8.25);

    EXPECT_NE(messageOf([&] { AddAutomaticItem(dbs, 2, 15, 1, 1); }).find("funcionário 2 não existe"),
              std::string::npos);
    EXPECT_NE(messageOf([&] { AddAutomaticItem(dbs, 1, 55, 1, 1); }).find("abono 55 não existe"), std::string::npos);
    EXPECT_NE(messageOf([&] { AddAutomaticItem(dbs, 1, 15, 1, 1); }).find("já tem o abono 15"), std::string::npos);
}

TEST(DeleteEmployee, RemovesEverythingOfTheEmployeeOnly) {
    test::Installation inst;
    addEmployee(inst, 1, "Ana", 1000, 7);
    addEmployee(inst, 2, "Rui", 900, 7);
    auto& db = inst.company();
    for (int e : {1, 2}) {
        const std::string n = std::to_string(e);
        db.exec("INSERT INTO feri VALUES (" + n + ", '2024-08-01', '2024-08-15')");
        db.exec("INSERT INTO proc (C_FUNC, DATA, C_ABON, TOTA) VALUES (" + n + ", '2024-01-31', 1, 1000)");
        db.exec("INSERT INTO rend (C_FUNC, ANO, C_REND, VSUJ) VALUES (" + n + ", 2024, 1, 1000)");
        db.exec("INSERT INTO obse VALUES (" + n + ", '2024-01-31', 'nota')");
    }
    DeleteEmployee(db, 1);
    for (const char* t : {"auto", "feri", "proc", "rend", "obse"}) {
        EXPECT_EQ(CountRows(db, t, {{"C_FUNC", 1LL}}), 0) << t;
        EXPECT_GT(CountRows(db, t, {{"C_FUNC", 2LL}}), 0) << t;
    }
    EXPECT_FALSE(LoadEmployee(db, 1));
    EXPECT_TRUE(LoadEmployee(db, 2));
}

TEST(DeleteEmployee, FailureInTheMiddleLeavesEverything) {
    test::Installation inst;
    addEmployee(inst, 1, "Ana", 1000, 7);
    auto& db = inst.company();
    db.exec("INSERT INTO proc (C_FUNC, DATA, C_ABON, TOTA) VALUES (1, '2024-01-31', 1, 1000)");
    // Without the notes table the cascade fails after the run lines: nothing may be lost.
    db.exec("DROP TABLE obse");
    EXPECT_THROW(DeleteEmployee(db, 1), UserError);
    EXPECT_EQ(CountRows(db, "auto", {{"C_FUNC", 1LL}}), 2);
    EXPECT_EQ(CountRows(db, "proc", {{"C_FUNC", 1LL}}), 1);
    EXPECT_TRUE(LoadEmployee(db, 1));
}

TEST(ImportEmployees, StoresAllRowsWithTheirItems) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    const std::string csv = "\xEF\xBB\xBF"
                            "codi;nome;VENC;SUBA;CASA;TITU;DEPE;NFiscal;NASC;NACI\r\n"
                            "10;\"Costa; Maria\";1000,00;7,50;S;2;1;123456789;15-03-1985;ua\r\n"
                            "11;João Gonçalves;850;;N;1;0;;;\r\n";
    auto r = ImportEmployeesCsvText(dbs, csv);
    ASSERT_TRUE(r.problems.empty()) << FormatImportProblems(r.problems);
    EXPECT_EQ(r.imported, 2);
    auto e = LoadEmployee(inst.company(), 10);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text("NOME"), "Costa; Maria");
    EXPECT_EQ(e->optionalNumber("VENC"), 1000);
    EXPECT_EQ(e->optionalNumber("HORA"), 5.77);
    EXPECT_EQ(e->text("NASC"), "1985-03-15");
    EXPECT_EQ(e->optionalInteger("TITU"), 2);
    EXPECT_EQ(e->text("NACI"), "UA");
    EXPECT_EQ(LoadEmployee(inst.company(), 11)->text("NACI"), "PT"); // none given: Portuguese
    EXPECT_EQ(CountRows(inst.company(), "auto", {{"C_FUNC", 10LL}}), 2);
    EXPECT_EQ(CountRows(inst.company(), "auto", {{"C_FUNC", 11LL}}), 1);
}

TEST(ImportEmployees, AnyBadRowStoresNothing) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    addEmployee(inst, 1, "Ana");
    const std::string csv = "CODI,NOME,VENC,TITU\n"
                            "20,Boa,900,1\n"
                            "21,Titulares a mais,900,3\n"
                            "1,Repetido,900,1\n"
                            "20,Outra vez,900,1\n"
                            "22,Curta\n";
    auto r = ImportEmployeesCsvText(dbs, csv);
    const std::string report = FormatImportProblems(r.problems);
    EXPECT_EQ(r.imported, 0);
    EXPECT_NE(report.find("Linha 3, campo TITU: O campo \"Titulares\" tem de ser entre 1 e 2."), std::string::npos)
        << report;
    EXPECT_NE(report.find("Linha 4, campo CODI: Já existe um funcionário com o numero 1"), std::string::npos) << report;
    EXPECT_NE(report.find("Linha 5, campo CODI: o número 20 aparece mais de uma vez"), std::string::npos) << report;
    EXPECT_NE(report.find("Linha 6: tem 2 campos e o cabeçalho 4."), std::string::npos) << report;
    EXPECT_EQ(ListEmployees(inst.company()).size(), 1u);
    EXPECT_EQ(CountRows(inst.company(), "auto", {}), 0);

    auto header = ImportEmployeesCsvText(dbs, "CODI,NOME,SALARIO\n30,X,1\n");
    ASSERT_EQ(header.problems.size(), 1u);
    EXPECT_EQ(FormatImportProblems(header.problems),
              "Linha 1, campo SALARIO: coluna desconhecida na tabela de funcionários.");
    auto latin1 = ImportEmployeesCsvText(dbs, "CODI,NOME\n30,Jo\xE3o\n");
    ASSERT_EQ(latin1.problems.size(), 1u);
    EXPECT_NE(latin1.problems[0].message.find("UTF-8"), std::string::npos);
    auto nationality = ImportEmployeesCsvText(dbs, "CODI,NOME,VENC,NACI\n31,Olena,900,ZZ\n");
    ASSERT_EQ(nationality.problems.size(), 1u) << FormatImportProblems(nationality.problems);
    EXPECT_EQ(nationality.problems[0].column, "NACI");
    EXPECT_EQ(nationality.problems[0].message,
              "O campo \"Nacionalidade\" deve ter o código ISO do país, com duas letras (PT, BR, UA, ...).");
}

TEST(AutomaticItem, ListFiguresFollowTheItemRules) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    addEmployee(inst, 1, "Ana", 1000, 7.5);
    AddAutomaticItem(dbs, 1, 15, 120, 0.36);
    const auto lines = payroll::AutomaticItemLines(dbs, "001", 1);
    ASSERT_EQ(lines.size(), 3u);
    // Salary: 30 salary days of one day's salary; the total multiplies the unrounded figures.
    EXPECT_EQ(lines[0].item, 1);
    EXPECT_EQ(lines[0].quantity, 30);
    EXPECT_EQ(lines[0].unitValue, 33.33);
    EXPECT_EQ(lines[0].total, 1000);
    // Meal allowance: the company's 22 meal days of the daily allowance.
    EXPECT_EQ(lines[1].item, 3);
    EXPECT_EQ(lines[1].quantity, 22);
    EXPECT_EQ(lines[1].unitValue, 7.5);
    EXPECT_EQ(lines[1].total, 165);
    // Kilometres: what the user gave.
    EXPECT_EQ(lines[2].quantity, 120);
    EXPECT_EQ(lines[2].unitValue, 0.36);
    EXPECT_EQ(lines[2].total, 43.2);
}

#include "payroll/Demo.h"

#include "base/CheckDigits.h"
#include "base/Easter.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "masterdata/Companies.h"
#include "masterdata/Employees.h"
#include "masterdata/TableAccess.h"
#include "payroll/RunListing.h"
#include "payroll/RunWithholding.h"
#include "payroll/tax/Withholding.h"
#include "store/DataModule.h"
#include "store/PaySettings.h"
#include "store/PayrollStore.h"

namespace tavernix::payroll {

namespace {

bool IsNationalHoliday(const Date& d) {
    static const int fixed[][2] = {{1, 1},  {4, 25}, {5, 1},  {6, 10}, {8, 15},
                                   {10, 5}, {11, 1}, {12, 1}, {12, 8}, {12, 25}};
    for (const auto& f : fixed)
        if (d.month() == f[0] && d.day() == f[1]) return true;
    const Date easter = EasterSunday(d.year());
    return d == easter.addDays(-2) || d == easter || d == easter.addDays(60); // Good Friday, Easter, Corpus Christi
}

// Check digit of a Portuguese taxpayer number from its first eight digits.
std::string WithNifCheckDigit(const std::string& eight) {
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (eight[std::size_t(i)] - '0') * (9 - i);
    const int check = 11 - sum % 11;
    return eight + std::to_string(check >= 10 ? 0 : check);
}

struct DemoEmployee {
    const char* name;
    const char* sex;
    double salary;
    const char* married;
    int holders;
    int dependants;
    const char* disabled;
    double fixedRate;
    int mealItem; // 0 none, 2 on card, 3 in money (the items the template ships)
    double meal;
    const char* birth;
    const char* admission;
    bool active;
    int extraItem; // 0 none
    double extraQuantity, extraValue;
};

// Professions of the installed table the demonstration's people have (manager, cook, waiter,
// shop assistant, cashier, cleaner), with the occupation group they belong to.
const std::pair<long long, const char*> kDemoProfessions[] = {{1, "1120"}, {9, "5120"}, {10, "5131"},
                                                              {7, "5223"}, {8, "5230"}, {11, "9112"}};

// Items of the installed item table the demonstration uses.
constexpr int kSeniority = 6, kCashierAllowance = 16, kExemptHours = 18, kProductivity = 12;

const DemoEmployee kEmployees[] = {
    {"Maria da Conceição Ferreira", "F", 2450.00, "S", 2, 2, "N", 0, 2, 10.20, "1975-03-14", "2004-09-01", true,
     kExemptHours, 0, 350},
    {"João Pedro Almeida", "M", 1850.00, "S", 1, 1, "N", 0, 2, 10.20, "1981-07-02", "2010-02-15", true, kSeniority, 2,
     0},
    {"Ana Rita Sousa", "F", 1200.00, "N", 1, 0, "N", 0, 3, 6.00, "1992-11-23", "2018-05-02", true, 0, 0, 0},
    {"Carlos Manuel Rodrigues", "M", 1350.00, "S", 2, 0, "N", 0, 3, 6.00, "1968-01-30", "1999-10-01", true, kSeniority,
     3, 0},
    {"Sofia Martins Costa", "F", 980.00, "N", 1, 1, "N", 0, 3, 6.00, "1995-06-11", "2021-03-01", true,
     kCashierAllowance, 0, 60},
    {"Rui Miguel Santos", "M", 1600.00, "S", 1, 3, "N", 0, 2, 9.60, "1979-09-19", "2008-01-07", true, 0, 0, 0},
    {"Inês Carvalho Pereira", "F", 920.00, "N", 1, 0, "N", 0, 3, 6.00, "2001-02-05", "2024-09-16", true, 0, 0, 0},
    {"Tiago Gonçalves Lopes", "M", 1100.00, "N", 1, 0, "S", 0, 3, 6.00, "1988-12-12", "2015-06-01", true, 0, 0, 0},
    {"Catarina Oliveira Dias", "F", 1450.00, "S", 2, 1, "N", 0, 2, 10.20, "1985-04-27", "2012-11-05", true,
     kProductivity, 0, 120},
    {"Pedro Nuno Marques", "M", 3200.00, "S", 2, 2, "N", 0, 2, 10.20, "1972-08-08", "2001-04-02", true, kExemptHours, 0,
     500},
    {"Beatriz Fernandes Silva", "F", 1050.00, "N", 1, 2, "N", 0, 3, 6.00, "1990-10-03", "2019-01-14", true, 0, 0, 0},
    {"Miguel Ângelo Ribeiro", "M", 1250.00, "N", 1, 0, "N", 30.00, 3, 6.00, "1983-05-21", "2016-07-01", true, 0, 0, 0},
    {"Helena Sofia Teixeira", "F", 1700.00, "S", 1, 0, "S", 0, 2, 9.60, "1966-02-17", "1997-03-03", true, kSeniority, 4,
     0},
    {"Luís Filipe Moreira", "M", 950.00, "S", 2, 2, "N", 0, 3, 6.00, "1993-03-29", "2022-10-03", true, 0, 0, 0},
    {"Joana Cristina Pinto", "F", 1150.00, "N", 1, 1, "N", 0, 2, 10.20, "1987-07-15", "2014-04-22", true, kProductivity,
     0, 75},
    {"André Filipe Correia", "M", 2100.00, "N", 1, 0, "N", 0, 2, 10.20, "1984-01-09", "2011-09-12", true, 0, 0, 0},
    {"Marta Isabel Nunes", "F", 1000.00, "S", 2, 3, "N", 0, 3, 6.00, "1991-11-01", "2020-02-03", true, 0, 0, 0},
    {"Ricardo Jorge Mendes", "M", 1400.00, "S", 1, 0, "N", 0, 3, 6.00, "1977-06-25", "2006-05-15", true,
     kCashierAllowance, 0, 70},
    {"Patrícia Alexandra Cardoso", "F", 1300.00, "N", 1, 0, "N", 0, 3, 6.00, "1989-08-30", "2017-03-20", false, 0, 0,
     0},
    {"Vasco Henrique Barbosa", "M", 920.00, "N", 1, 0, "N", 0, 3, 6.00, "2003-04-18", "2025-01-06", true, 0, 0, 0},
};

void EnsureInstallation(ProgramIdentity& id) {
    if (std::filesystem::exists(id.UserDataPath() / "DbFirmas.abs")) return;
    if (!store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder))
        throw UserError("Não foi possível criar as bases de dados iniciais em " + id.UserDataPath().string() + ".");
    // A new installation withholds by the processing date (its common database says so), with
    // the mark that the sign-in need not ask for a table choice, as `init` leaves it.
    id.settings().writeInt(keys::SecConfig, keys::TabelaIrs2023v3, 1);
}

} // namespace

int WorkingDaysInMonth(const Date& d) {
    int n = 0;
    const Date first = FirstDayOfMonth(d), last = LastDayOfMonth(d);
    for (Date x = first; x <= last; x = x.addDays(1)) {
        const unsigned wd = std::chrono::weekday(x.sysDays()).c_encoding(); // 0 Sunday
        if (wd != 0 && wd != 6 && !IsNationalHoliday(x)) ++n;
    }
    return n;
}

DemoResult RunDemo(ProgramIdentity& id, const Date& today, const ProgressFn& progress) {
    const std::string code = "001";
    EnsureInstallation(id);
    store::DataModule tdm(id);
    tdm.OpenCommonDatabase();
    if (store::LoadCompanyPay(tdm.dbComum(), code))
        throw UserError(
            "A firma 001 já existe nesta instalação. A demonstração precisa de uma instalação sem a firma 001 "
            "(use --home com uma pasta nova).");

    const Date runDate = LastDayOfMonth(FirstDayOfMonth(today).addDays(-1));
    const int mealDays = WorkingDaysInMonth(runDate);

    store::Row firm;
    firm.set("CODI", code);
    firm.set("NOME", std::string("Pastelaria Estrela do Mar, Lda"));
    firm.set("MORA", std::string("Rua de Santa Catarina, 112"));
    firm.set("LOCA", std::string("Porto"));
    firm.set("CODP", std::string("4000-447 Porto"));
    firm.set("NFISCAL", WithNifCheckDigit("50912345"));
    // The activity field holds the economic activity code (CAE 10711: bread and fresh pastry).
    firm.set("PRIN", std::string("10711"));
    // The legal form, the certified accountant and the legal representative, which the
    // declarations to the tax authority and the single report require. The codes here and
    // in the tables below are the demonstration's own; a real company takes them from the
    // published code tables.
    firm.set("JURI", std::string("11 - Sociedade por quotas"));
    firm.set("NIF_TOC", WithNifCheckDigit("20345678"));
    firm.set("NIF_Rep", WithNifCheckDigit("18765432"));
    firm.set("DIA_VENC", 30.0);
    firm.set("DIA_ALIM", double(mealDays));
    firm.set("VAL_DIUT", 32.50);
    // The company's ledger accounts (SNC): remuneration expense and wages payable, of the
    // managers and of the staff, for the items and groups that name none of their own.
    firm.set("DPOCG", std::string("6311"));
    firm.set("CPOCG", std::string("2311"));
    firm.set("DPOCP", std::string("6321"));
    firm.set("CPOCP", std::string("2312"));
    const auto created = masterdata::CreateCompany(id, tdm.dbComum(), firm);
    if (!created.databaseCreated && !created.notices.empty())
        throw UserError(created.notices.front().text, created.notices.front().title);
    tdm.OpenCompany(code);

    // The head office carries the employer's Social Security number, and the employees are
    // insured against work accidents, so that every declaration of the month is complete.
    store::Row office;
    office.set("NCONTRIB", WithNissCheckDigit("2000123456"));
    office.set("SEGS", std::string("Centro Distrital do Porto"));
    office.set("PRIN", std::string("10711"));
    office.set("F_CODI", std::string("3190"));
    office.set("NPES", double(std::size(kEmployees) - 1));
    masterdata::SaveHeadOffice(tdm.dbFirma(), office);
    constexpr long long kInsurer = 2;
    store::Row insurer;
    insurer.set("CODI", kInsurer);
    insurer.set("DESC", std::string("Acidentes de trabalho"));
    insurer.set("SEGU", std::string("Seguradora Atlântica, S.A."));
    insurer.set("APOL", std::string("AT-0158321"));
    insurer.set("CodSeg", 1234LL);
    insurer.set("LOCK", 0LL);
    masterdata::InsertNewRow(tdm.dbFirma(), "segu", insurer);

    auto withText = [](const char* column, const char* value) {
        store::Row r;
        r.set(column, std::string(value));
        return r;
    };
    masterdata::UpdateFoundRow(tdm.dbFirma(), "regi", {{"CODI", 1LL}}, withText("CodigoRU", "1"));
    for (long long c : {1LL, 2LL}) {
        store::Row r = withText("CodigoQP", c == 1 ? "51200" : "11200");
        r.set("NivelQual", std::string(c == 1 ? "4" : "1"));
        masterdata::UpdateFoundRow(tdm.dbFirma(), "cate", {{"CODI", c}}, r);
    }
    masterdata::UpdateFoundRow(tdm.dbComum(), "irt", {{"CODI", 1LL}}, withText("CodIRCT", "99999"));
    for (const auto& [prof, group] : kDemoProfessions) {
        store::Row r = withText("CodigoQP", (std::string(group) + "01").c_str());
        r.set("CodigoProf", std::stoll(std::string(group) + "1"));
        masterdata::UpdateFoundRow(tdm.dbComum(), "prof", {{"CODI", prof}}, r);
    }

    masterdata::CompanyDatabases dbs{tdm.dbComum(), tdm.dbFirma()};
    DemoResult result;
    result.companyCode = code;
    result.runDate = runDate;
    int number = 0;
    for (const auto& e : kEmployees) {
        ++number;
        masterdata::NewEmployee ne;
        ne.number = number;
        ne.name = e.name;
        ne.salary = e.salary;
        store::Row r = masterdata::NewEmployeeRecord(dbs, ne);
        r.set("SEXO", std::string(e.sex));
        r.set("CASA", std::string(e.married));
        r.set("TITU", static_cast<long long>(e.holders));
        r.set("DEPE", static_cast<long long>(e.dependants));
        r.set("DEFI", std::string(e.disabled));
        r.set("IRS", e.fixedRate);
        r.set("SUBA", e.meal);
        r.set("ACTIVO", std::string(e.active ? "S" : "N"));
        r.set("NASC", std::string(e.birth));
        r.set("CONI", std::string(e.admission));
        r.set("NFiscal", WithNifCheckDigit(std::to_string(20000000 + 137 * number * 1013)));
        r.set("NSEGSOC", WithNissCheckDigit(std::to_string(1100000000LL + 7919LL * number)));
        r.set("C_SEGU", kInsurer);
        r.set("C_PROF", kDemoProfessions[static_cast<std::size_t>(number - 1) % std::size(kDemoProfessions)].first);
        r.set("C_CATE", number == 1 ? 2LL : 1LL);
        masterdata::SaveNewEmployee(dbs, r);
        masterdata::AddAutomaticItem(dbs, number, 1, 0, 0);
        if (e.mealItem) masterdata::AddAutomaticItem(dbs, number, e.mealItem, 0, 0);
        if (e.extraItem) masterdata::AddAutomaticItem(dbs, number, e.extraItem, e.extraQuantity, e.extraValue);
        ++result.employees;
    }

    // Salaries by bank transfer: the company's account and the employees' accounts carry
    // fictitious IBANs with correct check digits, so that the salary transfer file of the
    // month can be made and read by a bank's portal. One employee is paid in cash.
    {
        constexpr long long kBank = 3;
        store::Row bank;
        bank.set("DESC", std::string("Banco Atlântico"));
        bank.set("CONT", std::string("0035 0123 00012345678 91"));
        bank.set("IBAN", IbanWithCheckDigits("PT", "003501230001234567891"));
        bank.set("BIC", std::string("CGDIPTPL"));
        masterdata::UpdateFoundRow(tdm.dbFirma(), "paga", {{"CODI", kBank}}, bank);
        for (int n = 1; n <= number; ++n) {
            store::Row pay;
            const bool cash = n == 5;
            pay.set("C_PAGA", cash ? 1LL : kBank);
            if (!cash) {
                const std::string account =
                    fmt::format("00{}0456{:011}{:02}", n % 2 ? "33" : "35", 7000000LL + 1379LL * n, n % 97);
                pay.set("IBAN", IbanWithCheckDigits("PT", account));
                pay.set("BANC", std::string(n % 2 ? "Banco Comercial" : "Banco Atlântico"));
            }
            masterdata::UpdateFoundRow(tdm.dbFirma(), "func", {{"CODI", static_cast<long long>(n)}}, pay);
        }
    }

    const MainSettings settings = store::LoadPaySettings(tdm.dbComum(), id.settings());
    const Withholding withholding = Withholding::Load(tdm.dbComum(), settings);
    // The months of the year before the shown one are processed too, so that the year-to-date
    // figures of the payslips, the annual accumulations and the October staff tables have
    // a year behind them. The shown month is processed last and stays the current run.
    ProcessingResult run;
    for (int month = 1; month <= runDate.month(); ++month) {
        const Date date = month == runDate.month() ? runDate : LastDayOfMonth(Date(runDate.year(), month, 1));
        const int days = month == runDate.month() ? mealDays : WorkingDaysInMonth(date);
        run = RunNormalProcessing(Databases{tdm.dbComum(), tdm.dbFirma(), code},
                                  NormalRequest{date, 1, 9999, 30, double(days)}, MakeWithholdingHooks(withholding),
                                  month == runDate.month() ? progress : ProgressFn{});
    }
    result.processed = run.processed;

    RunLines lines;
    for (auto& s : store::LoadLines(tdm.dbFirma(), runDate, runDate))
        lines.push_back(std::move(s.line));
    const RunTotals t = ComputeRunTotals(lines);
    result.earnings = t.earnings;
    result.employeeSocialSecurity = t.socialSecurity;
    result.irs = t.irs;
    result.net = t.net;
    for (const auto& l : lines)
        if (l.tipo == 'D' && l.grup == group::EmployerSocialSecurity) result.employerSocialSecurity += l.tota;
    return result;
}

} // namespace tavernix::payroll

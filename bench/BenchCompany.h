#pragma once
// The data the benchmarks, the batch's tests and the reliability harness work on.
//
// AddCompanyRow / FillCompany: one company of many employees, each with six automatic items,
// so that a run meets every kind of item rule.
//
// MakeInstallation: a whole installation of N companies x M employees x K months, made
// through the program's own paths (company creation, head office, the employee import, the
// automatic items, the normal run) with the variety an accounting office meets: three fiscal
// zones, two Social Security regimes, managers, part-timers, a fixed IRS rate (above the
// tables' marginal rate, as the law requires), dependants and disabilities, meal allowance in
// money and on card, seniority, shift and exempt-hours
// allowances, overtime, absences and sick days that change from month to month, the holiday
// subsidy in June and the Christmas subsidy in November, salaries paid by transfer from two
// banks or in cash, and an employee who has left.

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/CheckDigits.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "masterdata/Companies.h"
#include "masterdata/EmployeeImport.h"
#include "masterdata/Employees.h"
#include "masterdata/TableAccess.h"
#include "payroll/Demo.h"
#include "payroll/Processing.h"
#include "payroll/RunWithholding.h"
#include "payroll/tax/Withholding.h"
#include "store/DataModule.h"
#include "store/Database.h"

namespace tavernix::bench {

// The company's row: a 30-day month, 22 meal days, the usual seniority step and insurance.
inline void AddCompanyRow(store::Database& common, const std::string& code, const std::string& name) {
    store::engine::Statement s(common.sql(), "INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU) "
                                             "VALUES (?, ?, 30, 22, 32.5, 1)");
    s.bind(1, code);
    s.bind(2, name);
    s.exec();
}

// Employees 1..`employees`, active, with salaries spread over forty steps, every third one
// married with two holders, and 0 to 3 dependants.
inline void FillCompany(store::Database& company, int employees) {
    store::engine::Transaction tx(company.sql());
    store::engine::Statement f(
        company.sql(),
        "INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, HORA, VMED, SIND, SEGU, C_REGI, CASA, TITU, DEFI, "
        "DEPE, IRS, OBSS) VALUES (?, ?, 'S', ?, ?, ?, ?, 0, 0, 1, ?, ?, 'N', ?, 0, '')");
    store::engine::Statement a(company.sql(), "INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (?, ?, ?, ?)");
    // Salary, meal allowance in money, seniority increments, productivity bonus, shift
    // allowance and exempt hours: six items with every kind of rule.
    const struct {
        int item;
        double q, v;
    } items[] = {{1, 0, 0}, {2, 0, 0}, {6, 2, 0}, {12, 0, 75}, {17, 0, 40}, {18, 0, 120}};
    for (int n = 1; n <= employees; ++n) {
        const double venc = 900 + (n % 40) * 55;
        f.reset();
        f.bind(1, n);
        f.bind(2, "Funcionário " + std::to_string(n));
        f.bind(3, venc);
        f.bind(4, 6.0);
        f.bind(5, venc * 12 / (40 * 52));
        f.bind(6, venc);
        f.bind(7, n % 3 == 0 ? "S" : "N");
        f.bind(8, n % 3 == 0 ? 2 : 1);
        f.bind(9, n % 4);
        f.exec();
        for (const auto& it : items) {
            a.reset();
            a.bind(1, n);
            a.bind(2, it.item);
            a.bind(3, it.q);
            a.bind(4, it.v);
            a.exec();
        }
    }
    tx.commit();
}

struct InstallationShape {
    int companies = 3;
    int employees = 5; // per company
    int months = 1;    // processed months, the last one ending on lastMonth
    Date lastMonth = Date(2026, 11, 30);
    // The last month's items are always set; false leaves its run to the caller (a batch).
    bool processLastMonth = true;
};

// A taxpayer number with a valid check digit from any eight digits.
inline std::string GeneratedNif(long long eightDigits) {
    const std::string eight = fmt::format("{:08}", eightDigits % 100000000);
    for (char d = '0'; d <= '9'; ++d)
        if (IsValidNif(eight + d, "PT")) return eight + d;
    throw std::logic_error("no check digit for " + eight);
}

// The fiscal zone of a company's people: most are on the mainland, one company in ten in the
// Azores and one in ten in Madeira (from the second and third on, so that a small
// installation has all three).
inline int GeneratedZone(int company) {
    return company % 10 == 2 ? 2 : company % 10 == 3 ? 3 : 1;
}

namespace generated {

inline void CheckImport(const masterdata::ImportResult& r, const std::string& code) {
    if (!r.problems.empty())
        throw std::runtime_error("firma " + code + ": " + masterdata::FormatImportProblems(r.problems));
}

// Items that change every month, replaced before each run: overtime, absences, sick days and
// the subsidies of June and November.
inline void SetMonthItems(store::Database& company, int employees, int companyNumber, const Date& month) {
    store::engine::Transaction tx(company.sql());
    company.exec("DELETE FROM auto WHERE C_ABON IN (4, 5, 7, 8, 32, 33, 34)");
    store::engine::Statement a(company.sql(), "INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (?, ?, ?, 0)");
    const auto add = [&](int e, int item, double quantity) {
        a.reset();
        a.bind(1, e);
        a.bind(2, item);
        a.bind(3, quantity);
        a.exec();
    };
    const int m = month.month();
    for (int e = 1; e <= employees; ++e) {
        const int k = e + companyNumber + m;
        if (k % 4 == 0) add(e, 7, 2 + k % 6);    // overtime, first hour
        if (k % 8 == 0) add(e, 8, 1 + k % 3);    // overtime, later hours
        if (k % 9 == 4) add(e, 32, 1 + k % 3);   // days absent
        if (k % 11 == 5) add(e, 33, 2 + k % 5);  // hours absent
        if (k % 17 == 6) add(e, 34, 3 + k % 10); // sick days
        if (m == 6) add(e, 4, 30);               // holiday subsidy
        if (m == 11) add(e, 5, 30);              // Christmas subsidy
    }
    tx.commit();
}

inline void MakeCompany(ProgramIdentity& id, store::Database& common, int c, const InstallationShape& shape) {
    const std::string code = fmt::format("{:03}", c);
    static const char* const kTrades[] = {"Padaria",   "Oficina",     "Restaurante", "Farmácia",
                                          "Papelaria", "Construções", "Transportes", "Clínica"};
    static const char* const kTowns[][2] = {
        {"Braga", "4700-123"},   {"Porto", "4000-447"}, {"Coimbra", "3000-150"}, {"Lisboa", "1100-148"},
        {"Faro", "8000-125"},    {"Évora", "7000-505"}, {"Viseu", "3500-010"},   {"Ponta Delgada", "9500-150"},
        {"Funchal", "9000-060"}, {"Leiria", "2400-137"}};
    const int zone = GeneratedZone(c);
    static const int kMainland[] = {0, 1, 2, 3, 4, 5, 6, 9};
    const auto& town = kTowns[zone == 2 ? 7 : zone == 3 ? 8 : kMainland[c % 8]];
    store::Row firm;
    firm.set("CODI", code);
    firm.set("NOME", fmt::format("{} {:03}, Lda", kTrades[c % 8], c));
    firm.set("MORA", fmt::format("Rua Nova, {}", c));
    firm.set("LOCA", std::string(town[0]));
    firm.set("CODP", fmt::format("{} {}", town[1], town[0]));
    firm.set("NFISCAL", GeneratedNif(50900000LL + c));
    firm.set("PRIN", std::string("10711"));
    firm.set("JURI", std::string("11 - Sociedade por quotas"));
    firm.set("NIF_TOC", GeneratedNif(20345678));
    firm.set("NIF_Rep", GeneratedNif(18000000LL + c));
    firm.set("DIA_VENC", 30.0);
    firm.set("DIA_ALIM", double(payroll::WorkingDaysInMonth(shape.lastMonth)));
    firm.set("VAL_DIUT", 30.0 + c % 5);
    firm.set("TAX_SEGU", 1.0);
    firm.set("DPOCG", std::string("6311"));
    firm.set("CPOCG", std::string("2311"));
    firm.set("DPOCP", std::string("6321"));
    firm.set("CPOCP", std::string("2312"));
    const auto created = masterdata::CreateCompany(id, common, firm);
    if (!created.databaseCreated && !created.notices.empty()) throw std::runtime_error(created.notices.front().text);

    store::Database company(masterdata::CompanyDatabaseFile(id, code));
    company.exec("PRAGMA synchronous=OFF"); // this connection only: the files are made, not kept safe
    store::Row office;
    office.set("NCONTRIB", WithNissCheckDigit(std::to_string(2000000000LL + 1237LL * c)));
    office.set("SEGS", std::string("Centro Distrital"));
    office.set("PRIN", std::string("10711"));
    office.set("F_CODI", std::string("3190"));
    office.set("NPES", double(shape.employees));
    masterdata::SaveHeadOffice(company, office);
    store::Row insurer;
    insurer.set("CODI", 2LL);
    insurer.set("DESC", std::string("Acidentes de trabalho"));
    insurer.set("SEGU", std::string("Seguradora Atlântica, S.A."));
    insurer.set("APOL", fmt::format("AT-{:07}", c));
    insurer.set("CodSeg", 1234LL);
    insurer.set("LOCK", 0LL);
    masterdata::InsertNewRow(company, "segu", insurer);
    // Members of statutory bodies pay 11% and 20.3%.
    store::Row board;
    board.set("CODI", 2LL);
    board.set("DESC", std::string("Órgãos estatutários"));
    board.set("FUNC", 11.0);
    board.set("EMPR", 20.3);
    board.set("CodigoRU", std::string("1"));
    masterdata::InsertNewRow(company, "regi", board);
    store::Row general;
    general.set("CodigoRU", std::string("1"));
    masterdata::UpdateFoundRow(company, "regi", {{"CODI", 1LL}}, general);
    for (long long cat : {1LL, 2LL}) {
        store::Row r;
        r.set("CodigoQP", std::string(cat == 1 ? "51200" : "11200"));
        r.set("NivelQual", std::string(cat == 1 ? "4" : "1"));
        masterdata::UpdateFoundRow(company, "cate", {{"CODI", cat}}, r);
    }
    // Two banks the salaries leave from; the first employee of every seven is paid in cash.
    for (long long bank : {3LL, 4LL}) {
        store::Row b;
        b.set("CODI", bank);
        b.set("DESC", std::string(bank == 3 ? "Banco Atlântico" : "Banco do Norte"));
        b.set("IBAN", IbanWithCheckDigits("PT", fmt::format("00{}0123{:011}{:02}", bank == 3 ? "35" : "33",
                                                            1000000LL * bank + c, c % 97)));
        b.set("BIC", std::string(bank == 3 ? "CGDIPTPL" : "BCOMPTPL"));
        b.set("LOCK", 0LL);
        if (bank == 3)
            masterdata::UpdateFoundRow(company, "paga", {{"CODI", bank}}, b);
        else
            masterdata::InsertNewRow(company, "paga", b);
    }

    std::string csv = "CODI,NOME,VENC,SEXO,CASA,TITU,DEPE,DEFI,IRS,NASC,CONI,NFiscal,NSEGSOC,C_SEGU,C_PROF,C_CATE,"
                      "C_REGI,ZONA,C_PAGA,IBAN,BANC,SUBA,HORS,ACTIVO\n";
    static const char* const kFirst[] = {"Maria",    "João",  "Ana",     "Carlos", "Sofia",  "Rui",  "Inês", "Tiago",
                                         "Catarina", "Pedro", "Beatriz", "Miguel", "Helena", "Luís", "Joana"};
    static const char* const kLast[] = {"Ferreira", "Almeida", "Sousa", "Rodrigues", "Costa", "Santos",
                                        "Pereira",  "Lopes",   "Dias",  "Marques",   "Silva", "Gonçalves"};
    static const long long kProfessions[] = {1, 9, 10, 7, 8, 11};
    for (int e = 1; e <= shape.employees; ++e) {
        const long long person = 10000LL * c + e;
        const bool manager = e == 1;
        const bool partTime = e % 10 == 6;
        const double salary = manager ? 2400 + 50 * (c % 9) : 870 + 35 * ((e * 7 + c) % 40);
        const long long bank = e % 7 == 1 && !manager ? 1 : 3 + (e + c) % 2;
        const std::string iban =
            bank == 1 ? ""
                      : IbanWithCheckDigits(
                            "PT", fmt::format("00{}0456{:011}{:02}", bank == 3 ? "35" : "33", person, person % 97));
        const int zone = e % 13 == 12 && GeneratedZone(c) == 1 ? 0 : GeneratedZone(c);
        csv += fmt::format(
            "{},{} {} "
            "{},{:.2f},{},{},{},{},{},{},{}-{:02}-{:02},{}-{:02}-01,{},{},2,{},{},{},{},{},{},{},{:.2f},{},{}\n",
            e, kFirst[(e + c) % 15], kLast[(e * 3 + c) % 12], kLast[(e + 5 * c) % 12], salary, (e + c) % 2 ? "F" : "M",
            e % 3 == 0 ? "S" : "N", e % 3 == 0 ? 1 + e % 2 : 1, e % 4, e % 19 == 7 ? "S" : "N",
            e % 23 == 11 ? 45.0 : 0.0, 1960 + (e * 7 + c) % 45, 1 + e % 12, 1 + e % 28, 2000 + (e + c) % 25,
            1 + (e + c) % 12, GeneratedNif(20000000LL + 1013LL * (person % 70000)),
            WithNissCheckDigit(std::to_string(1100000000LL + person)), kProfessions[e % 6], manager ? 2 : 1,
            manager ? 2 : 1, zone, bank, iban,
            bank == 1   ? ""
            : bank == 3 ? "Banco Atlântico"
                        : "Banco do Norte",
            e % 2 ? 6.0 : 10.2, partTime ? 20 : 40,
            // One employee in thirty has left and is no longer processed.
            e % 30 == 29 ? "N" : "S");
    }
    masterdata::CompanyDatabases dbs{common, company};
    CheckImport(masterdata::ImportEmployeesCsvText(dbs, csv), code);
    for (int e = 1; e <= shape.employees; ++e) {
        // Card instead of money for the meal allowance of every other employee.
        if (e % 2 == 0) {
            const std::vector<masterdata::KeyValue> meal{{"C_FUNC", static_cast<long long>(e)}, {"C_ABON", 3LL}};
            masterdata::DeleteAutomaticItem(company, e, 3, *masterdata::FindRow(company, "auto", meal));
            masterdata::AddAutomaticItem(dbs, e, 2, 0, 0);
        }
        if (e % 3 == 0) masterdata::AddAutomaticItem(dbs, e, 6, 1 + e % 4, 0);        // seniority
        if (e % 5 == 2) masterdata::AddAutomaticItem(dbs, e, 17, 0, 55);              // shift allowance
        if (e == 1) masterdata::AddAutomaticItem(dbs, e, 18, 0, 300);                 // exempt hours
        if (e % 6 == 4) masterdata::AddAutomaticItem(dbs, e, 12, 0, 40 + e % 5 * 20); // productivity
    }
}

} // namespace generated

// The installation in home/UserZurel (home is made a program folder: its settings file,
// System from the build). Company codes are 001..N. Throws on any refusal of the program.
inline void MakeInstallation(const std::filesystem::path& home, const InstallationShape& shape) {
    ProgramIdentity id(home);
    if (!store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder))
        throw std::runtime_error("no templates in " + id.SystemFolder.string());
    // A new installation withholds by the processing date, as `init` leaves it.
    Settings& s = id.settings();
    s.writeInt(keys::SecConfig, keys::TabelaIrsAno, 0);
    s.writeInt(keys::SecConfig, keys::Irs2023T2, 1);
    s.writeInt(keys::SecConfig, keys::TabelaIrs2023v3, 1);

    store::Database common(id.UserDataPath() / "DbFirmas.abs");
    common.exec("PRAGMA synchronous=OFF");
    {
        store::Row irct;
        irct.set("CodIRCT", std::string("99999"));
        masterdata::UpdateFoundRow(common, "irt", {{"CODI", 1LL}}, irct);
        for (const auto& [prof, group] :
             {std::pair{1LL, "1120"}, {9LL, "5120"}, {10LL, "5131"}, {7LL, "5223"}, {8LL, "5230"}, {11LL, "9112"}}) {
            store::Row r;
            r.set("CodigoQP", std::string(group) + "01");
            r.set("CodigoProf", std::stoll(std::string(group) + "1"));
            masterdata::UpdateFoundRow(common, "prof", {{"CODI", prof}}, r);
        }
    }
    const payroll::Withholding withholding = payroll::Withholding::Load(common, MainSettings::Load(s));
    const auto hooks = payroll::MakeWithholdingHooks(withholding);
    for (int c = 1; c <= shape.companies; ++c) {
        generated::MakeCompany(id, common, c, shape);
        const std::string code = fmt::format("{:03}", c);
        store::Database company(masterdata::CompanyDatabaseFile(id, code));
        company.exec("PRAGMA synchronous=OFF");
        for (int k = shape.months - 1; k >= 0; --k) {
            const Date month = LastDayOfMonth(shape.lastMonth.addMonths(-k));
            generated::SetMonthItems(company, shape.employees, c, month);
            if (k == 0 && !shape.processLastMonth) break;
            payroll::RunNormalProcessing(
                payroll::Databases{common, company, code},
                payroll::NormalRequest{month, 1, 9999, 30.0, double(payroll::WorkingDaysInMonth(month))}, hooks);
        }
    }
}

} // namespace tavernix::bench

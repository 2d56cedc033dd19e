#include "store/PayrollStore.h"

#include <cmath>

#include "store/engine/Engine.h"
#include <fmt/format.h>

#include "base/UserError.h"
#include "store/ColumnReaders.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/schema/Schema.h"

namespace tavernix::store {

using detail::DateOf;
using detail::Dbl;
using detail::Int;
using detail::Text;

namespace {

bool Flag(const store::engine::Column& c) {
    return !c.isNull() && c.getInt() != 0;
}
std::optional<double> OptDbl(const store::engine::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getDouble();
}

const char* kEmployeeColumns =
    "CODI, NOME, ACTIVO, VENC, SUBA, HORA, VMED, SIND, SEGU, C_REGI, CASA, TITU, DEFI, DEPE, IRS, OBSS, "
    "ZONA, DEPD, DEFC, IRSJ, coalesce(ZDATAADMI, CONI), CONF";

EmployeePay ReadEmployee(store::engine::Statement& q) {
    EmployeePay e;
    e.CODI = Int(q.getColumn(0));
    e.NOME = Text(q.getColumn(1));
    e.ACTIVO = Text(q.getColumn(2));
    e.VENC = Dbl(q.getColumn(3));
    e.SUBA = Dbl(q.getColumn(4));
    e.HORA = Dbl(q.getColumn(5));
    e.VMED = OptDbl(q.getColumn(6));
    e.SIND = Dbl(q.getColumn(7));
    e.SEGU = Dbl(q.getColumn(8));
    if (!q.getColumn(9).isNull()) e.C_REGI = q.getColumn(9).getInt();
    e.CASA = Text(q.getColumn(10));
    e.TITU = Int(q.getColumn(11));
    e.DEFI = Text(q.getColumn(12));
    e.DEPE = Int(q.getColumn(13));
    e.IRS = Dbl(q.getColumn(14));
    e.OBSS = Text(q.getColumn(15));
    e.ZONA = Int(q.getColumn(16));
    e.DEPD = Int(q.getColumn(17));
    e.DEFC = q.getColumn(18).isNull() ? std::string("N") : Text(q.getColumn(18));
    e.IRSJ = Int(q.getColumn(19));
    e.ZDATAADMI = DateOf(q.getColumn(20));
    e.CONF = DateOf(q.getColumn(21));
    return e;
}

} // namespace

std::optional<CompanyPay> LoadCompanyPay(Database& common, const std::string& code) {
    store::engine::Statement q(
        common.sql(), "SELECT CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU, DAT_PROC FROM firm WHERE CODI = ?");
    q.bind(1, code);
    if (!q.executeStep()) return std::nullopt;
    CompanyPay c;
    c.CODI = Text(q.getColumn(0));
    c.NOME = Text(q.getColumn(1));
    c.DIA_VENC = Dbl(q.getColumn(2));
    c.DIA_ALIM = Dbl(q.getColumn(3));
    c.VAL_DIUT = Dbl(q.getColumn(4));
    c.TAX_SEGU = Dbl(q.getColumn(5));
    c.DAT_PROC = DateOf(q.getColumn(6));
    return c;
}

namespace {
void saveCompanyProcessing(store::engine::Connection& db, const char* table, const std::string& code, const Date& date,
                           std::optional<double> salaryDays, std::optional<double> mealDays) {
    store::engine::Statement q(db, std::string("UPDATE ") + table +
                                       " SET DAT_PROC = ?, DIA_VENC = coalesce(?, DIA_VENC), "
                                       "DIA_ALIM = coalesce(?, DIA_ALIM) WHERE CODI = ?");
    q.bind(1, date.toIso());
    if (salaryDays) q.bind(2, *salaryDays);
    if (mealDays) q.bind(3, *mealDays);
    q.bind(4, code);
    q.exec();
}
} // namespace

void SaveCompanyProcessingAttached(Database& company, const std::string& code, const Date& date,
                                   std::optional<double> salaryDays, std::optional<double> mealDays) {
    saveCompanyProcessing(company.sql(), "comum.firm", code, date, salaryDays, mealDays);
}

CompanyWriteTransaction::CompanyWriteTransaction(Database& company, const std::filesystem::path& commonFile)
    : company_(company) {
    GuardFile(company_, [&] {
        if (!commonFile.empty()) {
            store::engine::Statement attach(company_.sql(), "ATTACH DATABASE ? AS comum");
            attach.bind(1, commonFile.string());
            attach.exec();
            attached_ = true;
        }
        company_.exec("BEGIN IMMEDIATE");
        open_ = true;
    });
}

CompanyWriteTransaction::~CompanyWriteTransaction() {
    if (open_) {
        try {
            company_.exec("ROLLBACK");
        } catch (...) {
        }
    }
    detach();
}

void CompanyWriteTransaction::detach() {
    if (!attached_) return;
    attached_ = false;
    try {
        company_.exec("DETACH DATABASE comum");
    } catch (...) {
    }
}

void CompanyWriteTransaction::commit() {
    GuardFile(company_, [&] { company_.exec("COMMIT"); });
    open_ = false;
    detach();
}

void SaveCompanyProcessing(Database& common, const std::string& code, const Date& date,
                           std::optional<double> salaryDays, std::optional<double> mealDays) {
    saveCompanyProcessing(common.sql(), "firm", code, date, salaryDays, mealDays);
}

ItemTable LoadItems(Database& common) {
    ItemTable items;
    store::engine::Statement q(common.sql(),
                               "SELECT CODI, \"DESC\", C_GRUP, C_TIPO, perc, Q_FORM, V_FORM, I_FORM, ISEN, SEGS, "
                               "SEGS_P50, SEGS_P00, IRS, SIND, SEGU, HEXT, DUOD FROM abon ORDER BY CODI");
    while (q.executeStep()) {
        ItemRow i;
        i.CODI = Int(q.getColumn(0));
        i.DESC = Text(q.getColumn(1));
        i.C_GRUP = Int(q.getColumn(2));
        i.C_TIPO = Text(q.getColumn(3));
        i.perc = Dbl(q.getColumn(4), 0);
        i.Q_FORM = Int(q.getColumn(5));
        i.V_FORM = Int(q.getColumn(6));
        i.I_FORM = Int(q.getColumn(7));
        i.ISEN = OptDbl(q.getColumn(8));
        i.SEGS = Flag(q.getColumn(9));
        i.SEGS_P50 = Flag(q.getColumn(10));
        i.SEGS_P00 = Flag(q.getColumn(11));
        i.IRS = Flag(q.getColumn(12));
        i.SIND = Flag(q.getColumn(13));
        i.SEGU = Flag(q.getColumn(14));
        i.HEXT = Flag(q.getColumn(15));
        i.DUOD = Flag(q.getColumn(16));
        items.emplace(i.CODI, std::move(i));
    }
    return items;
}

std::map<int, std::string> LoadGroupNames(Database& common) {
    std::map<int, std::string> out;
    store::engine::Statement q(common.sql(), "SELECT CODI, \"DESC\" FROM grup");
    while (q.executeStep())
        out[Int(q.getColumn(0))] = Text(q.getColumn(1));
    return out;
}

RegimeTable LoadRegimes(Database& company) {
    RegimeTable regimes;
    store::engine::Statement q(company.sql(), "SELECT CODI, \"DESC\", FUNC, EMPR FROM regi ORDER BY CODI");
    while (q.executeStep()) {
        RegimeRow r;
        r.CODI = Int(q.getColumn(0));
        r.DESC = Text(q.getColumn(1));
        r.FUNC = Dbl(q.getColumn(2));
        r.EMPR = Dbl(q.getColumn(3));
        regimes.emplace(r.CODI, std::move(r));
    }
    return regimes;
}

std::vector<EmployeePay> LoadEmployees(Database& company) {
    std::vector<EmployeePay> out;
    store::engine::Statement q(company.sql(), std::string("SELECT ") + kEmployeeColumns + " FROM func ORDER BY CODI");
    while (q.executeStep())
        out.push_back(ReadEmployee(q));
    return out;
}

std::optional<EmployeePay> LoadEmployee(Database& company, int number) {
    store::engine::Statement q(company.sql(), std::string("SELECT ") + kEmployeeColumns + " FROM func WHERE CODI = ?");
    q.bind(1, number);
    if (!q.executeStep()) return std::nullopt;
    return ReadEmployee(q);
}

std::map<int, std::vector<AutoItem>> LoadAutoItems(Database& company) {
    std::map<int, std::vector<AutoItem>> out;
    store::engine::Statement q(company.sql(), "SELECT C_FUNC, C_ABON, QUAN, VALO FROM auto ORDER BY C_FUNC, C_ABON");
    while (q.executeStep()) {
        AutoItem a;
        a.C_ABON = Int(q.getColumn(1));
        a.QUAN = Dbl(q.getColumn(2));
        a.VALO = Dbl(q.getColumn(3));
        out[Int(q.getColumn(0))].push_back(a);
    }
    return out;
}

namespace {
std::vector<int> ColumnOfRunEmployees(Database& company, const char* column, const char* condition, const Date& date) {
    store::engine::Statement q(
        company.sql(), std::string("SELECT DISTINCT coalesce(f.") + column + ", 0) FROM func f WHERE " + condition +
                           " EXISTS (SELECT 1 FROM proc p WHERE p.DATA = ? AND p.C_FUNC = f.CODI) "
                           "ORDER BY 1");
    q.bind(1, date.toIso());
    std::vector<int> out;
    while (q.executeStep())
        out.push_back(q.getColumn(0).getInt());
    return out;
}
} // namespace

std::vector<int> BanksOfRun(Database& company, const Date& date) {
    return ColumnOfRunEmployees(company, "C_PAGA", "f.C_PAGA > 2 AND", date);
}

std::vector<int> ZonesOfRun(Database& company, const Date& date) {
    return ColumnOfRunEmployees(company, "ZONA", "", date);
}

std::vector<StoredLine> LoadLines(Database& company, const Date& from, const Date& to, std::optional<int> employee,
                                  std::optional<Date> except) {
    std::string sql = "SELECT C_FUNC, DATA, C_ABON, C_REND, C_GRUP, C_TIPO, QUAN, VALO, TOTA, VSUJ, MREF, covid, "
                      "IRSJovemIsento, TabIRS, TaxasIRS "
                      "FROM proc WHERE DATA >= ? AND DATA <= ?";
    if (employee) sql += " AND C_FUNC = ?";
    if (except) sql += " AND DATA <> ?";
    sql += " ORDER BY C_FUNC, DATA, rowid";
    store::engine::Statement q(company.sql(), sql);
    int n = 1;
    q.bind(n++, from.toIso());
    q.bind(n++, to.toIso());
    if (employee) q.bind(n++, *employee);
    if (except) q.bind(n++, except->toIso());
    std::vector<StoredLine> out;
    while (q.executeStep()) {
        StoredLine s;
        s.C_FUNC = Int(q.getColumn(0));
        s.DATA = DateOf(q.getColumn(1));
        RunLine& l = s.line;
        l.abon = Int(q.getColumn(2));
        l.rend = Int(q.getColumn(3));
        l.grup = Int(q.getColumn(4));
        const std::string t = Text(q.getColumn(5));
        l.tipo = t.empty() ? ' ' : t[0];
        l.quan = Dbl(q.getColumn(6));
        l.valo = Dbl(q.getColumn(7));
        l.tota = Dbl(q.getColumn(8));
        l.vsuj = Dbl(q.getColumn(9));
        l.mref = DateOf(q.getColumn(10));
        l.covid = Int(q.getColumn(11));
        l.irsJovem = Dbl(q.getColumn(12));
        l.tabIrs = Text(q.getColumn(13));
        l.irsRates = Text(q.getColumn(14));
        out.push_back(std::move(s));
    }
    return out;
}

struct RunWriter::Impl {
    store::engine::Statement delProc, delObse, insProc, saveFunc;
    explicit Impl(Database& db)
        : delProc(db.sql(), "DELETE FROM proc WHERE C_FUNC = ? AND DATA = ?"),
          delObse(db.sql(), "DELETE FROM obse WHERE C_FUNC = ? AND DATA = ?"),
          insProc(
              db.sql(),
              "INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF, covid, "
              "IRSJovemIsento, TabIRS, TaxasIRS) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          saveFunc(db.sql(), "UPDATE func SET OBSS = ?, VMED = ? WHERE CODI = ?") {}
};

RunWriter::RunWriter(Database& company) : d(std::make_unique<Impl>(company)) {}
RunWriter::~RunWriter() = default;

void RunWriter::replaceEmployee(int employee, const Date& date, const RunLines& lines) {
    d->delObse.reset();
    d->delObse.bind(1, employee);
    d->delObse.bind(2, date.toIso());
    d->delObse.exec();
    replaceLines(employee, date, lines);
}

namespace {

// The last guard before a line is stored, whatever computed it: an infinite or absurd
// amount would be taxed at 0 % and poison every total and file that reads it.
void RequireStorable(int employee, const RunLine& l) {
    const std::pair<const char*, double> fields[] = {
        {"QUAN", l.quan}, {"VALO", l.valo}, {"TOTA", l.tota}, {"VSUJ", l.vsuj}};
    for (const auto& [column, value] : fields)
        if (!std::isfinite(value) || std::fabs(value) > schema::kMoneyLimit)
            throw UserError("O funcionário " + std::to_string(employee) + " tem uma linha do código " +
                            std::to_string(l.abon) + " com um valor inválido no campo \"" +
                            schema::FindTable("proc")->caption(column) + "\". Nada foi gravado.");
}

} // namespace

void RunWriter::replaceLines(int employee, const Date& date, const RunLines& lines) {
    for (const auto& l : lines)
        if (IsStoredType(l.tipo)) RequireStorable(employee, l);
    const std::string iso = date.toIso();
    d->delProc.reset();
    d->delProc.bind(1, employee);
    d->delProc.bind(2, iso);
    d->delProc.exec();
    auto& ins = d->insProc;
    for (const auto& l : lines) {
        if (!IsStoredType(l.tipo)) continue;
        ins.reset();
        ins.bind(1, employee);
        ins.bind(2, iso);
        ins.bind(3, l.rend);
        ins.bind(4, l.grup);
        ins.bind(5, std::string(1, l.tipo));
        ins.bind(6, l.abon);
        ins.bind(7, l.quan);
        ins.bind(8, l.valo);
        ins.bind(9, l.tota);
        ins.bind(10, l.vsuj);
        ins.bind(11, l.mref.isNull() ? iso : l.mref.toIso());
        ins.bind(12, l.covid.value_or(0));
        ins.bind(13, l.irsJovem);
        if (l.tabIrs.empty())
            ins.bind(14);
        else
            ins.bind(14, l.tabIrs);
        if (l.irsRates.empty())
            ins.bind(15);
        else
            ins.bind(15, l.irsRates);
        ins.exec();
    }
}

void RunWriter::saveEmployeeNote(const EmployeePay& e) {
    auto& q = d->saveFunc;
    q.reset();
    q.bind(1, e.OBSS);
    if (e.VMED)
        q.bind(2, *e.VMED);
    else
        q.bind(2);
    q.bind(3, e.CODI);
    q.exec();
}

std::map<int, RunFigures> LoadRunFigures(Database& company, const Date& date) {
    // The net pay as payroll::NetPay reckons it: earnings less deductions and the worker's
    // own charges (groups 30 to 35).
    store::engine::Statement q(
        company.sql(), fmt::format("SELECT C_FUNC, sum(CASE WHEN C_TIPO = 'C' AND C_GRUP = {0} THEN TOTA ELSE 0 END), "
                                   "sum(CASE WHEN C_TIPO = 'A' THEN TOTA WHEN C_TIPO = 'B' THEN -TOTA "
                                   "WHEN C_TIPO = 'C' AND C_GRUP BETWEEN {1} AND {2} THEN -TOTA ELSE 0 END) "
                                   "FROM proc WHERE DATA = ? GROUP BY C_FUNC",
                                   group::Irs, group::EmployeeSocialSecurity, group::Surcharge));
    q.bind(1, date.toIso());
    std::map<int, RunFigures> out;
    while (q.executeStep())
        out[q.getColumn(0).getInt()] = RunFigures{Dbl(q.getColumn(1)), Dbl(q.getColumn(2))};
    return out;
}

std::map<int, double> LoadIrsJovemExempt(Database& company, int year, const Date& except) {
    std::map<int, double> out;
    store::engine::Statement q(company.sql(),
                               "SELECT C_FUNC, sum(IRSJovemIsento) FROM proc WHERE DATA >= ? AND DATA <= ? "
                               "AND DATA <> ? AND IRSJovemIsento <> 0 GROUP BY C_FUNC");
    q.bind(1, Date(year, 1, 1).toIso());
    q.bind(2, Date(year, 12, 31).toIso());
    q.bind(3, except.toIso());
    while (q.executeStep())
        out[Int(q.getColumn(0))] = Dbl(q.getColumn(1));
    return out;
}

std::string StoredLinesStamp(Database& company, int employee, const Date& date) {
    std::string stamp;
    GuardFile(company, [&] {
        store::engine::Statement q(company.sql(), "SELECT C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF "
                                                  "FROM proc WHERE C_FUNC = ? AND DATA = ? ORDER BY rowid");
        q.bind(1, employee);
        q.bind(2, date.toIso());
        while (q.executeStep())
            for (int i = 0; i < q.getColumnCount(); ++i)
                stamp += q.getColumn(i).getString() + (i + 1 == q.getColumnCount() ? "\n" : "\t");
    });
    return stamp;
}

std::string SaveEmployeeRun(Database& company, int employee, const Date& date, const RunLines& lines,
                            const EmployeePay* changedEmployee, const std::optional<std::string>& loadedStamp) {
    // Locked before the check: nobody can change the lines between it and the write.
    CompanyWriteTransaction tx(company);
    if (loadedStamp && StoredLinesStamp(company, employee, date) != *loadedStamp)
        throw LinesChangedElsewhere("Os movimentos do funcionário " + std::to_string(employee) + " de " +
                                        date.toDisplay() +
                                        " foram alterados noutro posto depois de lidos aqui.\r\nNada foi gravado.",
                                    "Processamento Manual");
    GuardFile(company, [&] {
        RunWriter writer(company);
        // The lines alone: the observation of the date is kept.
        writer.replaceLines(employee, date, lines);
        if (changedEmployee) writer.saveEmployeeNote(*changedEmployee);
    });
    std::string stamp = StoredLinesStamp(company, employee, date);
    tx.commit();
    return stamp;
}

std::optional<std::string> LoadObservation(Database& company, int employee, const Date& date) {
    store::engine::Statement q(company.sql(), "SELECT OBSS FROM obse WHERE C_FUNC = ? AND DATA = ?");
    q.bind(1, employee);
    q.bind(2, date.toIso());
    if (!q.executeStep()) return std::nullopt;
    return Text(q.getColumn(0));
}

void SaveObservation(Database& company, int employee, const Date& date, const std::string& text) {
    store::engine::Transaction tx(company.sql());
    store::engine::Statement upd(company.sql(), "UPDATE obse SET OBSS = ? WHERE C_FUNC = ? AND DATA = ?");
    upd.bind(1, text);
    upd.bind(2, employee);
    upd.bind(3, date.toIso());
    if (upd.exec() == 0) {
        store::engine::Statement ins(company.sql(), "INSERT INTO obse (C_FUNC, DATA, OBSS) VALUES (?, ?, ?)");
        ins.bind(1, employee);
        ins.bind(2, date.toIso());
        ins.bind(3, text);
        ins.exec();
    }
    tx.commit();
}

ExistingRun LoadExistingRun(Database& company, const Date& date, int from, int to, std::optional<int> onlyItem) {
    ExistingRun r;
    const std::string remade =
        onlyItem ? "p.C_ABON = ?4" : "EXISTS (SELECT 1 FROM auto a WHERE a.C_FUNC = p.C_FUNC AND a.C_ABON = p.C_ABON)";
    store::engine::Statement q(company.sql(),
                               "SELECT count(DISTINCT C_FUNC), coalesce(sum(C_TIPO IN ('A', 'B') AND C_ABON <> 99 "
                               "AND NOT " +
                                   remade + "), 0) FROM proc p WHERE DATA = ?1 AND C_FUNC BETWEEN ?2 AND ?3");
    q.bind(1, date.toIso());
    q.bind(2, from);
    q.bind(3, to);
    if (onlyItem) q.bind(4, *onlyItem);
    if (q.executeStep()) {
        r.employees = Int(q.getColumn(0));
        r.manualLines = Int(q.getColumn(1));
    }
    store::engine::Statement o(
        company.sql(), "SELECT count(*) FROM obse WHERE DATA = ? AND C_FUNC BETWEEN ? AND ? AND trim(OBSS) <> ''");
    o.bind(1, date.toIso());
    o.bind(2, from);
    o.bind(3, to);
    if (o.executeStep()) r.observations = Int(o.getColumn(0));
    return r;
}

std::vector<Date> ListRunDates(Database& company) {
    std::vector<Date> out;
    store::engine::Statement q(company.sql(), "SELECT DATA FROM proc GROUP BY DATA ORDER BY DATA");
    while (q.executeStep()) {
        Date d = DateOf(q.getColumn(0));
        if (!d.isNull()) out.push_back(d);
    }
    return out;
}

int DeleteRunLines(Database& company, const Date& from, const Date& to) {
    CompanyWriteTransaction tx(company);
    int dates = 0;
    GuardFile(company, [&] {
        store::engine::Statement count(company.sql(),
                                       "SELECT count(DISTINCT DATA) FROM proc WHERE DATA >= ? AND DATA <= ?");
        count.bind(1, from.toIso());
        count.bind(2, to.toIso());
        if (count.executeStep()) dates = count.getColumn(0).getInt();
        count.reset();
        for (const char* table : {"proc", "obse"}) {
            store::engine::Statement q(company.sql(),
                                       std::string("DELETE FROM ") + table + " WHERE DATA >= ? AND DATA <= ?");
            q.bind(1, from.toIso());
            q.bind(2, to.toIso());
            q.exec();
        }
    });
    tx.commit();
    return dates;
}

} // namespace tavernix::store

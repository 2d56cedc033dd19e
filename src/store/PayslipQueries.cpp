/*
 * Read-only queries for a payslip print, each running one statement on the database given and
 * copying its rows into plain containers. Most of them keep to the employee numbers in RRC_FUNC of
 * MEMORY.CS98, so that table must be filled on the company connection before they run.
 * YearToDateFields reads MEMORY.CS99 the same way. None of the functions write or keep state
 * between calls.
 */
#include "store/PayslipQueries.h"

#include <cstdlib>

#include "store/Database.h"
#include "store/StatementRows.h"

namespace tavernix::store {

// One entry per CS98 row, duplicates included; the statement has no ORDER BY, so the order is
// whatever the engine returns.
std::vector<int> SelectedPayslipEmployees(Database& company) {
    std::vector<int> out;
    SQLite::Statement q(company.sql(), "SELECT RRC_FUNC FROM MEMORY.CS98");
    while (q.executeStep())
        out.push_back(q.getColumn(0).getInt());
    return out;
}

// An employee listed in CS98 but missing from func gets no entry; the map iterates by ascending
// number.
std::map<int, std::string> SelectedEmployeeNames(Database& company) {
    std::map<int, std::string> out;
    SQLite::Statement q(company.sql(), "SELECT CODI, NOME FROM func WHERE CODI IN (SELECT RRC_FUNC FROM MEMORY.CS98)");
    while (q.executeStep())
        out[q.getColumn(0).getInt()] = q.getColumn(1).getString();
    return out;
}

std::map<int, std::string> ItemDescriptions(Database& common) {
    std::map<int, std::string> out;
    // DESC is quoted because it is an SQL keyword; when two rows share a code, the row read later
    // wins.
    SQLite::Statement q(common.sql(), "SELECT CODI, \"DESC\" FROM abon");
    while (q.executeStep())
        out[q.getColumn(0).getInt()] = q.getColumn(1).getString();
    return out;
}

std::vector<PayslipRunLine> SelectedRunLines(Database& company, const Date& processingDate) {
    std::vector<PayslipRunLine> out;
    SQLite::Statement q(company.sql(),
                        "SELECT C_FUNC, C_TIPO, C_GRUP, C_ABON, QUAN, VALO, TOTA, TaxasIRS FROM proc "
                        "WHERE DATA = ? AND C_FUNC IN (SELECT RRC_FUNC FROM MEMORY.CS98) ORDER BY C_FUNC, rowid");
    // The date is bound as ISO text, so only rows whose DATA holds that same text match; each
    // line's DATA is set from the argument, not read back.
    q.bind(1, processingDate.toIso());
    while (q.executeStep()) {
        PayslipRunLine l;
        l.C_FUNC = q.getColumn(0).getInt();
        l.DATA = processingDate;
        l.C_TIPO = q.getColumn(1).getString();
        l.C_GRUP = q.getColumn(2).getInt();
        l.C_ABON = q.getColumn(3).getInt();
        l.QUAN = q.getColumn(4).getDouble();
        l.VALO = q.getColumn(5).getDouble();
        l.TOTA = q.getColumn(6).getDouble();
        l.TaxasIRS = q.getColumn(7).isNull() ? std::string() : q.getColumn(7).getString();
        out.push_back(std::move(l));
    }
    return out;
}

ResultSet RowByCode(Database& db, const std::string& table, const std::string& codeText) {
    // An empty code or a missing table gives an empty ResultSet without running a statement.
    if (codeText.empty() || !db.tableExists(table)) return {};
    // A code column of either affinity: an older file may hold the code as text.
    SQLite::Statement q(db.sql(), "SELECT * FROM " + table + " WHERE CODI = ? LIMIT 1");
    q.bind(1, codeText);
    ResultSet rs = detail::RemainingResult(q);
    if (!rs.rows.empty()) return rs;
    SQLite::Statement qi(db.sql(), "SELECT * FROM " + table + " WHERE CODI = ? LIMIT 1");
    // std::atoll reads leading digits: "0042" becomes 42, and a code without leading digits
    // becomes 0.
    qi.bind(1, static_cast<int64_t>(std::atoll(codeText.c_str())));
    return detail::RemainingResult(qi);
}

std::optional<double> BaseSalary(Database& company, int employee) {
    SQLite::Statement q(company.sql(), "SELECT VENC FROM func WHERE CODI = ? LIMIT 1");
    q.bind(1, employee);
    // executeStep is false when no employee has that code; a NULL VENC also gives nullopt.
    if (q.executeStep() && !q.getColumn(0).isNull()) return q.getColumn(0).getDouble();
    return std::nullopt;
}

std::optional<std::string> PayslipObservation(Database& company, int employee, const Date& processingDate) {
    SQLite::Statement q(company.sql(), "SELECT OBSS FROM obse WHERE C_FUNC = ? AND DATA = ? LIMIT 1");
    q.bind(1, employee);
    q.bind(2, processingDate.toIso());
    if (q.executeStep() && !q.getColumn(0).isNull()) return q.getColumn(0).getString();
    return std::nullopt;
}

std::vector<YearToDateField> YearToDateFields(Database& company, int employee) {
    std::vector<YearToDateField> out;
    SQLite::Statement q(company.sql(), "SELECT * FROM MEMORY.CS99 WHERE RRC_FUNC = ?");
    q.bind(1, employee);
    // Only the first row found for the employee is read.
    if (!q.executeStep()) return out;
    for (int i = 0; i < q.getColumnCount(); ++i) {
        const auto c = q.getColumn(i);
        out.push_back({q.getColumnName(i), detail::ValueOf(c), c.getDouble()});
    }
    return out;
}

} // namespace tavernix::store

#include "store/StatutoryQueries.h"

#include <fmt/format.h>

#include "store/Database.h"
#include "store/StatementRows.h"

namespace tavernix::store {

namespace {

// Codes are bound as the text the caller holds, as the declarations always have: the column's
// affinity makes "12" find the row of 12.
std::vector<Row> Rows(Database& db, const std::string& sql, const std::vector<std::string>& binds = {}) {
    SQLite::Statement q(db.sql(), sql);
    for (std::size_t i = 0; i < binds.size(); ++i)
        q.bind(static_cast<int>(i + 1), binds[i]);
    return detail::AllRows(q);
}

std::optional<Row> First(std::vector<Row> rows) {
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

} // namespace

std::optional<Row> CompanyListRow(Database& common, const std::string& code) {
    return First(Rows(common, "SELECT * FROM firm WHERE CODI = ?", {code}));
}

std::optional<Row> FirstEstablishment(Database& company) {
    return First(Rows(company, "SELECT * FROM esta ORDER BY CODI LIMIT 1"));
}

std::vector<Row> ReferenceRows(Database& db, const std::string& table) {
    return Rows(db, fmt::format("SELECT * FROM {}", table));
}

std::vector<Row> SituationCodes(Database& common) {
    return Rows(common, "SELECT CODI FROM situ");
}

std::vector<Row> EmployeeTaxIdentities(Database& company) {
    return Rows(company, "SELECT CODI, NOME, NFiscal FROM func");
}

std::vector<Row> StaffTableEmployees(Database& company) {
    return Rows(company, "SELECT CODI, NOME, NSEGSOC, SEXO, NASC, CONI, ULTP, C_CONT, HORS, C_SITU, C_CATE, "
                         "C_PROF, C_HABI, C_REGI, NACI FROM func");
}

std::optional<Row> InsurerRow(Database& company, const std::string& code) {
    return First(Rows(company, "SELECT * FROM segu WHERE CODI = ?", {code}));
}

void SaveAnnualIncomeTotals(Database& company, int year, const std::vector<AnnualIncomeTotal>& totals) {
    SQLite::Transaction tx(company.sql());
    SQLite::Statement find(company.sql(),
                           "SELECT rowid FROM rend WHERE C_FUNC = ? AND ANO = ? AND C_REND = ? ORDER BY rowid LIMIT 1");
    SQLite::Statement update(
        company.sql(),
        "UPDATE rend SET VSUJ = ?, VRET = ?, Descontos = ?, Sindicato = ?, TaxaRet2011 = ? WHERE rowid = ?");
    SQLite::Statement insert(
        company.sql(),
        "INSERT INTO rend (C_FUNC, ANO, REPO, C_REND, VRET, VSUJ, ALTE, Descontos, Sindicato, TaxaRet2011) "
        "VALUES (?, ?, 0, ?, ?, ?, 0, ?, ?, ?)");
    for (const auto& r : totals) {
        find.reset();
        find.bind(1, static_cast<int64_t>(r.employee));
        find.bind(2, year);
        find.bind(3, static_cast<int64_t>(r.type));
        if (find.executeStep()) {
            const long long rowid = find.getColumn(0).getInt64();
            update.reset();
            update.bind(1, r.vsuj);
            update.bind(2, r.vret);
            update.bind(3, r.descontos);
            update.bind(4, r.sindicato);
            update.bind(5, r.taxa);
            update.bind(6, static_cast<int64_t>(rowid));
            update.exec();
        } else {
            insert.reset();
            insert.bind(1, static_cast<int64_t>(r.employee));
            insert.bind(2, year);
            insert.bind(3, static_cast<int64_t>(r.type));
            insert.bind(4, r.vret);
            insert.bind(5, r.vsuj);
            insert.bind(6, r.descontos);
            insert.bind(7, r.sindicato);
            insert.bind(8, r.taxa);
            insert.exec();
        }
    }
    tx.commit();
}

int DeleteAnnualIncome(Database& company, int year, int fromEmployee, int toEmployee) {
    SQLite::Statement del(company.sql(), "DELETE FROM rend WHERE ANO = ? AND C_FUNC BETWEEN ? AND ?");
    del.bind(1, year);
    del.bind(2, fromEmployee);
    del.bind(3, toEmployee);
    return del.exec();
}

std::vector<Row> AnnualIncomeRows(Database& company, std::optional<int> employee) {
    const std::string sql =
        std::string("SELECT * FROM rend") + (employee ? " WHERE C_FUNC = ?" : "") + " ORDER BY C_FUNC, ANO, C_REND";
    return Rows(company, sql,
                employee ? std::vector<std::string>{std::to_string(*employee)} : std::vector<std::string>{});
}

} // namespace tavernix::store

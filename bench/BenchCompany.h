#pragma once
// The company every payroll benchmark works on: its row in the common database and its
// employees, each with six automatic items, so that a run meets every kind of item rule.

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <string>

#include "store/Database.h"

namespace tavernix::bench {

// The company's row: a 30-day month, 22 meal days, the usual seniority step and insurance.
inline void AddCompanyRow(store::Database& common, const std::string& code, const std::string& name) {
    SQLite::Statement s(common.sql(), "INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU) "
                                      "VALUES (?, ?, 30, 22, 32.5, 1)");
    s.bind(1, code);
    s.bind(2, name);
    s.exec();
}

// Employees 1..`employees`, active, with salaries spread over forty steps, every third one
// married with two holders, and 0 to 3 dependants.
inline void FillCompany(store::Database& company, int employees) {
    SQLite::Transaction tx(company.sql());
    SQLite::Statement f(
        company.sql(),
        "INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, HORA, VMED, SIND, SEGU, C_REGI, CASA, TITU, DEFI, "
        "DEPE, IRS, OBSS) VALUES (?, ?, 'S', ?, ?, ?, ?, 0, 0, 1, ?, ?, 'N', ?, 0, '')");
    SQLite::Statement a(company.sql(), "INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (?, ?, ?, ?)");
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

} // namespace tavernix::bench

#include "store/TaxTableStore.h"

#include "store/ColumnReaders.h"
#include "store/Database.h"

namespace tavernix::store {

std::vector<FormulaBracket> FormulaBrackets(Database& common, const std::string& table) {
    SQLite::Statement q(common.sql(), "SELECT CODI, ATE, Taxa_marginal, Abate_valor, Abate_fator1, Abate_fator2, "
                                      "Abate_dependentes FROM \"" +
                                          table + "\"");
    std::vector<FormulaBracket> rows;
    while (q.executeStep()) {
        FormulaBracket b;
        b.CODI = q.getColumn(0).getInt();
        b.ATE = detail::Dbl(q.getColumn(1));
        b.Taxa_marginal = detail::Dbl(q.getColumn(2));
        b.Abate_valor = detail::Dbl(q.getColumn(3));
        b.Abate_fator1 = detail::Dbl(q.getColumn(4));
        b.Abate_fator2 = detail::Dbl(q.getColumn(5));
        b.Abate_dependentes = detail::Dbl(q.getColumn(6));
        rows.push_back(b);
    }
    return rows;
}

std::vector<PercentageBracket> PercentageBrackets(Database& common) {
    SQLite::Statement q(common.sql(), "SELECT CODI, ATE, DEPE0, DEPE1, DEPE2, DEPE3, DEPE4, DEPE5 FROM irs");
    std::vector<PercentageBracket> rows;
    while (q.executeStep()) {
        PercentageBracket b;
        b.CODI = q.getColumn(0).getInt();
        b.ATE = detail::Dbl(q.getColumn(1));
        for (int i = 0; i < 6; ++i)
            b.DEPE[static_cast<std::size_t>(i)] = detail::Dbl(q.getColumn(2 + i));
        rows.push_back(b);
    }
    return rows;
}

std::vector<MonthRunLine> EmployeeRunLinesBetween(Database& company, int employee, const Date& from, const Date& to,
                                                  const Date& except) {
    SQLite::Statement q(company.sql(), "SELECT DATA, C_GRUP, C_TIPO, VALO, TOTA FROM proc "
                                       "WHERE C_FUNC = ? AND DATA >= ? AND DATA <= ? AND DATA <> ? ORDER BY DATA");
    q.bind(1, employee);
    q.bind(2, from.toIso());
    q.bind(3, to.toIso());
    q.bind(4, except.toIso());
    std::vector<MonthRunLine> lines;
    while (q.executeStep()) {
        MonthRunLine l;
        l.DATA = Date::fromIso(q.getColumn(0).getString()).value_or(Date{});
        l.C_GRUP = q.getColumn(1).getInt();
        l.C_TIPO = q.getColumn(2).getString();
        l.VALO = q.getColumn(3).getDouble();
        l.TOTA = q.getColumn(4).getDouble();
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace tavernix::store

#pragma once
// A common and a company database in a temporary folder with a small company: items for
// salary, meal allowance, an absence and subsidies, the general regime, a few employees.

#include <SQLiteCpp/Statement.h>
#include <string>
#include <vector>

#include "payroll/Processing.h"
#include "store/Database.h"
#include "support/TestSupport.h"

namespace tavernix::test {

inline void CreatePayrollTables(store::Database& common, store::Database& company) {
    common.exec(R"(
        CREATE TABLE firm (CODI VARCHAR(3), NOME VARCHAR(55), DIA_VENC FLOAT, DIA_ALIM FLOAT, VAL_DIUT FLOAT,
                           TAX_SEGU FLOAT, DAT_PROC DATE);
        CREATE TABLE abon (CODI SMALLINT, "DESC" VARCHAR(25), C_GRUP SMALLINT, C_TIPO VARCHAR(1), perc FLOAT,
                           Q_FORM SMALLINT, V_FORM SMALLINT, I_FORM SMALLINT, ISEN FLOAT, SEGS BOOLEAN,
                           SEGS_P50 BOOLEAN, SEGS_P00 BOOLEAN, IRS BOOLEAN, SIND BOOLEAN, SEGU BOOLEAN);)");
    company.exec(R"(
        CREATE TABLE regi (CODI SMALLINT, "DESC" VARCHAR(20), FUNC FLOAT, EMPR FLOAT);
        CREATE TABLE func (CODI SMALLINT, NOME VARCHAR(40), ACTIVO VARCHAR(1), VENC FLOAT, SUBA FLOAT, HORA FLOAT,
                           VMED FLOAT, SIND FLOAT, SEGU FLOAT, C_REGI SMALLINT, CASA VARCHAR(1), TITU SMALLINT,
                           DEFI VARCHAR(1), DEPE SMALLINT, IRS FLOAT, OBSS VARCHAR(20));
        CREATE TABLE auto (C_FUNC SMALLINT, C_ABON SMALLINT, QUAN FLOAT, VALO FLOAT);
        CREATE TABLE obse (C_FUNC SMALLINT, DATA DATE, OBSS TEXT);
        CREATE TABLE proc (C_FUNC SMALLINT, DATA DATE, C_REND SMALLINT, C_GRUP SMALLINT, C_TIPO VARCHAR(1),
                           C_ABON SMALLINT, QUAN FLOAT, VALO FLOAT, TOTA FLOAT, VSUJ FLOAT, MREF DATE, covid SMALLINT DEFAULT 0);
        CREATE INDEX proc_KEY_1 ON proc (C_FUNC, DATA);
        CREATE INDEX proc_KEY_2 ON proc (DATA, C_FUNC);)");
}

struct PayrollFixture {
    TempDir dir;
    store::Database common{dir.path() / "DbFirmas.abs", store::Database::Mode::CreateIfMissing};
    store::Database company{dir.path() / "Firma001.abs", store::Database::Mode::CreateIfMissing};

    PayrollFixture() {
        CreatePayrollTables(common, company);
        common.exec(R"(
            INSERT INTO firm VALUES ('001', 'Padaria Central, Lda', 30, 22, 25, 1.5, '2024-01-31');
            -- code, desc, group, type, perc, Q, V, I, ISEN, SEGS, P50, P00, IRS, SIND, SEGU
            INSERT INTO abon VALUES (1, 'Vencimento', 1, 'A', 100, 3, 2, 1, 0, 1, 0, 0, 1, 1, 1);
            INSERT INTO abon VALUES (3, 'Subsídio de Alimentação', 2, 'A', 100, 4, 3, 2, NULL, 1, 0, 0, 1, 0, 0);
            INSERT INTO abon VALUES (5, 'Subsídio de Natal', 5, 'A', 100, 1, 2, 0, 0, 1, 0, 0, 1, 0, 0);
            INSERT INTO abon VALUES (6, 'Prémio', 3, 'A', 100, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1);
            INSERT INTO abon VALUES (20, 'Faltas', 20, 'B', 100, 1, 2, 1, NULL, 1, 0, 0, 1, 1, 1);)");
        company.exec(R"(
            INSERT INTO regi VALUES (1, 'Geral', 11, 23.75);
            INSERT INTO func VALUES (1, 'Ana Sousa', 'S', 900, 7.5, 0, NULL, 1, 0, 1, 'N', 1, 'N', 0, 0, '');
            INSERT INTO func VALUES (2, 'Bruno Matos', 's', 1200, 6, 0, 1200, 0, 0, 1, 'S', 2, 'N', 1, 0, '');
            INSERT INTO func VALUES (3, 'Carla Reis', 'N', 1000, 0, 0, 1000, 0, 0, 1, 'N', 1, 'N', 0, 0, '');
            INSERT INTO func VALUES (4, 'Duarte Lima', 'S', 800, 0, 0, 800, 0, 0, 1, 'N', 1, 'N', 0, 0, '');
            INSERT INTO auto VALUES (1, 1, 0, 0), (1, 3, 0, 0), (2, 1, 0, 0), (2, 3, 0, 0), (2, 77, 0, 0),
                                    (3, 1, 0, 0);)");
    }

    payroll::Databases dbs() { return payroll::Databases{common, company, "001"}; }

    // A flat 10 % withholding whose month summary adds up the earlier IRS lines, enough to
    // see which stored lines reach it.
    static payroll::WithholdingHooks FlatTax() {
        payroll::WithholdingHooks h;
        h.summary = [](const std::vector<payroll::StoredRunLine>& lines, const payroll::EmployeePay&, const Date&) {
            payroll::RunLine x;
            x.tipo = 'X';
            for (const auto& s : lines)
                if (s.line.grup == payroll::group::Irs) {
                    x.valo += s.line.valo;
                    x.tota += s.line.tota;
                }
            return x;
        };
        h.step = [](const payroll::IrsSums& s, payroll::EmployeePay&) {
            const double month = double(long((s.summaryBase + s.base + s.subsidies) * 10 / 100));
            return payroll::IrsOutcome{10, s.base + s.subsidies, month - s.summaryWithheld};
        };
        return h;
    }

    // "func|date|item|group|type|qty|value|total|subject|mref|class" of the stored lines, in storage order.
    std::vector<std::string> Lines(const std::string& where = "1=1") {
        std::vector<std::string> out;
        SQLite::Statement q(company.sql(), "SELECT C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, QUAN, VALO, TOTA, VSUJ, MREF, covid "
                                           "FROM proc WHERE " + where + " ORDER BY rowid");
        while (q.executeStep()) {
            std::string row;
            for (int i = 0; i < q.getColumnCount(); ++i) row += (i ? "|" : "") + q.getColumn(i).getString();
            out.push_back(row);
        }
        return out;
    }
    int Count(store::Database& db, const std::string& sql) {
        SQLite::Statement q(db.sql(), sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    }
    std::string Firm() {
        SQLite::Statement q(common.sql(), "SELECT DAT_PROC || '|' || DIA_VENC || '|' || DIA_ALIM FROM firm WHERE CODI='001'");
        q.executeStep();
        return q.getColumn(0).getString();
    }
};

} // namespace tavernix::test

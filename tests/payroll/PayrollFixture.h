#pragma once
// A common and a company database in a temporary folder with a small company: items for
// salary, meal allowance, an absence and subsidies, the general regime, a few employees.

#include <SQLiteCpp/Statement.h>
#include <string>
#include <vector>

#include "payroll/Processing.h"
#include "store/Database.h"
#include "store/schema/Schema.h"
#include "support/TestSupport.h"

namespace tavernix::test {

struct PayrollFixture {
    TempDir dir;
    store::Database common{dir.path() / "DbFirmas.abs", store::Database::Mode::CreateIfMissing};
    store::Database company{dir.path() / "Firma001.abs", store::Database::Mode::CreateIfMissing};

    PayrollFixture() {
        store::schema::CreateCommonSchema(common);
        store::schema::CreateCompanySchema(company);
        common.exec(R"(
            INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU, DAT_PROC)
                VALUES ('001', 'Padaria Central, Lda', 30, 22, 25, 1.5, '2024-01-31');
            INSERT INTO abon (CODI, "DESC", C_GRUP, C_TIPO, perc, Q_FORM, V_FORM, I_FORM, ISEN, SEGS, SEGS_P50, SEGS_P00,
                              IRS, SIND, SEGU) VALUES (1, 'Vencimento', 1, 'A', 100, 3, 2, 1, 0, 1, 0, 0, 1, 1, 1),
                              (3, 'Subsídio de Alimentação', 2, 'A', 100, 4, 3, 2, NULL, 1, 0, 0, 1, 0, 0),
                              (5, 'Subsídio de Natal', 5, 'A', 100, 1, 2, 0, 0, 1, 0, 0, 1, 0, 0),
                              (6, 'Prémio', 3, 'A', 100, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1),
                              (20, 'Faltas', 20, 'B', 100, 1, 2, 1, NULL, 1, 0, 0, 1, 1, 1);)");
        company.exec(R"(
            INSERT INTO regi (CODI, "DESC", FUNC, EMPR) VALUES (1, 'Geral', 11, 23.75);
            INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, HORA, VMED, SIND, SEGU, C_REGI, CASA, TITU, DEFI, DEPE, IRS, OBSS)
            VALUES (1, 'Ana Sousa', 'S', 900, 7.5, 0, NULL, 1, 0, 1, 'N', 1, 'N', 0, 0, ''),
                   (2, 'Bruno Matos', 's', 1200, 6, 0, 1200, 0, 0, 1, 'S', 2, 'N', 1, 0, ''),
                   (3, 'Carla Reis', 'N', 1000, 0, 0, 1000, 0, 0, 1, 'N', 1, 'N', 0, 0, ''),
                   (4, 'Duarte Lima', 'S', 800, 0, 0, 800, 0, 0, 1, 'N', 1, 'N', 0, 0, '');
            INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (1, 1, 0, 0), (1, 3, 0, 0), (2, 1, 0, 0), (2, 3, 0, 0), (2, 77, 0, 0),
                                    (3, 1, 0, 0);)");
    }

    payroll::Databases dbs() { return payroll::Databases{common, company, "001"}; }

    // A flat 10 % withholding whose month summary adds up the earlier IRS lines, enough to
    // see which stored lines reach it.
    static payroll::WithholdingHooks FlatTax() {
        payroll::WithholdingHooks h;
        h.summary = [](const std::vector<store::StoredRunLine>& lines, const store::EmployeePay&, const Date&,
                       const store::ItemTable&) {
            store::RunLine x;
            x.tipo = 'X';
            for (const auto& s : lines)
                if (s.line.grup == store::group::Irs) {
                    x.valo += s.line.valo;
                    x.tota += s.line.tota;
                }
            return store::RunLines{x};
        };
        h.step = [](const payroll::IrsSums& s, store::EmployeePay&) {
            const double month = double(long((s.summaryBase + s.base + s.subsidies) * 10 / 100));
            return payroll::IrsOutcome{10, s.base + s.subsidies, month - s.summaryWithheld};
        };
        return h;
    }

    // "func|date|item|group|type|qty|value|total|subject|mref|class" of the stored lines, in storage order.
    std::vector<std::string> Lines(const std::string& where = "1=1") {
        std::vector<std::string> out;
        store::engine::Statement q(company.sql(),
                                   "SELECT C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, QUAN, VALO, TOTA, VSUJ, MREF, covid "
                                   "FROM proc WHERE " +
                                       where + " ORDER BY rowid");
        while (q.executeStep()) {
            std::string row;
            for (int i = 0; i < q.getColumnCount(); ++i)
                row += (i ? "|" : "") + q.getColumn(i).getString();
            out.push_back(row);
        }
        return out;
    }
    int Count(store::Database& db, const std::string& sql) {
        store::engine::Statement q(db.sql(), sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    }
    std::string Firm() {
        store::engine::Statement q(common.sql(),
                                   "SELECT DAT_PROC || '|' || DIA_VENC || '|' || DIA_ALIM FROM firm WHERE CODI='001'");
        q.executeStep();
        return q.getColumn(0).getString();
    }
};

} // namespace tavernix::test

/*
 * Builds a program folder with one small processed June 2023 month, for the payslip tests and the
 * benchmark, starting from the System folder's template databases. The templates are copied over
 * any existing files. The common database is filled inside its own scope, so its object is gone
 * before the company database is opened. Optional extra employees are then added in one
 * transaction after the fixed rows. Employee 1 also has a January month for year-to-date figures,
 * employee 3 nets exactly zero, and employee 2 has an extra run dated 15 June besides the
 * month-end one.
 */
#pragma once
// A small processed month for payslip tests and the benchmark: the common database with the
// company and the items, the company database with employees, reference rows, run lines and
// an observation, in the stored forms of the real files (ISO dates, REAL money).

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "store/Database.h"

namespace tavernix::test {

// systemFolder: the System folder whose template databases the files start from.
inline void CreatePayslipFixture(const std::filesystem::path& programFolder, const std::filesystem::path& systemFolder,
                                 int extraEmployees = 0) {
    namespace fs = std::filesystem;
    // overwrite_existing lets a folder that was already used start again from the templates rather
    // than failing on the second copy.
    fs::create_directories(programFolder / "UserZurel");
    fs::copy_file(systemFolder / "Data" / "Std_DbFirmas.abs", programFolder / "UserZurel" / "DbFirmas.abs",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(systemFolder / "Data" / "Std_Firma000.abs", programFolder / "UserZurel" / "Firma001.abs",
                  fs::copy_options::overwrite_existing);
    {
        store::Database common(programFolder / "UserZurel" / "DbFirmas.abs");
        // DAT_PROC is the same 30 June date as the month-end run lines. The four item codes are
        // deleted before they are inserted, so the INSERT cannot clash with rows the template may
        // already hold.
        common.exec(R"SQL(
INSERT INTO firm (CODI, NOME, MORA, LOCA, CODP, NFISCAL, DAT_PROC, CT_RECIB)
  VALUES ('001', 'Padaria Estrela do Norte, Lda.', 'Rua das Flores, 12', 'Braga', '4700-123 Braga',
          '509876543', '2023-06-30', 1);
DELETE FROM abon WHERE CODI IN (1, 2, 7, 20);
INSERT INTO abon (CODI, C_GRUP, C_TIPO, "DESC") VALUES (1, 1, 'A', 'Vencimento'), (2, 2, 'A', 'Subsídio de Alimentação'),
                        (7, 10, 'A', 'Trabalho Suplementar'), (20, 20, 'B', 'Faltas Injustificadas');
)SQL");
    }
    store::Database db(programFolder / "UserZurel" / "Firma001.abs");
    // Type A lines are earnings and B and C are deductions; D is the employer charge that payslips
    // leave out. For example, employee 1's June net is 1200+132+42 minus 40+132.22+138.23+12.02,
    // which is 1374 − 322.47 = 1051.53.
    db.exec(R"SQL(
DELETE FROM cate; DELETE FROM segu; DELETE FROM paga; DELETE FROM esta;
INSERT INTO cate (CODI, "DESC") VALUES (1, 'Padeiro de 1.ª'), (2, 'Empregada de Balcão');
INSERT INTO segu (CODI, "DESC", SEGU, APOL) VALUES (1, 'Acidentes de trabalho', 'Seguradora Atlântica, S.A.', 'AT-2023/00457');
INSERT INTO paga (CODI, "DESC", CONT) VALUES (1, 'Transferência bancária', '');
INSERT INTO esta (CODI, NOME, NCONTRIB) VALUES (1, 'Sede', '20001234567');
INSERT INTO func (CODI, NOME, C_CATE, C_SEGU, C_PAGA, C_ESTA, NFiscal, NSEGSOC, VENC, CONT, ACTIVO) VALUES
 (1, 'Manuel Ferreira Costa', 1, 1, 1, 1, '123456789', '11223344556', 1200, 'PT50000700000012345678901', 'S'),
 (2, 'Beatriz Almeida Rocha', 2, 1, 1, 1, '234567890', '12233445566', 820, '', 'S'),
 (3, 'Carlos Nunes', 2, 1, 1, 1, '345678901', '13344556677', 820, '', 'S');
-- January: one earlier month for the year-to-date figures.
INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF, covid) VALUES
 (1, '2023-01-31', 0, 1, 'A', 1, 30, 1200, 1200, 1200, '2023-01-01', 1),
 (1, '2023-01-31', 13, 30, 'C', 99, 11, 1200, 132, 0, '2023-01-01', 0),
 (1, '2023-01-31', 1, 31, 'C', 99, 11.5, 1200, 138, 0, '2023-01-01', 0);
-- June: the month printed.
INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, MREF, covid) VALUES
 (1, '2023-06-30', 0, 1, 'A', 1, 30, 1200, 1200, 1200, '2023-06-01', 1),
 (1, '2023-06-30', 0, 2, 'A', 2, 22, 6, 132, 0, '2023-06-01', 1),
 (1, '2023-06-30', 0, 10, 'A', 7, 4, 10.5, 42, 42, '2023-06-01', 1),
 (1, '2023-06-30', 0, 20, 'B', 20, 1, 40, 40, 0, '2023-06-01', 1),
 (1, '2023-06-30', 13, 30, 'C', 99, 11, 1202, 132.22, 0, '2023-06-01', 0),
 (1, '2023-06-30', 1, 31, 'C', 99, 11.5, 1202, 138.23, 0, '2023-06-01', 0),
 (1, '2023-06-30', 0, 33, 'C', 99, 1, 1202, 12.02, 0, '2023-06-01', 0),
 (1, '2023-06-30', 0, 40, 'D', 99, 23.75, 1202, 285.48, 0, '2023-06-01', 0),
 (2, '2023-06-30', 0, 1, 'A', 1, 30, 820, 820, 820, '2023-06-01', 1),
 (2, '2023-06-30', 13, 30, 'C', 99, 11, 820, 90.2, 0, '2023-06-01', 0),
 (2, '2023-06-30', 1, 31, 'C', 99, 0, 820, 0, 0, '2023-06-01', 0),
-- Carlos nets exactly zero: a full month of absences.
 (3, '2023-06-30', 0, 1, 'A', 1, 30, 820, 820, 820, '2023-06-01', 1),
 (3, '2023-06-30', 0, 20, 'B', 20, 30, 27.3333, 820, 0, '2023-06-01', 1),
-- A special run earlier in June that the month-end payslip must not show.
 (2, '2023-06-15', 0, 4, 'A', 1, 1, 410, 410, 410, '2023-06-01', 1);
INSERT INTO obse (C_FUNC, DATA, OBSS) VALUES (1, '2023-06-30', 'Inclui 4 horas de trabalho suplementar.');
)SQL");
    // With the default of zero, only the three fixed employees exist.
    if (extraEmployees > 0) {
        store::engine::Transaction tx(db.sql());
        store::engine::Statement f(
            db.sql(), "INSERT INTO func (CODI, NOME, C_CATE, C_SEGU, C_PAGA, C_ESTA, NFiscal, NSEGSOC, VENC, "
                      "CONT, ACTIVO) VALUES (?, ?, 1, 1, 1, 1, '123456789', '11223344556', ?, '', 'S')");
        store::engine::Statement p(
            db.sql(), "INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, "
                      "MREF, covid) VALUES (?, '2023-06-30', 0, ?, ?, ?, ?, ?, ?, 0, '2023-06-01', 0)");
        // Both prepared statements are bound, executed and reset for each row, so one statement
        // serves every insert inside the transaction.
        auto line = [&](int e, int grup, const char* tipo, int abon, double quan, double valo, double tota) {
            p.bind(1, e);
            p.bind(2, grup);
            p.bind(3, tipo);
            p.bind(4, abon);
            p.bind(5, quan);
            p.bind(6, valo);
            p.bind(7, tota);
            p.exec();
            p.reset();
        };
        // Codes start at 100, clear of the fixed codes 1 to 3. The salary cycles every 50 codes:
        // e=100 gives 800, e=149 gives 1290 and e=150 gives 800 again.
        for (int e = 100; e < 100 + extraEmployees; ++e) {
            const double venc = 800 + (e % 50) * 10;
            f.bind(1, e);
            f.bind(2, fmt::format("Funcionário {:04}", e));
            f.bind(3, venc);
            f.exec();
            f.reset();
            // Each extra employee gets a salary, a meal line of 132, and group 30 and 31
            // deductions at 11% and 10%. With 800, the net is 800+132−88−80 = 764.
            line(e, 1, "A", 1, 30, venc, venc);
            line(e, 2, "A", 2, 22, 6, 132);
            line(e, 30, "C", 99, 11, venc, venc * 0.11);
            line(e, 31, "C", 99, 10, venc, venc * 0.10);
        }
        // Until this commit, none of the extra employees or their lines are stored.
        tx.commit();
    }
}

} // namespace tavernix::test

/*
 * Keeps a database's tax tables in step with a folder of .sql scripts, and reads and writes those
 * tables. UpdateTaxScripts runs each qualifying script only when its header version is newer than
 * the version recorded in IRS_SCRIPTS, and records the new version within that same run. The
 * loaders read IRS_DATADA, IRS_PERIODOS and PARAMETROS in key order and return nothing when a
 * table is absent. The replace functions delete the old rows and insert the new ones inside one
 * transaction that is committed only at the end.
 */
#include "store/TaxScripts.h"

#include <algorithm>
#include <map>

#include "store/engine/Engine.h"

#include "base/Helpers.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"

namespace tavernix::store {

namespace fs = std::filesystem;

bool IsDatedTaxScript(const std::string& name) {
    auto endsWith = [&](const std::string& s) {
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (!endsWith(".sql")) return false;
    if (name.rfind("PARAMETROS", 0) == 0) return true;
    for (const char* zone : {"IRS_CONTINENTE_", "IRS_ACORES_", "IRS_MADEIRA_"}) {
        const std::string prefix(zone);
        // IRS_ACORES_2023-V2.sql is the older table of the year choice, not a dated period.
        if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 10 + 4 && name[prefix.size() + 4] == '-')
            return true;
    }
    return false;
}

// The header must begin the text, so "-- versão: 12" gives 12. The marker is compared byte for
// byte, so its non-ASCII letter must be stored in the same encoding as this source. With no header
// or no digits the result is 0, and digits stop being read once the value reaches 100000000, which
// keeps it from overflowing.
int TaxScriptVersion(const std::string& text) {
    const std::string marker = "-- versão:";
    if (text.rfind(marker, 0) != 0) return 0;
    std::size_t i = marker.size();
    while (i < text.size() && text[i] == ' ')
        ++i;
    int v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000000)
        v = v * 10 + (text[i++] - '0');
    return v;
}

TaxScriptsReport UpdateTaxScripts(Database& db, const fs::path& folder) {
    TaxScriptsReport report;
    // Without the IRS_SCRIPTS table no script is run and the report comes back empty.
    if (!db.tableExists("IRS_SCRIPTS")) return report;
    std::map<std::string, int> known;
    {
        store::engine::Statement q(db.sql(), "SELECT SCRIPT, VERSAO FROM IRS_SCRIPTS");
        while (q.executeStep())
            known[q.getColumn(0).getString()] = q.getColumn(1).isNull() ? 0 : q.getColumn(1).getInt();
    }
    std::vector<fs::path> files;
    std::error_code ec;
    // A listing error ends the scan quietly, and whatever files were found by then are still run.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsDatedTaxScript(it->path().filename().string())) files.push_back(it->path());
    // Files run in full-path order, so within one folder they run in name order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        try {
            const std::string text = ReadScriptFile(file);
            const int version = TaxScriptVersion(text);
            auto k = known.find(name);
            // A file without a header has version 0, so it runs once and is skipped from then on,
            // since the recorded 0 >= 0.
            if (k != known.end() && k->second >= version) continue;
            // The INSERT OR REPLACE is appended to the script text so that the version is recorded
            // in the same run as the script.
            ScriptRunner::Run(
                db, text + "\nINSERT OR REPLACE INTO IRS_SCRIPTS (SCRIPT, VERSAO) VALUES (:script, :version);\n",
                {{"script", Value{name}}, {"version", Value{std::int64_t(version)}}}, name, true);
            report.run.push_back(name);
        } catch (const std::exception& e) {
            // A failing file is noted with its message, and the remaining files still run.
            report.failed.push_back(name + ": " + e.what());
        }
    }
    return report;
}

namespace {
// A NULL number reads as 0 and NULL text reads as an empty string, so a missing value never throws
// on read.
double Real(const store::engine::Column& c) {
    return c.isNull() ? 0.0 : c.getDouble();
}
std::string Text(const store::engine::Column& c) {
    return c.isNull() ? std::string() : c.getString();
}
} // namespace

std::vector<DatedTaxRow> LoadDatedTaxRows(Database& db) {
    std::vector<DatedTaxRow> out;
    if (!db.tableExists("IRS_DATADA")) return out;
    store::engine::Statement q(db.sql(),
                               "SELECT ZONA, INICIO, CODI, ATE, Taxa_marginal, Abate_valor, Abate_fator1, "
                               "Abate_fator2, Abate_dependentes FROM IRS_DATADA ORDER BY ZONA, INICIO, CODI, ATE");
    while (q.executeStep()) {
        DatedTaxRow r;
        r.ZONA = q.getColumn(0).getInt();
        r.INICIO = Text(q.getColumn(1));
        r.CODI = q.getColumn(2).getInt();
        r.ATE = Real(q.getColumn(3));
        r.Taxa_marginal = Real(q.getColumn(4));
        r.Abate_valor = Real(q.getColumn(5));
        r.Abate_fator1 = Real(q.getColumn(6));
        r.Abate_fator2 = Real(q.getColumn(7));
        r.Abate_dependentes = Real(q.getColumn(8));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<TaxPeriodRow> LoadTaxPeriods(Database& db) {
    std::vector<TaxPeriodRow> out;
    if (!db.tableExists("IRS_PERIODOS")) return out;
    store::engine::Statement q(db.sql(), "SELECT ZONA, INICIO, FIM, DESCR FROM IRS_PERIODOS ORDER BY ZONA, INICIO");
    while (q.executeStep())
        out.push_back(
            TaxPeriodRow{q.getColumn(0).getInt(), Text(q.getColumn(1)), Text(q.getColumn(2)), Text(q.getColumn(3))});
    return out;
}

std::vector<ParameterRow> LoadParameters(Database& db) {
    std::vector<ParameterRow> out;
    if (!db.tableExists("PARAMETROS")) return out;
    store::engine::Statement q(db.sql(),
                               "SELECT CODI, ZONA, INICIO, VALO, DESCR FROM PARAMETROS ORDER BY CODI, ZONA, INICIO");
    while (q.executeStep())
        out.push_back(ParameterRow{Text(q.getColumn(0)), q.getColumn(1).getInt(), Text(q.getColumn(2)),
                                   Real(q.getColumn(3)), Text(q.getColumn(4))});
    return out;
}

// INSERT OR REPLACE overwrites any existing row that clashes with this one on a unique constraint.
void SaveParameter(Database& db, const ParameterRow& r) {
    store::engine::Statement q(
        db.sql(), "INSERT OR REPLACE INTO PARAMETROS (CODI, ZONA, INICIO, VALO, DESCR) VALUES (?,?,?,?,?)");
    q.bind(1, r.CODI);
    q.bind(2, r.ZONA);
    q.bind(3, r.INICIO);
    q.bind(4, r.VALO);
    q.bind(5, r.DESCR);
    q.exec();
}

void ReplaceParameters(Database& db, const std::vector<ParameterRow>& rows) {
    // An exception thrown before commit skips the commit, so the delete and the inserts are
    // applied together or not at all.
    store::engine::Transaction tx(db.sql());
    db.exec("DELETE FROM PARAMETROS");
    for (const auto& r : rows)
        SaveParameter(db, r);
    tx.commit();
}

void ReplaceDatedTaxPeriod(Database& db, int zone, const std::string& from, const std::string& basis,
                           const std::string& source, const std::vector<DatedTaxRow>& rows) {
    store::engine::Transaction tx(db.sql());
    // Both the rates and the period rows for this zone and start date are removed before the new
    // ones are written.
    for (const char* table : {"IRS_DATADA", "IRS_PERIODOS"}) {
        store::engine::Statement d(db.sql(), std::string("DELETE FROM ") + table + " WHERE ZONA = ? AND INICIO = ?");
        d.bind(1, zone);
        d.bind(2, from);
        d.exec();
    }
    store::engine::Statement p(db.sql(), "INSERT INTO IRS_PERIODOS (ZONA, INICIO, FIM, DESCR, SCRIPT, VERSAO) "
                                         "VALUES (?, ?, NULL, ?, ?, 0)");
    p.bind(1, zone);
    p.bind(2, from);
    p.bind(3, Utf8Left(basis, 160));
    p.bind(4, Utf8Left(source, 60));
    p.exec();
    store::engine::Statement q(db.sql(), "INSERT INTO IRS_DATADA (ZONA, INICIO, CODI, ATE, Taxa_marginal, Abate_valor, "
                                         "Abate_fator1, Abate_fator2, Abate_dependentes) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const auto& r : rows) {
        // The one prepared statement is reset before each row's values are bound, so it can be
        // reused for every row.
        q.reset();
        q.bind(1, zone);
        q.bind(2, from);
        q.bind(3, r.CODI);
        q.bind(4, r.ATE);
        q.bind(5, r.Taxa_marginal);
        q.bind(6, r.Abate_valor);
        q.bind(7, r.Abate_fator1);
        q.bind(8, r.Abate_fator2);
        q.bind(9, r.Abate_dependentes);
        q.exec();
    }
    tx.commit();
}

void DeleteParameter(Database& db, const std::string& code, int zone, const std::string& from) {
    store::engine::Statement q(db.sql(), "DELETE FROM PARAMETROS WHERE CODI = ? AND ZONA = ? AND INICIO = ?");
    q.bind(1, code);
    q.bind(2, zone);
    q.bind(3, from);
    q.exec();
}

} // namespace tavernix::store

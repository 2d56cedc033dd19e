/*
 * Holds IRS withholding brackets in memory and looks them up by situation code and income, through
 * IrsTable for one table and DatedIrsTables for tables that change by zone and date. Rows are
 * sorted on construction by code and then by upper limit, which the binary search in findBracket
 * relies on. The second half applies the table choice of the settings window. It either switches
 * to the dated formula tables or runs a year's script on the common database, then saves zone,
 * year and the 2023 switch to the database, the settings file and the in-memory settings.
 */
#include "payroll/tax/IrsTables.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

#include "base/Dialogs.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/PaySettings.h"
#include "store/ScriptRunner.h"
#include "store/TaxScripts.h"

namespace tavernix::payroll {
namespace {

template <class Row> bool rowBefore(const Row& row, int code, double income) {
    return row.CODI < code || (row.CODI == code && row.ATE < income);
}

// Example with code 1 rows up to 800, 1200 and 5000: income 1000 finds the 1200 row, and income
// 1200 finds it too, since only rows strictly below count as before. Income 6000 falls past the
// code's rows and takes the 5000 row. A code with no rows gives null.
template <class Row> const Row* findBracket(const std::vector<Row>& rows, int code, double income) {
    auto it = std::lower_bound(rows.begin(), rows.end(), 0,
                               [&](const Row& row, int) { return rowBefore(row, code, income); });
    // The top bracket of a situation is open: an income above its limit still uses it.
    if ((it == rows.end() || it->CODI != code) && it != rows.begin() && std::prev(it)->CODI == code)
        return &*std::prev(it);
    if (it == rows.end() || it->CODI != code || income > it->ATE) return nullptr;
    return &*it;
}

template <class Row> void sortRows(std::vector<Row>& rows) {
    // The stable sort keeps rows with equal code and limit in their stored order, so lookups find
    // the first of such duplicates.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.CODI < b.CODI || (a.CODI == b.CODI && a.ATE < b.ATE); });
}

void requireTable(store::Database& db, const std::string& name) {
    if (!db.tableExists(name))
        throw UserError("A tabela de IRS \"" + name + "\" não existe na base de dados comum (" + db.file().string() +
                        ").\r\nSem ela não é possível calcular a retenção na fonte.");
}

} // namespace

IrsTable IrsTable::Formula(std::vector<FormulaBracket> rows) {
    IrsTable t;
    t.kind_ = Kind::Formula;
    sortRows(rows);
    t.formula_ = std::move(rows);
    return t;
}

IrsTable IrsTable::Percentage(std::vector<PercentageBracket> rows) {
    IrsTable t;
    t.kind_ = Kind::Percentage;
    sortRows(rows);
    t.percentage_ = std::move(rows);
    return t;
}

IrsTable IrsTable::LoadFormula(store::Database& common, const std::string& tableName) {
    requireTable(common, tableName);
    std::vector<FormulaBracket> rows = store::FormulaBrackets(common, tableName);
    return Formula(std::move(rows));
}

IrsTable IrsTable::LoadPercentage(store::Database& common) {
    requireTable(common, kPercentageTable);
    std::vector<PercentageBracket> rows = store::PercentageBrackets(common);
    return Percentage(std::move(rows));
}

const FormulaBracket* IrsTable::findFormula(int code, double income) const {
    // A percentage table holds no formula rows, so it answers null here, just as findPercentage
    // answers null on a formula table.
    return isFormula() ? findBracket(formula_, code, income) : nullptr;
}

double IrsTable::secondToLastTop(int code) const {
    double last = 0, beforeLast = 0;
    // Rows ascend by limit within a code, so the loop ends holding that code's last two limits.
    // For example, limits 800, 1200 and 5000 give 1200, and a single row gives 0.
    for (const auto& r : formula_)
        if (r.CODI == code) {
            beforeLast = last;
            last = r.ATE;
        }
    return beforeLast;
}

const PercentageBracket* IrsTable::findPercentage(int code, double income) const {
    return isFormula() ? nullptr : findBracket(percentage_, code, income);
}

// ---------------------------------------------------------------- tables by zone and date

std::string ZoneName(int zone) {
    switch (zone) {
    case kZoneMainland:
        return "Continente";
    case kZoneAzores:
        return "Açores";
    case kZoneMadeira:
        return "Madeira";
    default:
        // A damaged zone key must not read as the mainland's tables.
        return "zona " + std::to_string(zone) + " (desconhecida)";
    }
}

std::optional<int> ZoneFromText(const std::string& text) {
    std::string t;
    for (char c : text)
        t += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (t == "continente" || t == "0") return kZoneMainland;
    if (t == "acores" || t == "açores" || t == "1") return kZoneAzores;
    if (t == "madeira" || t == "2") return kZoneMadeira;
    return std::nullopt;
}

std::string OfficialTableName(int code, int year) {
    static const char* kRoman[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    // Codes outside 1..10 give "?". Up to 2023 a code maps to its own roman number; for later
    // years the code first passes through kFrom2024.
    if (code < 1 || code > 10) return "?";
    if (year <= 2023) return kRoman[code];
    static const int kFrom2024[] = {0, 1, 2, 1, 3, 3, 4, 5, 6, 7, 7};
    return kRoman[kFrom2024[code]];
}

bool DatedPeriod::hasCode(int code) const {
    // Because a code's top bracket is open, any code with at least one row answers true for this
    // very large income, and a code with no rows answers false.
    return table.findFormula(code, 999999999.0) != nullptr;
}

std::string DatedPeriod::describe() const {
    std::string s = std::string(ZoneName(zone)) + ", " + from.toIso();
    return s + (to.isNull() ? " em diante" : " a " + to.toIso());
}

DatedIrsTables::DatedIrsTables(std::vector<DatedPeriod> periods) : periods_(std::move(periods)) {
    std::stable_sort(periods_.begin(), periods_.end(), [](const DatedPeriod& a, const DatedPeriod& b) {
        return std::tie(a.zone, a.from) < std::tie(b.zone, b.from);
    });
    // After sorting, a period that is still open, or that ends after the next period of the same
    // zone begins, is cut to the day before that start. For example, an open period followed by
    // one starting on day E ends on E minus one day. An end that already falls earlier stays as it
    // is.
    for (std::size_t i = 0; i + 1 < periods_.size(); ++i) {
        DatedPeriod& p = periods_[i];
        const DatedPeriod& next = periods_[i + 1];
        if (next.zone != p.zone) continue;
        const Date dayBefore = next.from.addDays(-1);
        if (p.to.isNull() || dayBefore < p.to) p.to = dayBefore;
    }
}

DatedIrsTables DatedIrsTables::Load(store::Database& common) {
    std::map<std::pair<int, std::string>, std::vector<FormulaBracket>> rows;
    // Brackets are grouped by zone and by the start text exactly as stored, so they reach their
    // period only when INICIO is written identically in both tables.
    for (const auto& r : store::LoadDatedTaxRows(common))
        rows[{r.ZONA, r.INICIO}].push_back(FormulaBracket{r.CODI, r.ATE, r.Taxa_marginal, r.Abate_valor, r.Abate_fator1,
                                                          r.Abate_fator2, r.Abate_dependentes});
    std::vector<DatedPeriod> periods;
    for (const auto& p : store::LoadTaxPeriods(common)) {
        auto from = Date::fromIso(p.INICIO);
        // A period whose start does not parse is dropped. An unparsable or empty FIM leaves the
        // end open, for the constructor to close if a later period of the zone follows. A period
        // with no bracket rows gets an empty table.
        if (!from) continue;
        DatedPeriod d;
        d.zone = p.ZONA;
        d.from = *from;
        if (auto to = Date::fromIso(p.FIM)) d.to = *to;
        d.basis = p.DESCR;
        auto it = rows.find({p.ZONA, p.INICIO});
        d.table = IrsTable::Formula(it == rows.end() ? std::vector<FormulaBracket>{} : std::move(it->second));
        periods.push_back(std::move(d));
    }
    return DatedIrsTables(std::move(periods));
}

const DatedPeriod* DatedIrsTables::find(int zone, const Date& date) const {
    // Scans linearly in zone and start order, and the first period that covers the date wins.
    for (const auto& p : periods_)
        if (p.zone == zone && p.covers(date)) return &p;
    return nullptr;
}

// ---------------------------------------------------------------- table year and zone

std::filesystem::path TaxTableScript(const std::filesystem::path& systemFolder, int year, int zone) {
    // Only zone 1 selects the Azores script; every other zone, Madeira included, uses the plain
    // IRS_ name.
    const std::string name = (zone == 1 ? "IRS_ACORES_" : "IRS_") + std::to_string(year) + ".sql";
    return systemFolder / "SQL IRS" / name;
}

TaxTableResult SelectTaxTable(const TaxTableChoice& choice, Settings& store, store::Database& common,
                              MainSettings& settings, const std::filesystem::path& systemFolder,
                              const TaxScriptRunner& runScript) {
    using namespace keys;
    const std::string year = std::to_string(choice.year);
    TaxTableResult result;

    // Zone, year and switch are kept with the data first; the settings file mirrors them.
    auto keep = [&](int irs2023T2) {
        // keep saves a modified copy first and changes the in-memory settings only after
        // SavePaySettings returns, so a save that throws leaves them as they were.
        MainSettings chosen = settings;
        chosen.IrsZone = choice.zone;
        chosen.IrsTableYear = choice.year;
        chosen.Irs2023T2 = irs2023T2;
        store::SavePaySettings(common, store, chosen, {TabelaIrsZona, TabelaIrsAno, keys::Irs2023T2});
        settings.IrsZone = choice.zone;
        settings.IrsTableYear = choice.year;
        settings.Irs2023T2 = irs2023T2;
    };
    auto storeFormula = [&] {
        keep(1);
        // The sign-in asks for this save once while the year is 2023 and the marker is missing;
        // without the marker here it would ask again at every sign-in.
        if (choice.year == 2023) store.writeInt(SecConfig, TabelaIrs2023v3, 1);
        result.outcome = TaxTableOutcome::FormulaTables;
        return result;
    };

    // Year 0 and years from 2024 store only the choice with the switch on; no script is looked for
    // and no marker is written.
    if (choice.year == 0 || choice.year >= 2024) {
        // By the processing date: the dated tables of the zone, whatever the year of the pay
        // (a later year is its own dates). The 2023 switch stays for the older pay.
        keep(1);
        result.outcome = TaxTableOutcome::FormulaTables;
        return result;
    }
    if (choice.year == 2023 && choice.semester == 2) return storeFormula();

    result.script = TaxTableScript(systemFolder, choice.year, choice.zone);
    std::error_code ec;
    // A missing script and a failing one both return before keep, so neither the stored nor the
    // in-memory settings change. The error_code form of is_regular_file reports an unreadable path
    // as missing instead of throwing.
    if (!std::filesystem::is_regular_file(result.script, ec)) {
        result.notices.push_back({"A tabela do ano " + year + " não se encontra disponível", " Ficheiro não encontrado",
                                  DialogKind::Warning});
        result.outcome = TaxTableOutcome::ScriptMissing;
        return result;
    }
    try {
        runScript(result.script);
    } catch (const std::exception& e) {
        result.notices.push_back({"Não foi possível carregar a tabela de IRS do ano " + year + ".\r\n\r\n" + e.what() +
                                      "\r\n\r\nA tabela em uso não foi alterada.",
                                  " Erro na tabela de IRS", DialogKind::Error});
        result.outcome = TaxTableOutcome::ScriptFailed;
        return result;
    }
    // The loaded table is the older kind: the switch is stored too, or a 1 stored earlier
    // would bring the 2023 tables back at the next start while the user chose this year.
    keep(0);
    if (choice.year == 2022) {
        store.writeInt(SecConfig, TabelaIrs2022v2, 1);
        store.writeInt(SecConfig, TabelaIrs2022v3, 1);
    } else if (choice.year == 2023) {
        store.writeInt(SecConfig, TabelaIrs2023v3, 1);
    }
    result.outcome = TaxTableOutcome::ScriptLoaded;
    return result;
}

bool TaxTableRefreshDue(Settings& store) {
    // All three conditions must hold. A missing year key, another year, or a marker already
    // written by storeFormula or by a loaded 2023 script each mean no refresh.
    return store.keyExists(keys::SecConfig, keys::TabelaIrsAno) &&
           store.readInt(keys::SecConfig, keys::TabelaIrsAno, 0) == 2023 &&
           !store.keyExists(keys::SecConfig, keys::TabelaIrs2023v3);
}

void RunTaxScript(store::Database& db, const std::filesystem::path& script) {
    // Atomic: a script that stops half-way leaves the table as it was.
    store::ScriptRunner::RunFile(db, script, {}, true);
}

std::optional<double> ProposedMinimumWage(int year, int zone) {
    struct Wage {
        int from, to;
        double mainland, azores;
    };
    static constexpr Wage kWages[] = {
        {2010, 2010, 475.00, 498.75}, {2011, 2013, 485.00, 509.25}, {2014, 2015, 505.00, 530.25},
        {2016, 2016, 530.00, 556.50}, {2017, 2017, 557.00, 584.85}, {2018, 2018, 580.00, 609.00},
        {2019, 2019, 600.00, 630.00}, {2020, 2020, 635.00, 666.75}, {2021, 2021, 665.00, 698.25},
        {2022, 2022, 705.00, 740.25}, {2023, 2023, 760.00, 798.00},
    };
    // Year ranges are inclusive, so every year of a shared range gets the same amounts. Zone 1
    // reads the Azores column and every other zone reads the mainland one.
    for (const auto& w : kWages)
        if (year >= w.from && year <= w.to) return zone == 1 ? w.azores : w.mainland;
    return std::nullopt;
}

} // namespace tavernix::payroll

#pragma once
// The income-tax withholding tables: the rows the withholding reads, kept in memory for the
// length of an operation, and the choice of the table year and zone that the settings
// window makes (which may load a year's table script into the common database).

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Notice.h"
#include "store/TaxTableStore.h"

namespace tavernix {
class Settings;
struct MainSettings;
namespace store {
class Database;
}
} // namespace tavernix

namespace tavernix::payroll {

// The brackets as the common file stores them (IRS_2023-V2, IRS_A_2023-V2; irs).
using FormulaBracket = store::FormulaBracket;
using PercentageBracket = store::PercentageBracket;

inline constexpr const char* kFormulaTableMainland = "IRS_2023-V2";
inline constexpr const char* kFormulaTableAzores = "IRS_A_2023-V2";
inline constexpr const char* kPercentageTable = "irs";

class IrsTable {
public:
    enum class Kind { Percentage, Formula };

    IrsTable() = default;
    static IrsTable Formula(std::vector<FormulaBracket> rows);
    static IrsTable Percentage(std::vector<PercentageBracket> rows);
    // Reads a table of the common database; throws UserError when it does not exist.
    static IrsTable LoadFormula(store::Database& common, const std::string& tableName = kFormulaTableMainland);
    static IrsTable LoadPercentage(store::Database& common);

    Kind kind() const { return kind_; }
    bool isFormula() const { return kind_ == Kind::Formula; }
    std::size_t size() const { return isFormula() ? formula_.size() : percentage_.size(); }

    // The bracket of (code, income): the first row whose (CODI, ATE) is not below it, when
    // that row has the same code. None when the income is above the code's last bracket.
    const FormulaBracket* findFormula(int code, double income) const;
    const PercentageBracket* findPercentage(int code, double income) const;
    // The upper limit of the code's second-to-last bracket (0 when it has fewer than two).
    double secondToLastTop(int code) const;
    // Every bracket of a formula table, by CODI and ATE (for showing the table).
    const std::vector<FormulaBracket>& formulaRows() const { return formula_; }

private:
    Kind kind_ = Kind::Percentage;
    std::vector<FormulaBracket> formula_;       // ordered by CODI, ATE
    std::vector<PercentageBracket> percentage_; // ordered by CODI, ATE
};

// ---------------------------------------------------------------- tables by zone and date

// Zones of the withholding tables and of the settings (TabelaIrsZona).
inline constexpr int kZoneMainland = 0;
inline constexpr int kZoneAzores = 1;
inline constexpr int kZoneMadeira = 2;
std::string ZoneName(int zone); // "Continente", "Açores", "Madeira"; "zona N (desconhecida)"
// "continente", "acores" or "madeira" (also with accents and any case); none otherwise.
std::optional<int> ZoneFromText(const std::string& text);
// The roman number of a situation code's official table from 2024 (codes 1..10 → I..VII),
// or of the 2023 code itself (I..X) for tables of 2023.
std::string OfficialTableName(int code, int year);

// The rows of one zone for the pay made available from `from` to `to` (inclusive; null:
// until another period starts).
struct DatedPeriod {
    int zone = 0;
    Date from, to;
    std::string basis; // legal basis, as the script records it
    IrsTable table;
    bool covers(const Date& d) const { return from <= d && (to.isNull() || d <= to); }
    bool hasCode(int code) const;
    std::string describe() const; // "Continente, 2026-01-01 em diante" / "..., 2025-10-01 a 2025-12-31"
};

class DatedIrsTables {
public:
    DatedIrsTables() = default;
    explicit DatedIrsTables(std::vector<DatedPeriod> periods);
    // Every period of IRS_DATADA and IRS_PERIODOS; a period's end is its FIM or, without
    // one, the day before the zone's next period.
    static DatedIrsTables Load(store::Database& common);

    const DatedPeriod* find(int zone, const Date& date) const;
    const std::vector<DatedPeriod>& periods() const { return periods_; }
    bool empty() const { return periods_.empty(); }

private:
    std::vector<DatedPeriod> periods_; // by zone, from
};

// ---------------------------------------------------------------- table year and zone

struct TaxTableChoice {
    int year = 0;     // 0: by the processing date
    int zone = 0;     // 0 mainland, 1 Azores, 2 Madeira
    int semester = 2; // 2023 only: 1 first half (a year script), 2 second half (formula tables)
};

enum class TaxTableOutcome {
    FormulaTables, // by the processing date, a later year or 2023's second half: formula tables
    Declined,      // not confirmed: nothing stored, the year gets the focus again
    ScriptLoaded,  // the year's script refilled the table irs
    ScriptMissing, // no script for that year and zone: nothing stored
    ScriptFailed,  // the script stopped with an error: table and settings as they were
};

struct TaxTableResult {
    TaxTableOutcome outcome = TaxTableOutcome::Declined;
    std::filesystem::path script; // the script looked for or run
    Notices notices;              // why a script was not loaded, for the caller to show
    bool closeWindow() const {
        return outcome == TaxTableOutcome::FormulaTables || outcome == TaxTableOutcome::ScriptLoaded;
    }
};

// Runs an income-tax script on the common database.
using TaxScriptRunner = std::function<void(const std::filesystem::path& script)>;

// "System/SQL IRS/IRS_<year>.sql" or ".../IRS_ACORES_<year>.sql".
std::filesystem::path TaxTableScript(const std::filesystem::path& systemFolder, int year, int zone);

// Applies the choice of the settings window: asks, loads or refuses with the messages of
// the settings window, and keeps zone, year and the 2023 switch in the common database
// (mirrored into the settings file, with the markers of the loaded table) and in settings
// (the main settings in memory) only when the choice is carried out.
TaxTableResult SelectTaxTable(const TaxTableChoice& choice, Settings& store, store::Database& common,
                              MainSettings& settings, const std::filesystem::path& systemFolder,
                              const TaxScriptRunner& runScript);

// True when the sign-in must save the table choice once more: the settings hold the year
// 2023 but not the marker that its current table version was put in place.
bool TaxTableRefreshDue(Settings& store);

// Runs a script file on a database as one unit: all of it or, on error, none of it.
// Throws UserError naming the file.
void RunTaxScript(store::Database& db, const std::filesystem::path& script);

// The national minimum wage the settings window proposes for a table year and zone,
// none for a year outside 2010..2023.
std::optional<double> ProposedMinimumWage(int year, int zone);

} // namespace tavernix::payroll

#pragma once
// Which Social Security model a month of a company falls under. From January 2027 every
// employer is under the new contributory model (the Social Security computes the month's
// declaration and the employer confirms it by day 20 of the next month); in 2026 an employer
// could join early, with effect from the month after it registered, and once joined the old
// remuneration declaration file is rejected as not delivered. Employers with fewer than 10
// workers may still do it by hand in the Social Security portal.

#include <optional>
#include <string>

#include "base/Date.h"
#include "statutory/StatutoryExports.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::statutory {

inline constexpr int kWebServiceWorkers = 10;

// The first month every employer is under the new model.
Date NewModelByLaw();

struct MonthModel {
    int year = 0, month = 0;
    std::optional<Date> joined; // the month the company joined early, as recorded
    Date since;                 // first day of the first month under the model
    bool newModel = false;      // this month is under the new model
    int workers = 0;            // workers with run lines in the month
    bool tenOrMore() const { return workers >= kWebServiceWorkers; }
};

// The first month under the model for a company that joined (or not) early.
Date ModelStart(std::optional<Date> joined);
MonthModel MonthModelOf(store::Database& company, int year, int month);

// "Novo modelo contributivo desde 01-2027 (por lei)" / "... (adesão antecipada)" / "Modelo anterior ...".
std::string ModelText(const MonthModel& m);
// "19 trabalhadores no mês (10 ou mais: comunicação pela Plataforma de Serviços de Interoperabilidade)".
std::string WorkersText(const MonthModel& m);

enum class OldFileVerdict { Allowed, AllowedWithWarning, Refused };
struct OldFileCheck {
    OldFileVerdict verdict = OldFileVerdict::Allowed;
    std::string text; // the reason (refused) or the warning; empty when allowed plainly
};
// Whether the old remuneration declaration file may be written for the month.
OldFileCheck CheckOldFile(const MonthModel& m);

// The same through the company session, for the command line and the windows.
MonthModel LoadMonthModel(const StatutoryContext& ctx, const std::string& company, int year, int month);
// Records the month the company joined early (its first month under the model), or none.
void SetContributoryModelStart(const StatutoryContext& ctx, const std::string& company, std::optional<Date> joined);

// Refuses (UserError) a year outside 1900..2100 or a month outside 1..12.
void CheckDeclarationMonth(int year, int month);

// "MM-AAAA"
std::string MonthText(int year, int month);

} // namespace tavernix::statutory

/*
 * Lists a company's stored run dates and picks the one a list opens on or moves to after a
 * deletion. It also makes a run the session's current one and deletes runs by date range, turning
 * failures into notices.
 */
#include "payroll/Runs.h"

#include <algorithm>
#include <exception>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "store/PayrollStore.h"

namespace tavernix::payroll {

std::vector<Date> ListRuns(store::Database& company) {
    return store::ListRunDates(company);
}

std::optional<std::size_t> InitialRunSelection(const std::vector<Date>& runs, const Date& current) {
    if (runs.empty()) return std::nullopt;
    auto it = std::find(runs.begin(), runs.end(), current);
    // Example: with three runs and current equal to the second, the result is 1; a current date
    // not in the list gives 2.
    return it != runs.end() ? std::size_t(it - runs.begin()) : runs.size() - 1;
}

std::optional<std::size_t> SelectionAfterDeletion(const std::vector<Date>& runs, const Date& end) {
    if (runs.empty()) return std::nullopt;
    // lower_bound relies on the ascending order that ListRuns returns; an end past every run gives
    // the last index.
    auto it = std::lower_bound(runs.begin(), runs.end(), end);
    return it != runs.end() ? std::size_t(it - runs.begin()) : runs.size() - 1;
}

void ChooseRun(store::DataModule& tdm, const Date& date) {
    const auto runs = ListRuns(tdm.dbFirma());
    if (std::find(runs.begin(), runs.end(), date) == runs.end())
        throw UserError("Não há nenhum processamento com a data " + date.toDisplay() + ".");
    tdm.ProcessingDate = date;
}

bool DeleteRuns(store::Database& company, const Date& from, const Date& to, Notices& notices) {
    try {
        store::DeleteRunLines(company, from, to);
        return true;
    } catch (const UserError& e) {
        // A lock held elsewhere, a full disk or a damaged file: the message says which.
        notices.push_back({e.what(), kDeleteRunsErrorTitle, DialogKind::Error});
        return false;
    } catch (const std::exception&) {
        notices.push_back({kDeleteRunsErrorText, kDeleteRunsErrorTitle, DialogKind::Error});
        return false;
    }
}

} // namespace tavernix::payroll

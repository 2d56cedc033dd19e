#pragma once
// The list of stored runs of a company and their deletion by date range.

#include <optional>
#include <vector>

#include "base/Date.h"
#include "base/Notice.h"

namespace tavernix::store {
class Database;
class DataModule;
} // namespace tavernix::store

namespace tavernix::payroll {

// Distinct run dates, ascending.
std::vector<Date> ListRuns(store::Database& company);

// The index of the run the list opens on: the current processing date when listed, else
// the last run; nullopt for an empty list.
std::optional<std::size_t> InitialRunSelection(const std::vector<Date>& runs, const Date& current);
// The index the list moves to after a deletion up to `end`: the first run on or after
// it, else the last; nullopt for an empty list.
std::optional<std::size_t> SelectionAfterDeletion(const std::vector<Date>& runs, const Date& end);

// Makes a listed run the session's current processing date (the company's last processing
// date stays as it is). Throws UserError for a date that is not a run of the company.
void ChooseRun(store::DataModule& tdm, const Date& date);

// Deletes every run line and observation dated from..to in one transaction. On failure
// nothing is deleted, false is returned and the error message is added to notices, for the
// caller to show once the transaction is over.
bool DeleteRuns(store::Database& company, const Date& from, const Date& to, Notices& notices);

inline constexpr const char* kDeleteRunsErrorText =
    "Ocorreu um erro durante a operação.\r\n\r\nA operação foi abortada !";
inline constexpr const char* kDeleteRunsErrorTitle = " Erro de acesso à Base de Dados";

} // namespace tavernix::payroll

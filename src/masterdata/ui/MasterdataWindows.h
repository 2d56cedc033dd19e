#pragma once
// What the main window opens for the company, employee, reference-table, item, group and
// income-tax pages. Each function shows its modal window(s) and returns true when something
// was stored (so that the caller refreshes its list).

#include <optional>
#include <string>

class QWidget;

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::masterdata::ui {

// Companies ("&Nova Firma", "&Editar / Ver", "Apagar Firma").
bool ShowNewCompanyWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm);
bool ShowCompanyWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& code);
bool ShowDeleteCompanyWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& code);

// Employees of the current company ("&Novo Funcionário", "&Editar / Ver", "Apagar  Funcionário").
bool ShowNewEmployeeWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm);
bool ShowEmployeeWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, int number);
bool ShowDeleteEmployeeWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, int number);

// Reference tables ("prof", "situ", "habi", "sind", "irt", "cate", "cust", "crss", "cont",
// "esta", "paga", "regi", "segu"): a new row (no code) or the row with the code.
bool ShowReferenceTableWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& table,
                              std::optional<long long> code);
// "Apagar" on a reference page (also "abon" on the item page).
bool DeleteReferenceTableRow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& table,
                             long long code);

// Items ("abon") and groups ("grup", 31 to 99 on the main window's page).
bool ShowItemWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, std::optional<long long> code);
bool ShowGroupWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, long long code);

// The older income-tax table ("irs"): a new row, or the row of a situation and bracket.
bool ShowIrsRowWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm,
                      std::optional<std::pair<int, double>> key);

} // namespace tavernix::masterdata::ui

#pragma once
// The reference tables the employee record points into, the item and group tables, and
// the rules their editing windows share: proposing a code, the checks of the generic
// code-and-description dialog, protected rows.

#include <optional>
#include <string>
#include <vector>

#include "masterdata/Employees.h"
#include "store/Row.h"

namespace tavernix::masterdata {

struct ReferenceTable {
    std::string table;      // "prof", "situ", ...
    bool common = false;    // lives in the common database
    std::string heading;    // page heading of the main window
    std::string dialog;     // "TFormTabProfissoes", or "TFormTab2FGenerica"
    std::string descColumn; // "DESC" ("NOME" for esta)
    int descSize = 0;       // characters
    long long minCode = 1, maxCode = 32767;
    long long reservedTop = 0; // code kept at the top when proposing (0: none)
    bool hasLock = false;      // carries the protected-row flag
    bool lockForbidsEdit = false;
    bool twoFields = false; // edited in the generic code-and-description dialog
};

const std::vector<ReferenceTable>& ReferenceTables();
const ReferenceTable* FindReferenceTable(const std::string& table);

store::Database& DatabaseOf(CompanyDatabases dbs, const ReferenceTable& t);

// The code the per-table dialogs propose for a new row: the last code + 1; when the last
// code is at or above the reserved top, the code before it + 1 (codes fill in below the
// top row).
long long ProposeNextCode(store::Database& db, const std::string& table, long long reservedTop);

// The generic dialog's proposal: the highest code + 1, or 0 when that passes the maximum.
long long ProposeGenericCode(store::Database& db, const ReferenceTable& t);

enum class CodeCheck { Ok, Zero, OutOfRange, Exists };
CodeCheck CheckNewCode(store::Database& db, const ReferenceTable& t, long long code);
// Texts of the generic dialog (title " Erro de limites").
std::string OutOfRangeMessage(const ReferenceTable& t);
std::string ExistingCodeMessage(long long code);

// Protected rows (" Registo protegido").
bool IsProtected(store::Database& db, const ReferenceTable& t, long long code);
inline constexpr const char* kProtectedDeleteMessage = "Este código não pode ser apagado.";
inline constexpr const char* kProtectedEditMessage = "Este código não pode ser editado.";
inline constexpr const char* kProtectedTitle = " Registo protegido";

// Saves a new row of the generic dialog (code and description) after its checks; throws
// UserError with the dialog's texts.
void AddGenericRow(CompanyDatabases dbs, const ReferenceTable& t, long long code, const std::string& description);
// Changes the description of a row of the generic dialog.
// asRead as for UpdateEmployee.
void UpdateGenericDescription(CompanyDatabases dbs, const ReferenceTable& t, long long code,
                              const std::string& description, const std::optional<store::Row>& asRead = std::nullopt);
// Deletes a row; a protected row is refused with the program's message.
// asRead: the row as the window read it (without it, as read now); a row another station
// changed or deleted since is refused.
void DeleteReferenceRow(CompanyDatabases dbs, const ReferenceTable& t, long long code,
                        const std::optional<store::Row>& asRead = std::nullopt);

// ---------------------------------------------------------------- items and groups

// Line type from the item's group: 20-29 "B", 30-39 "C", 40-49 "D", any other "A".
std::string TypeFromGroup(long long group);

// 1 for an empty table, the highest + 1 while the highest is below 99, else 0 (the item
// window and the agreement window).
long long ProposeItemCode(store::Database& db, const std::string& table);

// The values a new item starts with.
store::Row NewItemRecord(long long code);

// Checks and stores an item of the item window (a new code must be free).
void SaveItem(store::Database& common, store::Row row, bool isNew,
              const std::optional<store::Row>& asRead = std::nullopt);

// The three Social Security boxes of an item, kept consistent as the user ticks them.
struct SocialSecurityFlags {
    bool segs = false, p50 = false, p00 = false;
};
enum class SocialSecurityBox { Segs, P50, P00 };
SocialSecurityFlags ToggleSocialSecurity(SocialSecurityFlags flags, SocialSecurityBox box, bool checked);

// Nature codes of the items in the order the pick lists show them.
struct Choice {
    int value;
    const char* text;
};
const std::vector<Choice>& NatureChoices();
const std::vector<Choice>& QuantityRuleChoices();
const std::vector<Choice>& UnitValueRuleChoices();
const std::vector<Choice>& ExemptionRuleChoices();
std::string ChoiceText(const std::vector<Choice>& choices, long long value);

// An automatic item as the dialog saves it: a quantity rule above 1 stores QUAN 0, a
// unit-value rule above 1 stores VALO 0.
store::Row AutomaticItemForSave(const store::Row& item, long long employee, long long itemCode, double quantity,
                                double unitValue);

} // namespace tavernix::masterdata

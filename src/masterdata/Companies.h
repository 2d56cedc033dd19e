#pragma once
// Companies: the record in the common table firm and the company's own database file
// "UserZurel/FirmaNNN.abs", made from the template "System/Data/Std_Firma000.abs".

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "base/Notice.h"
#include "masterdata/FieldRules.h"
#include "store/Row.h"

namespace tavernix {
class ProgramIdentity;
namespace store {
class Database;
}
} // namespace tavernix

namespace tavernix::masterdata {

struct CompanySummary {
    std::string code;
    std::string name;
    std::string nif;
    bool active = true;
    Date processingDate;
};

// What the user typed in the new-company dialog, as it is kept: right-trimmed, padded with
// zeros to three digits ("7" -> "007"). Throws UserError unless it is one to three digits.
std::string NormaliseCompanyCode(std::string_view typed);

// The new-company dialog's proposal: the highest number + 1 ("001" with no companies);
// when the highest is "999" the one before it is taken instead.
std::string ProposeCompanyCode(store::Database& common);

enum class CompanyCodeCheck { Ok, Zero, Exists };
CompanyCodeCheck CheckNewCompanyCode(store::Database& common, const std::string& code);

// The new record with the values a company starts with.
store::Row NewCompanyRecord(const std::string& code);

// The checks the company window makes before saving (ranges, sizes, required number).
const std::vector<FieldRule>& CompanyRules();

std::filesystem::path CompanyDatabaseFile(const ProgramIdentity& id, const std::string& code);

// Copies the template to the company's database file unless that file exists. A missing
// template gives false and the program's message in notices.
bool CreateCompanyDatabaseFile(const ProgramIdentity& id, const std::string& code, Notices& notices);

struct NewCompanyResult {
    std::string code;
    bool databaseCreated = false;
    Notices notices; // for the caller to show once the company is stored
};

// Checks and stores a new company record (the values given override the new-company values)
// and creates its database file. Throws UserError for a refused number or a bad field;
// nothing is stored then.
NewCompanyResult CreateCompany(const ProgramIdentity& id, store::Database& common, store::Row values);

// Checks and saves the changed fields of an existing company.
// asRead as for UpdateEmployee.
void UpdateCompany(store::Database& common, const std::string& code, store::Row values,
                   const std::optional<store::Row>& asRead = std::nullopt);

std::vector<CompanySummary> ListCompanies(store::Database& common, bool onlyActive = false);
std::optional<store::Row> LoadCompany(store::Database& common, const std::string& code);

// The company's main establishment ("sede"): the first establishment of its own database.
std::optional<store::Row> LoadHeadOffice(store::Database& company);
// Checks and saves the changed fields of the main establishment.
void SaveHeadOffice(store::Database& company, store::Row values,
                    const std::optional<store::Row>& asRead = std::nullopt);
// A new company's address data go into the template's main establishment.
void CopyAddressToHeadOffice(const store::Row& firm, store::Database& company);

// Writes "Backups/Arquivo/ZUREL_FirmaNNN.zip" (replacing an older one) holding the company's
// database file under its bare name. Returns the archive's path.
std::filesystem::path ArchiveCompanyDatabase(const ProgramIdentity& id, const std::string& code);

struct DeleteCompanyHooks {
    // Closes whatever company database is open before its file goes.
    std::function<void()> closeCompanyDatabase;
    // Progress on a scale of 130, with an optional text.
    std::function<void(int position, const std::string& text)> progress;
};

// Deletes the record, archives the database file and deletes it. The file is deleted only
// after the archive has been written and checked; when archiving fails the file stays and
// the error is thrown.
void DeleteCompany(const ProgramIdentity& id, store::Database& common, const std::string& code,
                   const DeleteCompanyHooks& hooks = {});

} // namespace tavernix::masterdata

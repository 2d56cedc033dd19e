#pragma once
// What the main window needs from the stored data, behind one interface: the lists of its
// pages, the users, opening a company. The desktop program implements it over the data
// module; tests may implement it over a small fixture. No SQL lives here.

#include <optional>
#include <string>
#include <vector>

#include "shell/Commands.h"

namespace tavernix::shell {

struct ListColumn {
    std::string field;
    std::string label;
    bool sortable = false; // clicking the title orders by this field
    bool numeric = false;  // right-aligned
    bool amount = false;   // euros: totalled under the grid and exported as numbers
    bool date = false;     // exported as a date
};

struct ListRow {
    std::string key; // CODI (or the user's record id)
    std::vector<std::string> cells;
    std::string description; // the row's description column, empty when none
    bool inactive = false;   // inactive company or employee: grey italics
    bool locked = false;     // protected row or user
    bool supervisor = false; // page 19
};

struct ListData {
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
};

struct ListQuery {
    std::string orderBy;              // empty: CODI
    bool onlyActiveCompanies = false; // page 1
    bool irs2023T2 = false;           // page 9
    int irsZone = 0;
};

struct UserRecord {
    std::string id; // stable key of the row
    int recNo = 0;  // position in name order, from 1
    std::string name;
    bool supervisor = false;
    bool locked = false;
};

enum class SignInStatus { Ok, UnknownUser, WrongKey };

struct SignInCheckResult {
    SignInStatus status = SignInStatus::UnknownUser;
    UserRecord user;
    bool keyEmpty = false; // signed in with no access key stored
};

struct CompanyCaptions {
    std::string menuCaption; // "Processamento: ..." menu of the toolbar
    std::string label;       // company label of the toolbar
    std::string processingCaption;
    std::string pageTitle; // title of the processing page
};

class ShellData {
public:
    virtual ~ShellData() = default;

    // Rows of a list page in the order asked.
    virtual ListData list(Page page, const ListQuery& query) = 0;
    // Deletes a row of a table page; messages of the data layer are shown there.
    virtual bool deleteRow(Page page, const std::string& key) = 0;

    // Opens a company database and makes it current; the data layer shows its own messages
    // and returns false when the company could not be opened.
    virtual bool openCompany(const std::string& code) = 0;
    virtual std::string currentCompanyCode() = 0;
    virtual CompanyCaptions captions() = 0;

    // Users: look up (case-insensitive) and check the key, rewriting an old readable key.
    virtual SignInCheckResult signInCheck(const std::string& userName, const std::string& key) = 0;
    virtual std::vector<UserRecord> users() = 0;
    virtual bool userNameExists(const std::string& name, const std::string& exceptId = {}) = 0;
    // Stores a new user (key hashed by the data layer); false when the save was refused.
    virtual bool insertUser(const std::string& name, const std::string& key, bool supervisor) = 0;
    // An empty key leaves the stored one.
    virtual bool updateUser(const std::string& id, const std::string& name, const std::string& key,
                            bool supervisor) = 0;
    virtual bool deleteUser(const std::string& id) = 0;
};

} // namespace tavernix::shell

#pragma once
// The data module: owns the common database "UserZurel/DbFirmas.abs" and the database of
// the current company "UserZurel/FirmaNNN.abs", one cursor per table the windows edit, and
// the session's current company. Windows never open connections of their own; they take
// the databases and cursors from here, and run SQL texts through the script runner on
// dbComum() or dbFirma().
//
// Company cursors belong to the company database that is open: after OpenCompanyDatabase
// (or ReopenDatabases) take them again from table().

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Date.h"
#include "base/Notice.h"
#include "store/CompanySession.h"
#include "store/Row.h"
#include "store/SaveErrors.h"
#include "store/TableCursor.h"

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::store {

class Database;

// Copies the missing default database files from the templates of the System folder
// (done by the main window before the data module exists). Returns false when any file could
// not be made; what went wrong (a missing template, a failed copy) is added to `problems`,
// for the caller to show.
bool EnsureDefaultDatabaseFiles(const std::filesystem::path& programFolder, const std::filesystem::path& systemFolder,
                                Notices* problems = nullptr);

// The question to ask when the file of a company in the list is missing: on Yes the caller
// creates it (CreateCompanyDatabase) and opens the company again.
struct MissingCompanyFile {
    std::string code;
    std::string question; // "A Firma Número ... Deseja criar o ficheiro automaticamente ?"
    std::string title;    // " Erro de abertura da firma ..."
};

// What opening a company came to: opened, or not; when only the company's file is missing,
// with the question the desktop asks before creating it (CreateCompanyDatabase, then open
// again). Every other reason it was not opened is an error or a notice.
struct CompanyOpening {
    bool opened = false;
    std::optional<MissingCompanyFile> missingFile;
    explicit operator bool() const { return opened; }
};

// The captions the main window shows for the current company and processing date.
struct CompanyCaptions {
    std::string companyMenu;    // "Firma 001"
    std::string companyLabel;   // the name, "&" doubled
    std::string processingMenu; // "Processamento: 31-01-2024" or "Processamento: (nenhum)"
    std::string pageTitle;      // "Processamentos - Data: 31-01-2024" or "Processamentos - (nenhum seleccionado)"
};

// Results of SaveTableRow.
enum class SaveResult { Done, Duplicate, EmptyCode, Failed };

// Progress of maintenance: the operation, which database (0 common, 1 company) and a percentage.
enum class MaintenanceOp { Repair, Compact };
using ProgressCallback = std::function<void(MaintenanceOp op, int database, int percent)>;

class DataModule {
public:
    // programFolder holds UserZurel/; systemFolder the templates and SQL texts.
    DataModule(std::filesystem::path programFolder, std::filesystem::path systemFolder);
    explicit DataModule(const ProgramIdentity& id);
    ~DataModule();
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    // Creation of the data module: opens the common database, then the last session's
    // company, or the default company 999 when that one is gone (no longer in the list, or
    // its file removed). An error (naming the file) becomes a notice and the program goes on
    // with what could be opened; not opened when something failed.
    CompanyOpening Start(const std::string& lastCompanyCode);

    // Connects dbComum, upgrades it when its CONTROL row asks for it (a failed upgrade is a
    // notice and the file is used as it is). Throws UserError when it cannot be opened.
    void OpenCommonDatabase();
    // Opens a company, found and opened as the company session does (CompanyEntry,
    // OpenProgramDatabase), so each condition has the session's message. Throws UserError
    // for a bad code, a company not in the list or a file that cannot be opened; those
    // leave the company that was open as it was. When only the company's file is missing,
    // no company is open and the result holds the question.
    CompanyOpening OpenCompanyDatabase(const std::string& typedCode);
    // The default company's file (Firma999.abs), which the program works on when no company
    // of the list is open: at start when the last one is gone, and while a company is
    // deleted. It need not be in the list (then it has no name); only Start, the reopening
    // after maintenance and the deletion of a company open it, never a code asked for.
    CompanyOpening OpenDefaultCompany();
    // For a caller that does not offer to create a missing file (the command line): the
    // common database first when it is not open, then the company; a missing file, too, is
    // a UserError, in the session's words.
    void OpenCompany(const std::string& typedCode);
    // Copies the new-company template to the company's file unless it exists. Returns false
    // (with a notice) when the template is missing or the copy failed.
    bool CreateCompanyDatabase(const std::string& code);
    // What the data module has to tell since it was last asked: upgrade warnings, start-up
    // errors, a missing template. Shown by the caller once its work is over.
    Notices TakeNotices() { return std::exchange(notices_, {}); }
    void CloseDatabases();
    // OpenCommonDatabase, then OpenCompanyDatabase(CurrentCompanyCode).
    void ReopenDatabases();

    bool commonOpen() const { return comum_ != nullptr; }
    bool companyOpen() const { return firma_ != nullptr; }
    // Throw UserError when the database is not open.
    Database& dbComum();
    Database& dbFirma();

    std::filesystem::path CommonDatabasePath() const;
    std::filesystem::path CompanyDatabasePath(const std::string& code) const;
    const std::filesystem::path& programFolder() const { return programFolder_; }
    const std::filesystem::path& systemFolder() const { return systemFolder_; }

    // The session's current company.
    std::string CurrentCompanyName;
    std::string CurrentCompanyCode = "999";
    std::string CurrentCompanyNif;
    Date ProcessingDate;

    CompanyCaptions ShowCompanyCaptions() const;
    // The dates of all processing runs of the current company, oldest first.
    std::vector<Date> ProcessingRunDates();
    // What the company label and menu read after the user declined to create a file.
    static constexpr const char* kNoCompanyCaption = "Firma: nenhuma seleccionada";

    // The cursor of a table, with its usual order ("func" -> CODI, "proc" -> C_FUNC;DATA...).
    // The database is found from the table name (common or company).
    TableCursor& table(const std::string& name);

    // Master-detail filter for maps: when master columns are given the cursor follows the
    // master row, otherwise the link is cleared.
    static void LinkToMaster(TableCursor& table, const Row& masterRow, const std::string& detailColumns,
                             const std::string& masterColumns);
    // Appends a row with the next code (reserved top codes are skipped) and returns it.
    static std::int64_t NextCode(TableCursor& table, const std::string& codeField, std::int64_t reservedTopCode);
    // Saves the pending edit of a table page; `answer` is told of a failed save (the windows
    // ask whether to try again).
    static SaveResult SaveTableRow(TableCursor& table, const std::string& codeField,
                                   const SaveErrorAnswer& answer = {});
    static void CancelIfEditing(TableCursor& table);

    // Sign-in: looks the user up regardless of case (an empty name is "Normal") and checks
    // the typed key; a readable key of an older row is rewritten hashed on success.
    struct SignInResult {
        enum class Status { Ok, UnknownUser, WrongKey } status = Status::UnknownUser;
        std::string userName; // as stored
        int recNo = 0;        // position of the user in name order, from 1
        bool isSupervisor = false;
        bool keyEmpty = false; // signed in with the empty key: anyone who knows the name enters
    };
    SignInResult SignInCheck(const std::string& userName, const std::string& key);

    // Splash text while a database is upgraded ("A actualizar os ficheiros comuns ...").
    std::function<void(const std::string&)> onStatus;

    // File maintenance: closes both databases, repairs and/or compacts their files, reopens
    // them in every case. Throws UserError (after reopening) when an operation failed. What
    // it has to tell besides success (a damaged file repaired without loss, and where its
    // original was kept) is left in TakeNotices.
    void RunMaintenance(bool repair, bool compact, const ProgressCallback& progress = {});

private:
    std::filesystem::path userData() const;
    CompanyOpening openCompanyFile(const CompanyEntry& entry);
    void resetCompanyCursors();

    std::filesystem::path programFolder_;
    std::filesystem::path systemFolder_;
    std::unique_ptr<Database> comum_;
    std::unique_ptr<Database> firma_;
    std::map<std::string, std::unique_ptr<TableCursor>> cursors_;
    // Keeps the in-memory database (and the working tables in it) alive while both files
    // are closed, e.g. during maintenance or a company change.
    std::shared_ptr<void> memory_;
    Notices notices_;
};

} // namespace tavernix::store

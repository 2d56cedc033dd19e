#pragma once
// The one way to open a company: the common database and the company's own, each checked,
// upgraded when an earlier build wrote it, and opened. Every caller (the command line, the
// declarations, the reports, the data module of the windows) goes through here, so a given
// condition always reads the same:
//
//   the code is not 001..999            -> "Código de firma inválido: ..."
//   the common database is missing      -> "A instalação não tem a base de dados comum ..."
//   the company is not in the list      -> "A firma NNN não existe."
//   the company's file is missing       -> "A Firma Número NNN não existe. ... não foi encontrado."
//                                          (the desktop adds "Deseja criar o ficheiro automaticamente ?")
//   a file is not a database or damaged -> "O ficheiro ... não é uma base de dados válida ou está danificado."
//   a file is locked by another station -> "O ficheiro ... está bloqueado por outro posto ..."
//   a file cannot be written            -> "O ficheiro ... só permite leitura ..."
//   the upgrade failed                  -> "Não foi possível actualizar a base de dados ..."

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/Notice.h"
#include "store/Row.h"

namespace tavernix::store {

class Database;

// The messages of the conditions a database file can be in; each names the file.
std::string LockedFileText(const std::filesystem::path& file);
std::string ReadOnlyFileText(const std::filesystem::path& file);
std::string DamagedFileText(const std::filesystem::path& file, const std::string& detail);

// "001".."999" from what was typed ("1", "01", "001"); UserError otherwise.
std::string CompanyCodeOf(const std::string& typed);

// The message of a company in the list whose file is missing ("A Firma Número NNN não
// existe. ... não foi encontrado."); the desktop adds its offer to create the file.
std::string MissingCompanyFileText(const std::string& code);

enum class DatabaseRole { Common, Company };

// What to do when a file of an earlier build cannot be upgraded: refuse it (a command that
// needs the current tables), or use it as it is and warn (the desktop, which must start).
enum class FailedUpgrade { Refuse, Warn };

// Opens one of the program's database files, upgrading it when its CONTROL row asks for it;
// status (when set) is told before an upgrade starts. Throws UserError with the message of
// the condition met. An upgrade that fails leaves the file as it was (the next opening tries
// again). What the opening has to tell besides (a tax table that did not load, a file
// recovered, a failed upgrade that was let pass) is added to `told` for the caller to show
// once the opening is over; without it, it is not told.
std::unique_ptr<Database> OpenProgramDatabase(const std::filesystem::path& file, DatabaseRole role,
                                              const std::filesystem::path& systemFolder,
                                              const std::function<void(const std::string&)>& status = {},
                                              Notices* told = nullptr, FailedUpgrade failed = FailedUpgrade::Refuse);

// The installation's common database (userData/DbFirmas.abs), opened as above; UserError
// when the installation has none.
std::unique_ptr<Database> OpenCommonFile(const std::filesystem::path& userData,
                                         const std::filesystem::path& systemFolder,
                                         const std::function<void(const std::string&)>& status = {},
                                         Notices* told = nullptr, FailedUpgrade failed = FailedUpgrade::Refuse);

// A company of the list, found in the open common database.
struct CompanyEntry {
    std::string code; // "001".."999"
    Row firm;         // its row of firm, as stored
    std::filesystem::path file;
    bool fileExists = false;
};

// Reads the code as typed and finds the company's row; throws UserError for a bad code, a
// company not in the list or a list that cannot be read. A missing file is no error here:
// the desktop offers to create it, every other caller refuses with MissingCompanyFileText.
CompanyEntry FindCompany(Database& common, const std::filesystem::path& userData, const std::string& typedCode);

class CompanySession {
public:
    // userData: the UserZurel folder; systemFolder: the templates and SQL texts.
    CompanySession(const std::filesystem::path& userData, const std::filesystem::path& systemFolder,
                   const std::string& typedCode);
    ~CompanySession();
    CompanySession(const CompanySession&) = delete;
    CompanySession& operator=(const CompanySession&) = delete;

    Database& common() { return *common_; }
    Database& company() { return *company_; }
    const std::string& code() const { return code_; }
    // The company's row of firm, as stored.
    const Row& firm() const { return firm_; }
    // What opening the files had to tell (see OpenProgramDatabase), for the caller to show.
    Notices TakeNotices() { return std::exchange(notices_, {}); }

    static std::filesystem::path CommonFile(const std::filesystem::path& userData);
    static std::filesystem::path CompanyFile(const std::filesystem::path& userData, const std::string& code);

private:
    std::string code_;
    std::unique_ptr<Database> common_;
    std::unique_ptr<Database> company_;
    Row firm_;
    Notices notices_;
};

} // namespace tavernix::store

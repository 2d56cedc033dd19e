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
//   a file is not a database or damaged -> "O ficheiro ... não é uma base de dados válida ou está danificado."
//   a file is locked by another station -> "O ficheiro ... está bloqueado por outro posto ..."
//   a file cannot be written            -> "O ficheiro ... só permite leitura ..."
//   the upgrade failed                  -> "Não foi possível actualizar a base de dados ..."

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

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

enum class DatabaseRole { Common, Company };

// Opens one of the program's database files, upgrading it when its CONTROL row asks for it;
// status (when set) is told before an upgrade starts. Throws UserError with the message of
// the condition met. An upgrade that fails leaves the file as it was (the next opening tries
// again); it is an error, unless upgradeWarnings is given: then the file is used as it is and
// the warning is added there for the caller to show once the opening is over.
std::unique_ptr<Database> OpenProgramDatabase(const std::filesystem::path& file, DatabaseRole role,
                                              const std::filesystem::path& systemFolder,
                                              const std::function<void(const std::string&)>& status = {},
                                              Notices* upgradeWarnings = nullptr);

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

    static std::filesystem::path CommonFile(const std::filesystem::path& userData);
    static std::filesystem::path CompanyFile(const std::filesystem::path& userData, const std::string& code);

private:
    std::string code_;
    std::unique_ptr<Database> common_;
    std::unique_ptr<Database> company_;
    Row firm_;
};

} // namespace tavernix::store

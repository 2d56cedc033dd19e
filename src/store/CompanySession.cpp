#include "store/CompanySession.h"

#include <sqlite3.h>

#include <cstdio>
#include <exception>

#include "base/Helpers.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/Maintenance.h"
#include "store/PageChecks.h"
#include "store/TableCursor.h"
#include "store/TaxScripts.h"
#include "store/Upgrades.h"

namespace tavernix::store {

namespace fs = std::filesystem;

std::string LockedFileText(const fs::path& file) {
    return FileProblemMessage(FileProblem::InUse, file);
}

std::string ReadOnlyFileText(const fs::path& file) {
    return FileProblemMessage(FileProblem::ReadOnly, file);
}

std::string DamagedFileText(const fs::path& file, const std::string& detail) {
    return FileProblemMessage(FileProblem::Damaged, file, detail);
}

namespace {

// The CONTROL row, an engine error turned into the file's own message. A sound file without
// any of the program's tables is refused: upgrading it would dress an empty database up as
// the company.
ControlRow readControl(Database& db) {
    ControlRow control;
    GuardFile(db, [&] {
        if (!db.tableExists("CONTROL") && !db.tableExists("firm") && !db.tableExists("func"))
            throw UserError(FileProblemMessage(FileProblem::NotCompanyFile, db.file()));
        control = ReadControl(db);
    });
    return control;
}

// The tax tables and yearly figures shipped after the common file was made; a script that
// fails is named on standard error and the others still load.
std::unique_ptr<Database> withTaxTables(std::unique_ptr<Database> db, DatabaseRole role, const fs::path& systemFolder) {
    if (role != DatabaseRole::Common) return db;
    const TaxScriptsReport taxes = UpdateTaxScripts(*db, systemFolder / "SQL IRS");
    for (const auto& f : taxes.failed)
        std::fprintf(stderr, "%s: %s\n", db->file().filename().c_str(), f.c_str());
    return db;
}

void tell(const std::string& text, Notices* notices) {
    if (text.empty()) return;
    std::fprintf(stderr, "%s\n", text.c_str());
    if (notices) notices->push_back({text, " Informação", DialogKind::Information});
}

// The file opened; one that an earlier build's conversion left with pages written without
// their checksum (refused at the door as damaged, though every row is there) is recovered
// first and opened again.
std::unique_ptr<Database> openConvertedIfNeeded(const fs::path& file, Notices* notices) {
    try {
        return std::make_unique<Database>(file);
    } catch (const UserError&) {
        const std::exception_ptr refused = std::current_exception();
        std::error_code ec;
        bool leftUnsealed = false;
        try {
            const PageScan scan = ScanPages(file);
            leftUnsealed = scan.checksums && !scan.headerAltered() && scan.failed.empty() && !scan.unsealed.empty();
        } catch (const UserError&) {
        }
        if (!leftUnsealed || !fs::is_regular_file(file, ec) || !ConvertDatabaseFile(file))
            std::rethrow_exception(refused);
        tell(TakeRepairNote(), notices);
        return std::make_unique<Database>(file);
    }
}

} // namespace

std::string CompanyCodeOf(const std::string& typed) {
    std::string c = Trim(typed);
    if (c.empty() || c.size() > 3 || !IsAllDigits(c) || std::stoi(c) == 0)
        throw UserError("Código de firma inválido: \"" + typed + "\" (use 001 a 999).");
    return std::string(3 - c.size(), '0') + c;
}

std::unique_ptr<Database> OpenProgramDatabase(const fs::path& file, DatabaseRole role, const fs::path& systemFolder,
                                              const std::function<void(const std::string&)>& status,
                                              Notices* upgradeWarnings) {
    auto db = openConvertedIfNeeded(file, upgradeWarnings);
    const ControlRow control = readControl(*db);
    const int target = role == DatabaseRole::Common ? kCommonTargetBuild : kCompanyTargetBuild;
    if (!UpgradeNeeded(control.build, target)) {
        // A file of an earlier build (or restored from an old backup) gets its page
        // checksums at its first opening by this one.
        if (!HasPageChecks(db->handle()) && AddPageChecks(*db)) {
            db.reset();
            db = std::make_unique<Database>(file);
        }
        return withTaxTables(std::move(db), role, systemFolder);
    }
    if (sqlite3_db_readonly(db->handle(), "main") == 1) throw UserError(ReadOnlyFileText(file));
    if (status)
        status(role == DatabaseRole::Common ? "A actualizar os ficheiros comuns ..."
                                            : "A actualizar os ficheiros da firma ...");
    const UpgradeReport r =
        role == DatabaseRole::Common ? UpgradeCommonDatabase(*db, systemFolder) : UpgradeCompanyDatabase(*db);
    const char* failed = role == DatabaseRole::Common ? "Não foi possível actualizar a base de dados comum"
                                                      : "Não foi possível actualizar a base de dados da firma";
    if (!r.ok && upgradeWarnings) {
        std::fprintf(stderr, "%s: %s\n", file.filename().c_str(), r.error.c_str());
        // The company's failure says what stopped it (twin employee numbers, say): the user
        // has to mend that file.
        const std::string text =
            role == DatabaseRole::Common ? std::string(failed) : std::string(failed) + "\r\n\r\n" + r.error;
        upgradeWarnings->push_back({text, " Informação", DialogKind::Warning});
    } else if (!r.ok) {
        const int code = sqlite3_extended_errcode(db->handle());
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) throw UserError(LockedFileText(file));
        if ((code & 0xff) == SQLITE_READONLY) throw UserError(ReadOnlyFileText(file));
        throw UserError(std::string(failed) + "\r\n\r\n" + r.error + "\r\n\r\nFicheiro: " + file.string(),
                        " Informação");
    }
    // Reconnecting drops the exclusive use taken for the upgrade, which the conversion's own
    // hold of the file needs.
    db.reset();
    db = std::make_unique<Database>(file);
    if (r.ok && !HasPageChecks(db->handle()) && AddPageChecks(*db)) {
        db.reset();
        db = std::make_unique<Database>(file);
    }
    return withTaxTables(std::move(db), role, systemFolder);
}

fs::path CompanySession::CommonFile(const fs::path& userData) {
    return userData / "DbFirmas.abs";
}
fs::path CompanySession::CompanyFile(const fs::path& userData, const std::string& code) {
    return userData / ("Firma" + code + ".abs");
}

CompanySession::CompanySession(const fs::path& userData, const fs::path& systemFolder, const std::string& typedCode)
    : code_(CompanyCodeOf(typedCode)) {
    const fs::path commonFile = CommonFile(userData);
    std::error_code ec;
    if (!fs::exists(commonFile, ec))
        throw UserError("A instalação não tem a base de dados comum (" + commonFile.string() +
                        "). Crie-a primeiro com \"init\".");
    common_ = OpenProgramDatabase(commonFile, DatabaseRole::Common, systemFolder);
    std::optional<Row> firm;
    try {
        firm = TableCursor(*common_, "firm", "CODI").findKey({Value{code_}});
    } catch (const UserError&) {
        throw UserError(DamagedFileText(commonFile, "A tabela das firmas não pode ser lida."));
    }
    if (!firm) throw UserError("A firma " + code_ + " não existe.");
    firm_ = std::move(*firm);
    const fs::path companyFile = CompanyFile(userData, code_);
    if (!fs::exists(companyFile, ec))
        throw UserError("A Firma Número " + code_ + " não existe.\r\n\r\nO ficheiro " + companyFile.string() +
                        " não foi encontrado.");
    company_ = OpenProgramDatabase(companyFile, DatabaseRole::Company, systemFolder);
}

CompanySession::~CompanySession() = default;

} // namespace tavernix::store

/*
 * Opens the common and company database files by a single path. openConvertedIfNeeded connects,
 * recovering a file whose pages were left without checksums. readControl takes the build from its
 * CONTROL row, an upgrade runs only when that build is behind the role's target, page checksums
 * are added when missing, and the common file then loads its tax scripts. CompanySession's
 * constructor chains these steps: it validates the code, opens the common file, finds the
 * company's row, refuses a missing company file, and opens it, collecting every notice in
 * notices_. Failures travel as UserError carrying the message of the condition met.
 */
#include "store/CompanySession.h"

#include <sqlite3.h>

#include <exception>
#include <optional>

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

// The three messages share FileProblemMessage, so each condition reads the same wherever it is
// raised.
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
        // Refused only when CONTROL, firm and func are all absent; a file holding any one of them
        // goes on to ReadControl.
        if (!db.tableExists("CONTROL") && !db.tableExists("firm") && !db.tableExists("func"))
            throw UserError(FileProblemMessage(FileProblem::NotCompanyFile, db.file()));
        control = ReadControl(db);
    });
    return control;
}

// The tax tables and yearly figures shipped after the common file was made; a script that
// fails is told and the others still load.
std::unique_ptr<Database> withTaxTables(std::unique_ptr<Database> db, DatabaseRole role, const fs::path& systemFolder,
                                        Notices* told) {
    // Only the common file receives tax scripts; a company file is returned untouched.
    if (role != DatabaseRole::Common) return db;
    const TaxScriptsReport taxes = UpdateTaxScripts(*db, systemFolder / "SQL IRS");
    // Each failed script is told as a warning prefixed by the file name, as in "DbFirmas.abs:
    // <failure>", and only when the caller passed a list.
    if (told)
        for (const auto& f : taxes.failed)
            told->push_back({db->file().filename().string() + ": " + f, " Informação", DialogKind::Warning});
    return db;
}

void tell(const std::string& text, Notices* told) {
    // Empty text and a null list are both dropped without a word.
    if (!text.empty() && told) told->push_back({text, " Informação", DialogKind::Information});
}

// The file opened; one that an earlier build's conversion left with pages written without
// their checksum (refused at the door as damaged, though every row is there) is recovered
// first and opened again.
std::unique_ptr<Database> openConvertedIfNeeded(const fs::path& file, Notices* told) {
    try {
        return std::make_unique<Database>(file);
    } catch (const UserError&) {
        // The first refusal is kept so that, when recovery does not apply or fails, the caller
        // gets the original message and not one from the scan or the conversion.
        const std::exception_ptr refused = std::current_exception();
        std::error_code ec;
        bool leftUnsealed = false;
        try {
            const PageScan scan = ScanPages(file);
            // Recovery is tried only when the file uses checksums, its header is intact, no page
            // failed its check and at least one page was left without one; a scan that throws
            // counts as no.
            leftUnsealed = scan.checksums && !scan.headerAltered() && scan.failed.empty() && !scan.unsealed.empty();
        } catch (const UserError&) {
        }
        // is_regular_file with an error code returns false instead of throwing, so an unreachable
        // path also rethrows the first refusal.
        if (!leftUnsealed || !fs::is_regular_file(file, ec)) std::rethrow_exception(refused);
        const std::optional<std::string> note = ConvertDatabaseFile(file);
        // An empty optional means no conversion took place; its text, when there is one, is told
        // as information.
        if (!note) std::rethrow_exception(refused);
        tell(*note, told);
        // A second refusal here is not caught and reaches the caller as it is.
        return std::make_unique<Database>(file);
    }
}

} // namespace

std::string CompanyCodeOf(const std::string& typed) {
    std::string c = Trim(typed);
    // The trimmed text must be one to three digits and not zero. For example, " 7 " becomes "7"
    // and is padded to "007", while "000" and "0001" throw with the text as typed.
    if (c.empty() || c.size() > 3 || !IsAllDigits(c) || std::stoi(c) == 0)
        throw UserError("Código de firma inválido: \"" + typed + "\" (use 001 a 999).");
    return std::string(3 - c.size(), '0') + c;
}

std::string MissingCompanyFileText(const std::string& code) {
    // The path shown is the relative UserZurel/Firma<code>.abs in upper case, not the full path of
    // the file looked for.
    const std::string shown = ToUpperPt((fs::path("UserZurel") / ("Firma" + code + ".abs")).string());
    return "A Firma Número " + code + " não existe.\r\n\r\nO ficheiro " + shown + " não foi encontrado.";
}

std::unique_ptr<Database> OpenProgramDatabase(const fs::path& file, DatabaseRole role, const fs::path& systemFolder,
                                              const std::function<void(const std::string&)>& status, Notices* told,
                                              FailedUpgrade failed) {
    auto db = openConvertedIfNeeded(file, told);
    const ControlRow control = readControl(*db);
    // UpgradeNeeded compares the build stored in CONTROL with this target for the role.
    const int target = role == DatabaseRole::Common ? kCommonTargetBuild : kCompanyTargetBuild;
    if (!UpgradeNeeded(control.build, target)) {
        // A file of an earlier build (or restored from an old backup) gets its page
        // checksums at its first opening by this one.
        if (!HasPageChecks(db->handle()) && AddPageChecks(*db)) {
            db.reset();
            db = std::make_unique<Database>(file);
        }
        return withTaxTables(std::move(db), role, systemFolder, told);
    }
    // A read-only file that needs an upgrade is refused before anything is attempted, whatever the
    // FailedUpgrade choice.
    if (sqlite3_db_readonly(db->handle(), "main") == 1) throw UserError(ReadOnlyFileText(file));
    if (status)
        status(role == DatabaseRole::Common ? "A actualizar os ficheiros comuns ..."
                                            : "A actualizar os ficheiros da firma ...");
    const UpgradeReport r =
        role == DatabaseRole::Common ? UpgradeCommonDatabase(*db, systemFolder) : UpgradeCompanyDatabase(*db);
    const char* notUpgraded = role == DatabaseRole::Common ? "Não foi possível actualizar a base de dados comum"
                                                           : "Não foi possível actualizar a base de dados da firma";
    // With Warn a failed upgrade does not throw: the file is used at its older build, and the
    // warning naming the file and the error goes out only when told is set.
    if (!r.ok && failed == FailedUpgrade::Warn) {
        // The failure says what stopped it (twin employee numbers, say): the user has to mend
        // that file.
        if (told)
            told->push_back({std::string(notUpgraded) + "\r\n\r\n" + file.filename().string() + ": " + r.error,
                             " Informação", DialogKind::Warning});
    } else if (!r.ok) {
        // The low byte of an extended result code is its primary code. Masking with 0xff lets
        // every extended BUSY, LOCKED or READONLY variant map to the locked or read-only message;
        // any other failure gets the upgrade message with the full path.
        const int code = sqlite3_extended_errcode(db->handle());
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) throw UserError(LockedFileText(file));
        if ((code & 0xff) == SQLITE_READONLY) throw UserError(ReadOnlyFileText(file));
        throw UserError(std::string(notUpgraded) + "\r\n\r\n" + r.error + "\r\n\r\nFicheiro: " + file.string(),
                        " Informação");
    }
    // Reconnecting drops the exclusive use taken for the upgrade, which the conversion's own
    // hold of the file needs.
    db.reset();
    db = std::make_unique<Database>(file);
    // Checksums are added only after a successful upgrade; a file let pass under Warn keeps its
    // pages as they were.
    if (r.ok && !HasPageChecks(db->handle()) && AddPageChecks(*db)) {
        db.reset();
        db = std::make_unique<Database>(file);
    }
    return withTaxTables(std::move(db), role, systemFolder, told);
}

fs::path CompanySession::CommonFile(const fs::path& userData) {
    // Both files live in the same folder under fixed names: DbFirmas.abs for the common one, and
    // Firma<code>.abs (Firma007.abs for 007) for a company.
    return userData / "DbFirmas.abs";
}
fs::path CompanySession::CompanyFile(const fs::path& userData, const std::string& code) {
    return userData / ("Firma" + code + ".abs");
}

std::unique_ptr<Database> OpenCommonFile(const fs::path& userData, const fs::path& systemFolder,
                                         const std::function<void(const std::string&)>& status, Notices* told,
                                         FailedUpgrade failed) {
    const fs::path file = CompanySession::CommonFile(userData);
    std::error_code ec;
    // exists with an error code returns false when the path cannot be checked, so an unreadable
    // folder gets this same message.
    if (!fs::exists(file, ec))
        throw UserError("A instalação não tem a base de dados comum (" + file.string() +
                        "). Crie-a primeiro com \"init\".");
    return OpenProgramDatabase(file, DatabaseRole::Common, systemFolder, status, told, failed);
}

CompanyEntry FindCompany(Database& common, const fs::path& userData, const std::string& typedCode) {
    CompanyEntry entry;
    entry.code = CompanyCodeOf(typedCode);
    std::optional<Row> firm;
    try {
        // The firm table is searched on its CODI key with the padded code, so "7" and "007" find
        // the same row; any read error becomes the damaged-file message for the common file.
        firm = TableCursor(common, "firm", "CODI").findKey({Value{entry.code}});
    } catch (const UserError&) {
        throw UserError(DamagedFileText(common.file(), "A tabela das firmas não pode ser lida."));
    }
    if (!firm) throw UserError("A firma " + entry.code + " não existe.");
    entry.firm = std::move(*firm);
    entry.file = CompanySession::CompanyFile(userData, entry.code);
    std::error_code ec;
    // A missing file is only recorded here; the caller decides whether it is an error.
    entry.fileExists = fs::exists(entry.file, ec);
    return entry;
}

CompanySession::CompanySession(const fs::path& userData, const fs::path& systemFolder, const std::string& typedCode)
    : code_(CompanyCodeOf(typedCode)) {
    // The code was already checked in the initializer, so a bad code throws before any file is
    // opened; both files open with the default FailedUpgrade::Refuse.
    common_ = OpenCommonFile(userData, systemFolder, {}, &notices_);
    CompanyEntry entry = FindCompany(*common_, userData, code_);
    // Unlike the desktop, a session refuses a company whose file is missing.
    if (!entry.fileExists) throw UserError(MissingCompanyFileText(code_));
    firm_ = std::move(entry.firm);
    // Both openings push into notices_, which TakeNotices hands over and leaves empty.
    company_ = OpenProgramDatabase(entry.file, DatabaseRole::Company, systemFolder, {}, &notices_);
}

CompanySession::~CompanySession() = default;

} // namespace tavernix::store

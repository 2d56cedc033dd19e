/*
 * DataModule keeps the windows' open common (comum_) and company (firma_) databases, with a cache
 * of table cursors keyed by lower-case table name. It opens both through CompanySession's
 * functions with FailedUpgrade::Warn, so a failed upgrade does not stop the opening. Start closes
 * everything, opens the common file, then the last company or else the default 999. Every opening
 * and maintenance step adds its notices to notices_ for the caller to show. table() picks the
 * database a cursor reads from the two fixed lists and then from what the common file holds;
 * switching company drops only the company-list cursors.
 */
#include "store/DataModule.h"
#include "store/TaxScripts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/AccessKeys.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/Maintenance.h"
#include "store/ScriptRunner.h"
#include "store/Upgrades.h"
#include "store/schema/Schema.h"

namespace tavernix::store {
namespace {

namespace fs = std::filesystem;

// order is a ';'-separated column list handed to the cursor as it is; CONTROL's is empty.
struct CursorDef {
    const char* table;
    const char* order;
};

// The tables the windows edit, with the order each is read in.
constexpr CursorDef kCommonCursors[] = {
    {"firm", "CODI"},
    {"abon", "CODI"},
    {"grup", "CODI"},
    {"habi", "CODI"},
    {"irs", "CODI;ATE"},
    {"irt", "CODI"},
    {"parm", "CODI"},
    {"prof", "CODI"},
    {"sind", "CODI"},
    {"situ", "CODI"},
    {"Utilizadores", "UserName"},
    {"IRS_2023-V2", "CODI;ATE"},
    {"IRS_A_2023-V2", "CODI;ATE"},
    {"CONTROL", ""},
};
// Cursors of these tables read the company file and are the ones resetCompanyCursors drops when
// the company changes.
constexpr CursorDef kCompanyCursors[] = {
    {"func", "CODI"},
    {"auto", "C_FUNC;C_ABON"},
    {"cate", "CODI"},
    {"cont", "CODI"},
    {"crss", "CODI"},
    {"cust", "CODI"},
    {"esta", "CODI"},
    {"feri", "C_FUNC;DATI"},
    {"obse", "C_FUNC;DATA"},
    {"paga", "CODI"},
    {"proc", "C_FUNC;DATA"},
    {"regi", "CODI"},
    {"rend", "C_FUNC;ANO;C_REND"},
    {"segu", "CODI"},
};

std::string lower(std::string s) {
    // Each char is converted to unsigned char before std::tolower, as that function requires; used
    // to match table names whatever their case.
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A linear, case-insensitive search: "FUNC" finds the {"func", "CODI"} entry, and a name outside
// the range gives nullptr.
const CursorDef* findDef(const std::string& name, const CursorDef* begin, const CursorDef* end) {
    const std::string n = lower(name);
    for (auto* d = begin; d != end; ++d)
        if (lower(d->table) == n) return d;
    return nullptr;
}

// Copies a template through a temporary file, so that an interrupted copy never leaves a
// half-written database under the real name.
void copyTemplate(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A failure to create the folder is not reported here; ec is discarded.
    fs::create_directories(to.parent_path(), ec);
    try {
        // A failed copy is rethrown with both file names ahead of its own text.
        CopyFileSafely(from, to);
    } catch (const UserError& e) {
        throw UserError("Não foi possível criar o ficheiro " + to.filename().string() + " a partir de " +
                        from.filename().string() + ".\r\n\r\n" + e.what());
    }
}

Notice templateMissing(const std::string& name) {
    return {"Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\nFicheiro não "
            "encontrado:  " +
                name,
            "Erro de Acesso à Pasta do Sistema do Programa", DialogKind::Error};
}

Notice errorNotice(const UserError& e) {
    return {e.what(), e.title(), DialogKind::Error};
}

// Makes a database file from its template when it does not exist; false (with its notice)
// when the template is missing.
bool ensureFromTemplate(const fs::path& file, const fs::path& templ, Notices& notices) {
    std::error_code ec;
    // An existing file is kept as it is, whatever it holds; only a missing one is made.
    if (fs::exists(file, ec)) return true;
    if (!fs::exists(templ, ec)) {
        // Only the template's file name goes into the notice.
        notices.push_back(templateMissing(templ.filename().string()));
        return false;
    }
    copyTemplate(templ, file);
    return true;
}

std::string doubleAmpersands(const std::string& s) {
    // Each '&' is doubled so a label shows it literally instead of as a shortcut marker: "A&B Lda"
    // becomes "A&&B Lda".
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

} // namespace

bool EnsureDefaultDatabaseFiles(const fs::path& programFolder, const fs::path& systemFolder, Notices* problems) {
    const fs::path data = programFolder / "UserZurel";
    Notices found;
    bool ok = true;
    try {
        // &= does not short-circuit, so the second file is tried even when the first template is
        // missing; a copy error thrown by either stops the rest.
        ok &= ensureFromTemplate(data / "DbFirmas.abs", systemFolder / "Data" / "Std_DbFirmas.abs", found);
        ok &= ensureFromTemplate(data / "Firma999.abs", systemFolder / "Data" / "Std_Firma999.abs", found);
    } catch (const UserError& e) {
        found.push_back({e.what(), {}, DialogKind::Error});
        ok = false;
    }
    // Problems are appended to the caller's list, which may be null.
    if (problems) problems->insert(problems->end(), found.begin(), found.end());
    return ok;
}

DataModule::DataModule(fs::path programFolder, fs::path systemFolder)
    : programFolder_(std::move(programFolder)), systemFolder_(std::move(systemFolder)),
      memory_(MemoryDatabase::keepAlive()) {}

DataModule::DataModule(const ProgramIdentity& id) : DataModule(id.ProgramFolder, id.SystemFolder) {}

DataModule::~DataModule() {
    CloseDatabases();
}

fs::path DataModule::CommonDatabasePath() const {
    return CompanySession::CommonFile(userData());
}
fs::path DataModule::CompanyDatabasePath(const std::string& code) const {
    return CompanySession::CompanyFile(userData(), code);
}

Database& DataModule::dbComum() {
    // Throws instead of handing back a null, so table() and the queries get a readable message
    // when nothing is open.
    if (!comum_) throw UserError("A base de dados comum não está aberta.");
    return *comum_;
}

Database& DataModule::dbFirma() {
    if (!firma_) throw UserError("Não há nenhuma firma aberta.");
    return *firma_;
}

fs::path DataModule::userData() const {
    return programFolder_ / "UserZurel";
}

CompanyOpening DataModule::Start(const std::string& lastCompanyCode) {
    CloseDatabases();
    try {
        OpenCommonDatabase();
        // The program starts on a company in every case: the one of the last session, or the
        // default company's file when that one is gone (deleted, or its file removed).
        std::optional<CompanyEntry> last;
        // Any failure to find the last company (bad code, not listed, list unreadable) is
        // swallowed and falls through to the default company.
        try {
            last = FindCompany(dbComum(), userData(), lastCompanyCode);
        } catch (const UserError&) {
        }
        if (last && last->fileExists) return OpenCompanyDatabase(last->code);
        return OpenDefaultCompany();
    } catch (const UserError& e) {
        notices_.push_back(errorNotice(e));
        return {};
    }
}

void DataModule::OpenCommonDatabase() {
    // The cursors are bound to the old connection, so they are emptied before comum_ is released.
    cursors_.clear();
    comum_.reset();
    Notices told;
    comum_ = OpenCommonFile(userData(), systemFolder_, onStatus, &told, FailedUpgrade::Warn);
    // The payroll engine's working tables, empty, in the memory database both files see.
    schema::CreateMemoryTables(*comum_);
    // Told by the caller once the file is open again, never while the upgrade holds it.
    notices_.insert(notices_.end(), told.begin(), told.end());
}

void DataModule::resetCompanyCursors() {
    // Erases while iterating, keeping any cursor whose name is not in kCompanyCursors.
    for (auto it = cursors_.begin(); it != cursors_.end();)
        it = findDef(it->first, std::begin(kCompanyCursors), std::end(kCompanyCursors)) ? cursors_.erase(it)
                                                                                        : std::next(it);
}

CompanyOpening DataModule::OpenCompanyDatabase(const std::string& typedCode) {
    // A bad code or a company not in the list leaves the company that is open as it was.
    return openCompanyFile(FindCompany(dbComum(), userData(), typedCode));
}

CompanyOpening DataModule::OpenDefaultCompany() {
    CompanyEntry entry;
    // The default company's code is fixed at 999; when the list lacks it, the entry keeps that
    // code with a default-constructed firm row.
    entry.code = "999";
    // Its row when the installation lists it; the file alone otherwise.
    try {
        entry = FindCompany(dbComum(), userData(), entry.code);
    } catch (const UserError&) {
        entry.file = CompanyDatabasePath(entry.code);
        std::error_code ec;
        entry.fileExists = fs::exists(entry.file, ec);
    }
    return openCompanyFile(entry);
}

CompanyOpening DataModule::openCompanyFile(const CompanyEntry& entry) {
    // The company cursors and old connection are dropped first, so even a missing file leaves no
    // company open.
    resetCompanyCursors();
    firma_.reset();
    // A missing file is not thrown: the result carries the message, the offer to create the file
    // and a title, for the desktop to ask.
    if (!entry.fileExists)
        return {false, MissingCompanyFile{entry.code,
                                          MissingCompanyFileText(entry.code) +
                                              "\r\n\r\nDeseja criar o ficheiro automaticamente ?",
                                          " Erro de abertura da firma " + entry.code}};
    Notices told;
    firma_ =
        OpenProgramDatabase(entry.file, DatabaseRole::Company, systemFolder_, onStatus, &told, FailedUpgrade::Warn);
    notices_.insert(notices_.end(), told.begin(), told.end());

    // The current code, name, NIF and processing date are set only after the file opened; a throw
    // above leaves them as they were while firma_ stays empty.
    CurrentCompanyCode = entry.code;
    CurrentCompanyName = entry.firm.text("NOME");
    CurrentCompanyNif = entry.firm.text("NFISCAL");
    ProcessingDate = entry.firm.date("DAT_PROC");
    return {true, std::nullopt};
}

void DataModule::OpenCompany(const std::string& typedCode) {
    // The common file is opened only when it is not open yet.
    if (!comum_) OpenCommonDatabase();
    const CompanyOpening opening = OpenCompanyDatabase(typedCode);
    // A missing company file converts the opening to false and is thrown here; CompanyCodeOf pads
    // the code again for the message.
    if (!opening) throw UserError(MissingCompanyFileText(CompanyCodeOf(typedCode)));
}

bool DataModule::CreateCompanyDatabase(const std::string& code) {
    const fs::path file = CompanyDatabasePath(code);
    try {
        // Made from Std_Firma000.abs, not the default company's template; an existing file is left
        // as it is and still gives true.
        return ensureFromTemplate(file, systemFolder_ / "Data" / "Std_Firma000.abs", notices_);
    } catch (const UserError& e) {
        notices_.push_back({e.what(), {}, DialogKind::Error});
        return false;
    }
}

void DataModule::CloseDatabases() {
    // Cursors first, then the company connection, then the common one.
    cursors_.clear();
    firma_.reset();
    comum_.reset();
}

void DataModule::ReopenDatabases() {
    OpenCommonDatabase();
    // 999 goes through OpenDefaultCompany so it reopens even when the list no longer has it; the
    // CompanyOpening returned is discarded.
    if (CurrentCompanyCode == "999")
        OpenDefaultCompany();
    else
        OpenCompanyDatabase(CurrentCompanyCode);
}

CompanyCaptions DataModule::ShowCompanyCaptions() const {
    CompanyCaptions c;
    if (!firma_) {
        c.companyMenu = kNoCompanyCaption;
        c.companyLabel.clear();
    } else {
        c.companyMenu = "Firma " + CurrentCompanyCode;
        c.companyLabel = doubleAmpersands(CurrentCompanyName);
    }
    // A date before day 100 of the calendar (which covers an empty date) is no real run date.
    const bool real = !ProcessingDate.isNull() && ProcessingDate.isValid() && ProcessingDate.year() > 1900;
    // With year() > 1900, a date of 1900-12-31 counts as no run, while 1901-01-01 is shown.
    if (!real) {
        c.processingMenu = "Processamento: (nenhum)";
        c.pageTitle = "Processamentos - (nenhum seleccionado)";
    } else {
        c.processingMenu = "Processamento: " + ProcessingDate.toDisplay();
        c.pageTitle = "Processamentos - Data: " + ProcessingDate.toDisplay();
    }
    return c;
}

std::vector<Date> DataModule::ProcessingRunDates() {
    std::vector<Date> out;
    // The distinct run dates in the company's Proc table, ascending; a value Date::fromIso cannot
    // read is skipped.
    const ResultSet r = ScriptRunner::Run(
        dbFirma(), "select distinct P1.\"DATA\"\n  from \"Proc\" P1\n order by P1.\"DATA\" asc;", {}, "sqlProcFeitos");
    for (const auto& row : r.rows)
        if (auto d = Date::fromIso(ValueText(row[0]))) out.push_back(*d);
    return out;
}

TableCursor& DataModule::table(const std::string& name) {
    // Lookup is by lower-case name, so "FUNC" and "func" share one cursor.
    const std::string key = lower(name);
    if (auto it = cursors_.find(key); it != cursors_.end()) return *it->second;
    const CursorDef* def = findDef(name, std::begin(kCommonCursors), std::end(kCommonCursors));
    Database* db = nullptr;
    // Order of choice: the common list, the company list, any other table the open common file
    // holds, and last the company file. For example, "IRS_2023-V2" goes to the common file, and
    // "rend" to the company file ordered C_FUNC;ANO;C_REND.
    if (def) {
        db = &dbComum();
    } else if ((def = findDef(name, std::begin(kCompanyCursors), std::end(kCompanyCursors)))) {
        db = &dbFirma();
    } else if (comum_ && comum_->tableExists(name)) {
        db = comum_.get();
    } else {
        db = &dbFirma();
    }
    // A listed table uses its listed spelling and order; any other keeps the name as given and an
    // empty order.
    auto cursor = std::make_unique<TableCursor>(*db, def ? def->table : name, def ? def->order : "");
    // The new cursor stays cached until cleared by a close, a common reopening or a company
    // switch.
    return *cursors_.emplace(key, std::move(cursor)).first->second;
}

void DataModule::LinkToMaster(TableCursor& table, const Row& masterRow, const std::string& detailColumns,
                              const std::string& masterColumns) {
    // Any pending edit of the detail table is cancelled before its link changes; an empty
    // masterColumns only removes the link.
    CancelIfEditing(table);
    if (masterColumns.empty()) {
        table.clearMasterLink();
        return;
    }
    // Empty pieces are dropped, so "C_FUNC;;ANO;" gives C_FUNC and ANO.
    auto split = [](const std::string& s) {
        std::vector<std::string> out;
        std::string cur;
        for (char c : s) {
            if (c == ';') {
                if (!cur.empty()) out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) out.push_back(cur);
        return out;
    };
    // Without detailColumns the detail side uses the master's column names; the master row is
    // stored in the link.
    MasterLink link{split(detailColumns.empty() ? masterColumns : detailColumns), split(masterColumns), masterRow};
    // A detail "C_FUNC" against a master "CODI;ANO" is 1 name against 2 and throws.
    if (link.detailColumns.size() != link.masterColumns.size())
        throw UserError("A ligação entre tabelas tem campos em número diferente: " + detailColumns + " / " +
                        masterColumns);
    table.setMasterLink(std::move(link));
}

std::int64_t DataModule::NextCode(TableCursor& table, const std::string& codeField, std::int64_t reservedTopCode) {
    // An empty table starts from 0, so its first code is 1.
    std::int64_t c = 0;
    if (auto last = table.last()) {
        c = last->integer(codeField);
        // A last code at or above reservedTopCode gives way to the row before it. With codes 1, 2,
        // 3, 999 and reservedTopCode 999 the new code is 4; with 999 alone there is no previous
        // row and it is 1000.
        if (c >= reservedTopCode)
            if (auto prev = table.previous(*last)) c = prev->integer(codeField);
    }
    // The row is appended and given the code; it is not posted here.
    table.append().setInt(codeField, c + 1);
    return c + 1;
}

SaveResult DataModule::SaveTableRow(TableCursor& table, const std::string& codeField, const SaveErrorAnswer& answer) {
    // Browse means nothing pending, which counts as done.
    if (table.state() == CursorState::Browse) return SaveResult::Done;
    if (table.state() == CursorState::Insert) {
        const Value& code = table.buffer().get(codeField);
        // An inserted row whose code is null, empty or "0" is refused with a beep before posting;
        // an edited row is posted whatever its code.
        if (IsNull(code) || ValueText(code) == "0" || ValueText(code).empty()) {
            BeepWarning();
            return SaveResult::EmptyCode;
        }
    }
    const WriteResult r = table.post(answer);
    if (r.ok) return SaveResult::Done;
    // Only a duplicate key is told apart from other failures.
    return r.error.kind == SaveErrorKind::DuplicateKey ? SaveResult::Duplicate : SaveResult::Failed;
}

void DataModule::CancelIfEditing(TableCursor& table) {
    if (table.state() != CursorState::Browse) table.cancel();
}

DataModule::SignInResult DataModule::SignInCheck(const std::string& typedName, const std::string& key) {
    SignInResult res;
    // A blank name signs in as the user Normal.
    const std::string name = Trim(typedName).empty() ? std::string("Normal") : Trim(typedName);
    TableCursor users(dbComum(), "Utilizadores", "UserName");
    const auto all = users.rows();
    const std::string wanted = ToUpperPt(name);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Names match case-insensitively through ToUpperPt; the first match wins, and recNo is its
        // 1-based position among the rows read.
        if (ToUpperPt(all[i].text("UserName")) != wanted) continue;
        const Row& row = all[i];
        res.userName = row.text("UserName");
        res.recNo = int(i + 1);
        res.isSupervisor = row.logical("IsSupervisor");
        const AccessKeyCheck check = CheckAccessKey(row.text("UserPass"), key);
        // A wrong key still returns the user's name, row number and supervisor flag, with status
        // WrongKey.
        if (!check.ok) {
            res.status = SignInResult::Status::WrongKey;
            return res;
        }
        res.status = SignInResult::Status::Ok;
        res.keyEmpty = key.empty();
        if (check.needsRehash) {
            // A failed rewrite must not keep the user out: the old form still checks next time.
            Row edited;
            // Only UserPass is written: the original row carries the row id and the stored key,
            // the edited row just the new hash, and update's outcome is not checked.
            edited.setText("UserPass", HashAccessKey(key));
            Row original;
            original.rowId = row.rowId;
            original.set("UserPass", row.get("UserPass"));
            users.update(original, edited);
        }
        return res;
    }
    res.status = SignInResult::Status::UnknownUser;
    return res;
}

void DataModule::RunMaintenance(bool repair, bool compact, const ProgressCallback& progress) {
    // The paths come from the current company code before closing; the company file is worked on
    // only when a company was open at the start.
    const fs::path files[2] = {CommonDatabasePath(), CompanyDatabasePath(CurrentCompanyCode)};
    const bool hadCompany = companyOpen();
    // All cursors and connections are closed before the file operations run.
    CloseDatabases();
    std::string errors;
    auto run = [&](bool wanted, MaintenanceOp which,
                   std::string (*op)(const fs::path&, const std::function<void(int)>&)) {
        if (!wanted) return;
        // i is 0 for the common file and 1 for the company's, and is passed to progress with the
        // operation and the percentage.
        for (int i = 0; i < 2; ++i) {
            if (i == 1 && !hadCompany) continue;
            try {
                const std::string note = op(files[i], [&](int pct) {
                    if (progress) progress(which, i, pct);
                });
                if (!note.empty()) notices_.push_back({note, " Informação", DialogKind::Information});
            } catch (const UserError& e) {
                // Each failure is kept and the loop goes on, so one file's error does not stop the
                // other file or the compaction; messages are joined by a blank line.
                errors += (errors.empty() ? "" : "\r\n\r\n") + std::string(e.what());
            }
        }
    };
    // Repair runs on both files before compaction starts.
    run(repair, MaintenanceOp::Repair, RepairDatabaseFile);
    run(compact, MaintenanceOp::Compact, CompactDatabaseFile);
    // Reopened in every case, with the upgrade check; whatever failed is told together.
    try {
        ReopenDatabases();
    } catch (const UserError& e) {
        errors += (errors.empty() ? "" : "\r\n\r\n") + std::string(e.what());
    }
    // Failures from repair, compaction and reopening are thrown together as one UserError, only
    // after the reopening was tried.
    if (!errors.empty()) throw UserError(errors);
}

} // namespace tavernix::store

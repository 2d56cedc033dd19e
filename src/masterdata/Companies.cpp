#include "masterdata/Companies.h"

#include <thread>
#include <zip.h>

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "masterdata/TableAccess.h"
#include "store/CompanySession.h"
#include "store/Database.h"

namespace tavernix::masterdata {

namespace fs = std::filesystem;

std::string NormaliseCompanyCode(std::string_view typed) {
    // One reading of a company code everywhere (and so one message); cutting a longer number
    // to its last three digits would quietly make another company, so it is refused there.
    try {
        return store::CompanyCodeOf(std::string(typed));
    } catch (const UserError& e) {
        throw UserError(e.what(), " Nova Firma");
    }
}

std::string ProposeCompanyCode(store::Database& common) {
    const auto rows = SelectRows(common, "firm", {}, {.columns = {"CODI"}, .descending = true, .limit = 2});
    std::string highest = "000";
    if (!rows.empty()) {
        highest = rows[0].text("CODI");
        if (highest == "999" && rows.size() > 1) highest = rows[1].text("CODI");
    }
    const int n = std::atoi(Trim(highest).c_str());
    return NormaliseCompanyCode(std::to_string(n + 1));
}

CompanyCodeCheck CheckNewCompanyCode(store::Database& common, const std::string& code) {
    if (code == "000") return CompanyCodeCheck::Zero;
    if (RowExists(common, "firm", {{"CODI", code}})) return CompanyCodeCheck::Exists;
    return CompanyCodeCheck::Ok;
}

store::Row NewCompanyRecord(const std::string& code) {
    store::Row r;
    r.set("CODI", code);
    r.set("DIA_VENC", 30.0);
    r.set("DIA_ALIM", 22.0);
    r.set("VAL_DIUT", 10.0);
    r.set("DIA_ANTE", 45LL);
    r.set("CT_RECIB", 1.0);
    r.set("FirmaAtiva", 1LL);
    return r;
}

const std::vector<FieldRule>& CompanyRules() {
    using T = FieldType;
    // The company window's limits on top of the stored layout.
    static const std::vector<FieldRule> rules =
        RulesFromSchema("firm", {
                                    {"CODI", T::Text, "Firma", true, std::nullopt, std::nullopt, 3},
                                    {"ANOC", T::Integer, "Ano de Constituição", false, 1800, 2100},
                                    {"NPES", T::Number, "Nº de Pessoas ao Serviço", false, 0, 999999},
                                    {"CAPI", T::Number, "Capital Social", false, 0, std::nullopt},
                                    {"CAPI_N", T::Number, "Capital Nacional", false, 0, 100},
                                    {"CAPI_E", T::Number, "Capital Estrangeiro", false, 0, 100},
                                    {"CAPI_P", T::Number, "Capital Privado", false, 0, 100},
                                    {"DIA_VENC", T::Number, "Dias de Vencimento", false, 1, 31},
                                    {"DIA_ALIM", T::Number, "Dias de Alimentação", false, 0, 31},
                                    {"VAL_DIUT", T::Number, "Valor de uma diuturnidade", false, 0, 999999},
                                    {"DIA_ANTE", T::Integer, "Cessão de contratos", false, 0, 99},
                                    {"CT_RECIB", T::Number, "Próximo Recibo", false, 0, 999999},
                                });
    return rules;
}

fs::path CompanyDatabaseFile(const ProgramIdentity& id, const std::string& code) {
    return id.UserDataPath() / ("Firma" + code + ".abs");
}

bool CreateCompanyDatabaseFile(const ProgramIdentity& id, const std::string& code, Notices& notices) {
    const fs::path target = CompanyDatabaseFile(id, code);
    std::error_code ec;
    if (fs::exists(target, ec)) return true;
    const fs::path tpl = id.SystemFolder / "Data" / "Std_Firma000.abs";
    if (!fs::exists(tpl, ec)) {
        notices.push_back({"Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
                           "Ficheiro não encontrado:  Std_Firma000.abs",
                           "Erro de Acesso à Pasta do Sistema do Programa", DialogKind::Error});
        return false;
    }
    fs::create_directories(target.parent_path(), ec);
    // Copied under a temporary name first: a half-copied file must never look like a company.
    try {
        CopyFileSafely(tpl, target);
    } catch (const UserError& e) {
        throw UserError("Não foi possível criar o ficheiro " + target.filename().string() + ": " + e.what());
    }
    return true;
}

namespace {

void checkOrThrow(store::Row& values) {
    auto problems = CheckFields(CompanyRules(), values);
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
}

} // namespace

NewCompanyResult CreateCompany(const ProgramIdentity& id, store::Database& common, store::Row values) {
    const std::string code = NormaliseCompanyCode(values.text("CODI"));
    switch (CheckNewCompanyCode(common, code)) {
    case CompanyCodeCheck::Zero:
        throw UserError("O número da firma não pode ser 000.", " Nova Firma");
    case CompanyCodeCheck::Exists:
        throw UserError("Já existe uma firma com esse número", " Nova Firma");
    case CompanyCodeCheck::Ok:
        break;
    }
    store::Row row = NewCompanyRecord(code);
    for (const auto& [k, v] : values.fields())
        if (k != "CODI") row.set(k, v);
    checkOrThrow(row);
    InsertNewRow(common, "firm", row);
    NewCompanyResult r;
    r.code = code;
    r.databaseCreated = CreateCompanyDatabaseFile(id, code, r.notices);
    return r;
}

void UpdateCompany(store::Database& common, const std::string& code, store::Row values,
                   const std::optional<store::Row>& asRead) {
    auto current = FindRow(common, "firm", {{"CODI", code}});
    if (!current && asRead) ThrowDeletedByOther();
    if (!current) throw UserError("A firma " + code + " não existe.");
    values.remove("CODI");
    auto problems = CheckFields(CompanyRules(), values);
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
    UpdateRowIfUnchanged(common, "firm", {{"CODI", code}}, asRead.value_or(*current), values);
}

std::vector<CompanySummary> ListCompanies(store::Database& common, bool onlyActive) {
    std::vector<CompanySummary> list;
    for (const auto& r : SelectRows(common, "firm", {}, {{"CODI"}})) {
        CompanySummary c;
        c.code = r.text("CODI");
        c.name = r.text("NOME");
        c.nif = r.text("NFISCAL");
        c.active = r.isEmpty("FirmaAtiva") || r.optionalInteger("FirmaAtiva").value_or(1) != 0;
        if (auto d = Date::fromIso(r.text("DAT_PROC"))) c.processingDate = *d;
        if (onlyActive && !c.active) continue;
        list.push_back(std::move(c));
    }
    return list;
}

std::optional<store::Row> LoadCompany(store::Database& common, const std::string& code) {
    return FindRow(common, "firm", {{"CODI", code}});
}

std::optional<store::Row> LoadHeadOffice(store::Database& company) {
    auto rows = SelectRows(company, "esta", {}, {.columns = {"CODI"}, .limit = 1});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

void SaveHeadOffice(store::Database& company, store::Row values, const std::optional<store::Row>& asRead) {
    auto current = LoadHeadOffice(company);
    if (!current && asRead && !asRead->fields().empty()) ThrowDeletedByOther();
    if (!current) throw UserError("A base de dados da firma não tem o estabelecimento principal.");
    const long long code = current->optionalInteger("CODI").value_or(1);
    values.remove("CODI");
    static const std::vector<FieldRule> rules = RulesFromSchema("esta");
    store::Row merged = *current;
    for (const auto& [k, v] : values.fields())
        merged.set(k, v);
    auto problems = CheckFields(rules, merged);
    if (!problems.empty()) throw UserError(JoinProblems(problems), " Erro de validação");
    merged.remove("CODI");
    UpdateRowIfUnchanged(company, "esta", {{"CODI", code}}, asRead && !asRead->fields().empty() ? *asRead : *current,
                         merged);
}

void CopyAddressToHeadOffice(const store::Row& firm, store::Database& company) {
    static const std::vector<FieldRule> rules = RulesFromSchema("esta");
    store::Row values;
    for (const char* c : {"MORA", "LOCA", "CODP", "TELF", "TLFX", "DIST", "CONC", "FREG", "PRIN", "NPES"}) {
        const store::Value* v = firm.find(c);
        if (!v) continue;
        const FieldRule* rule = FindRule(rules, c);
        // The establishment keeps a shorter phone and fax than the company.
        if (const auto* text = std::get_if<std::string>(v); text && rule && rule->size > 0)
            values.set(c, Utf8Left(*text, std::size_t(rule->size)));
        else
            values.set(c, *v);
    }
    SaveHeadOffice(company, values);
}

fs::path ArchiveCompanyDatabase(const ProgramIdentity& id, const std::string& code) {
    const std::string bare = "Firma" + code + ".abs";
    const fs::path source = id.UserDataPath() / bare;
    const fs::path folder = id.ProgramFolder / "Backups" / "Arquivo";
    const fs::path archive = folder / ("ZUREL_Firma" + code + ".zip");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw UserError("Não foi possível criar a pasta " + folder.string() + ": " + ec.message());

    // Made in a temporary file of our own (never through a link planted at the name, readable
    // by the owner only) and put in place once known whole.
    SafeOutputFile out(archive);
    const fs::path made = out.tempPath();
    int err = 0;
    zip_t* z = zip_open(made.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw UserError("Não foi possível criar o arquivo " + archive.string() + ": " + msg);
    }
    auto fail = [&](const std::string& what) {
        std::string msg = what + ": " + zip_strerror(z);
        zip_discard(z);
        throw UserError("Não foi possível arquivar " + bare + " em " + archive.string() + ".\r\n" + msg);
    };
    zip_source_t* src = zip_source_file(z, source.c_str(), 0, -1);
    if (!src) fail("zip_source_file");
    const zip_int64_t index = zip_file_add(z, bare.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        fail("zip_file_add");
    }
    // The fastest level: the archive is a safety copy, made while the user waits.
    if (zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) fail("zip_set_file_compression");
    if (zip_close(z) < 0) fail("zip_close");

    // The database file goes next, so make sure the archive really holds all of it.
    zip_t* check = zip_open(made.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    bool ok = false;
    if (check) {
        zip_stat_t st;
        ok = zip_stat(check, bare.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
             st.size == zip_uint64_t(fs::file_size(source, ec));
        zip_close(check);
    }
    if (!ok)
        throw UserError("O arquivo " + archive.string() + " não ficou completo; o ficheiro " + bare +
                        " não foi apagado.");
    out.commit();
    return archive;
}

void DeleteCompany(const ProgramIdentity& id, store::Database& common, const std::string& code,
                   const DeleteCompanyHooks& hooks) {
    auto progress = [&](int pos, const std::string& text) {
        if (hooks.progress) hooks.progress(pos, text);
    };
    // The row as the deletion found it: one another station changes meanwhile is refused.
    const std::optional<store::Row> asRead = FindRow(common, "firm", {{"CODI", code}});
    if (!asRead) throw UserError("A firma " + code + " não existe.");
    progress(1, "A arquivar ficheiros ...");
    std::this_thread::sleep_for(std::chrono::milliseconds(hooks.progress ? 100 : 0));
    progress(5, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(hooks.progress ? 100 : 0));
    progress(10, {});

    if (hooks.closeCompanyDatabase) hooks.closeCompanyDatabase();
    const fs::path file = CompanyDatabaseFile(id, code);
    std::error_code ec;
    const bool hasFile = fs::exists(file, ec);
    // Archive before anything is removed: should it fail, the company stays as it was.
    if (hasFile) ArchiveCompanyDatabase(id, code);
    DeleteRowIfUnchanged(common, "firm", {{"CODI", code}}, *asRead);
    if (hasFile) {
        progress(120, {});
        fs::remove(file, ec);
        if (ec)
            throw UserError("A firma foi apagada e arquivada, mas não foi possível apagar o ficheiro " + file.string() +
                            ": " + ec.message());
    }
    BeepWarning();
}

} // namespace tavernix::masterdata

#include "store/MapQueries.h"

#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"

namespace tavernix::store {

namespace {

// A table or field name as the map definitions write them: letters, digits and "_", with at
// most a "MEMORY." schema in front. Anything else is a fault of the program.
const std::string& PlainName(const std::string& name) {
    std::string_view bare = name;
    if (bare.rfind("MEMORY.", 0) == 0) bare.remove_prefix(7);
    bool ok = !bare.empty();
    for (char c : bare)
        ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!ok) throw std::logic_error("Nome de tabela ou campo inválido: " + name);
    return name;
}

// The stored text of a field, or empty for NULL, as the maps print it.
std::string TextAt(const ResultSet& rs, std::size_t column) {
    return rs.rows.empty() ? std::string{} : ValueText(rs.rows.front()[column]);
}

} // namespace

void CopyToMemoryTable(Database& db, const std::string& source, const std::string& memoryTable) {
    db.exec(fmt::format("DROP TABLE IF EXISTS MEMORY.{0}; CREATE TABLE MEMORY.{0} AS SELECT * FROM main.{1};",
                        PlainName(memoryTable), PlainName(source)));
}

ResultSet MemoryTableRows(Database& db, const std::string& memoryTable) {
    return ScriptRunner::Run(db, "SELECT * FROM MEMORY." + PlainName(memoryTable) + " ORDER BY rowid;");
}

ResultSet EmployeesByNumber(Database& company) {
    return ScriptRunner::Run(company, "SELECT * FROM func ORDER BY CODI;");
}

ResultSet WholeTable(Database& db, const std::string& table) {
    return ScriptRunner::Run(db, "SELECT * FROM " + PlainName(table) + ";");
}

ResultSet CompanyRow(Database& common, const std::string& companyCode) {
    return ScriptRunner::Run(common, "SELECT * FROM firm WHERE CODI = :ParCODI;", {{"ParCODI", Value(companyCode)}});
}

std::optional<std::string> FieldByCode(Database& db, const std::string& table, const std::string& field,
                                       std::int64_t code) {
    const auto rs =
        ScriptRunner::Run(db, "SELECT " + PlainName(field) + " FROM " + PlainName(table) + " WHERE CODI = :ParCODI;",
                          {{"ParCODI", Value(code)}});
    if (rs.rows.empty()) return std::nullopt;
    return ValueText(rs.rows.front().front());
}

AccountHolder CompanyHolder(Database& common, const std::string& companyCode) {
    const ResultSet rs =
        ScriptRunner::Run(common, "SELECT NOME, NFISCAL FROM firm WHERE CODI = :C;", {{"C", Value(companyCode)}});
    AccountHolder h;
    h.name = TextAt(rs, 0);
    h.taxNumber = TextAt(rs, 1);
    return h;
}

AccountHolder PaymentMethodAccount(Database& company, std::int64_t method) {
    const ResultSet rs =
        ScriptRunner::Run(company, "SELECT IBAN, BIC FROM paga WHERE CODI = :C;", {{"C", Value(method)}});
    AccountHolder h;
    h.iban = TextAt(rs, 0);
    h.bic = TextAt(rs, 1);
    return h;
}

std::vector<AccountHolder> EmployeeAccounts(Database& company, const std::vector<std::int64_t>& employees) {
    std::vector<AccountHolder> out;
    out.reserve(employees.size());
    // One statement for the whole batch: a transfer of thousands of salaries would otherwise
    // parse the same text once per employee.
    try {
        engine::Statement q(company.sql(), "SELECT NOME, IBAN, BIC FROM func WHERE CODI = ? LIMIT 1");
        for (const std::int64_t code : employees) {
            q.reset();
            q.bind(1, Value{code});
            AccountHolder h;
            if (q.executeStep()) {
                h.name = q.getColumn(0).isNull() ? std::string() : q.getColumn(0).getString();
                h.iban = q.getColumn(1).isNull() ? std::string() : q.getColumn(1).getString();
                h.bic = q.getColumn(2).isNull() ? std::string() : q.getColumn(2).getString();
            }
            out.push_back(std::move(h));
        }
    } catch (const engine::Error& e) {
        throw UserError(fmt::format("Não foi possível ler as contas dos funcionários: {}", e.what()));
    }
    return out;
}

std::string RecordSalaryTransferMessage(Database& company, const std::string& processingIso, std::int64_t method,
                                        const std::string& createdAt,
                                        const std::function<std::string(std::int64_t)>& messageId) {
    const ResultSet rs =
        ScriptRunner::Run(company,
                          "INSERT INTO sepa (NUM, DATA, C_PAGA, CRIA) "
                          "SELECT COALESCE(MAX(NUM), 0) + 1, :D, :P, :T FROM sepa;\n"
                          "SELECT NUM FROM sepa WHERE rowid = last_insert_rowid();",
                          {{"D", Value(processingIso)}, {"P", Value(method)}, {"T", Value(createdAt)}});
    if (rs.rows.empty()) throw UserError("Não foi possível numerar o ficheiro de transferências.");
    const std::int64_t number = std::get<std::int64_t>(rs.rows.front().front());
    const std::string id = messageId(number);
    ScriptRunner::Run(company, "UPDATE sepa SET MSGID = :M WHERE NUM = :N;", {{"M", Value(id)}, {"N", Value(number)}});
    return id;
}

} // namespace tavernix::store

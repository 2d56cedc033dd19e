#include "store/schema/Templates.h"

#include <string>
#include <vector>

#include "store/engine/Engine.h"
#include <sodium.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/PaySettings.h"
#include "store/ScriptRunner.h"
#include "store/TaxScripts.h"
#include "store/schema/Schema.h"

namespace fs = std::filesystem;

namespace tavernix::store::schema {
namespace {

enum class Kind { Common, Company };

// Through the program's own script runner, so that the templates prove the texts run the
// way the upgrades and the income-tax loader run them.
void RunScript(Database& db, const fs::path& file) {
    ScriptRunner::RunFile(db, file, {}, true);
}

// Seed users carry no hash in the text source: their initial key is empty, and its
// Argon2id string (of the upper-case key, which for "" is "") is made here with a fresh salt.
void HashEmptyKeys(Database& db) {
    if (sodium_init() < 0) throw UserError("Não foi possível iniciar a biblioteca de cifra (libsodium).");
    std::vector<std::string> names;
    {
        store::engine::Statement q(db.sql(), "SELECT UserName FROM Utilizadores WHERE UserPass IS NULL");
        while (q.executeStep())
            names.push_back(q.getColumn(0).getString());
    }
    for (const std::string& name : names) {
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, "", 0, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            throw UserError("Memória insuficiente para cifrar a chave de acesso do utilizador " + name + ".");
        store::engine::Statement u(db.sql(), "UPDATE Utilizadores SET UserPass = ? WHERE UserName = ?");
        u.bind(1, std::string(hash));
        u.bind(2, name);
        u.exec();
    }
}

// Every seeded row must pass the checks the windows apply when saving it.
void CheckRows(Database& db, const std::vector<Table>& tables, const std::string& fileName) {
    for (const Table& table : tables) {
        store::engine::Statement q(db.sql(), "SELECT * FROM " + QuoteIdentifier(table.name));
        while (q.executeStep()) {
            RowValues row;
            for (int i = 0; i < q.getColumnCount(); ++i) {
                const store::engine::Column c = q.getColumn(i);
                if (c.isInteger())
                    row[c.getName()] = static_cast<std::int64_t>(c.getInt64());
                else if (c.isFloat())
                    row[c.getName()] = c.getDouble();
                else if (c.isText())
                    row[c.getName()] = c.getString();
                else
                    row[c.getName()] = std::monostate{};
            }
            for (const std::string& m : ValidateRow(table, row))
                throw UserError(fileName + ", tabela " + table.name + ": " + m);
        }
    }
}

void Build(const fs::path& target, Kind kind, const fs::path& source) {
    const fs::path temp = target.string() + ".tmp";
    fs::remove(temp);
    try {
        {
            Database db(temp, Database::Mode::CreateIfMissing);
            if (kind == Kind::Common) {
                CreateCommonSchema(db);
                RunScript(db, source / "Data" / "seed_comum.sql");
                RunScript(db, source / "SQL IRS" / "IRS_2023-V2.sql");
                RunScript(db, source / "SQL IRS" / "IRS_ACORES_2023-V2.sql");
                // A new installation withholds by today's tables without any choice made.
                const TaxScriptsReport taxes = UpdateTaxScripts(db, source / "SQL IRS");
                if (!taxes.failed.empty()) throw UserError("SQL IRS: " + taxes.failed.front());
                HashEmptyKeys(db);
                StoreDefaultPaySettings(db);
            } else {
                CreateCompanySchema(db);
                RunScript(db, source / "Data" / "seed_firma.sql");
            }
            WriteControlRow(db, kTemplateVersion, kTemplateBuild);
            CheckRows(db, kind == Kind::Common ? CommonTables() : CompanyTables(), target.filename().string());
            db.exec("VACUUM");
        }
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

} // namespace

void MakeTemplateDatabases(const fs::path& systemSourceDir, const fs::path& outDir) {
    fs::create_directories(outDir);
    // One memory database for all three files while they are made.
    auto memory = MemoryDatabase::keepAlive();
    Build(outDir / "Std_DbFirmas.abs", Kind::Common, systemSourceDir);
    Build(outDir / "Std_Firma999.abs", Kind::Company, systemSourceDir);
    Build(outDir / "Std_Firma000.abs", Kind::Company, systemSourceDir);
}

} // namespace tavernix::store::schema

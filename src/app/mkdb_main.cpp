// tavernix-mkdb: makes the template databases Std_DbFirmas.abs, Std_Firma999.abs and
// Std_Firma000.abs from the schema dictionary and the committed text sources, so that no
// binary database lives in the repository.
//
//   tavernix-mkdb --source <data/System> --out <System/Data>
//
// Each file is built under a temporary name and renamed into place only when complete:
// a failed build never leaves a half-made template behind.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SQLiteCpp/Statement.h>
#include <sodium.h>

#include "store/Database.h"
#include "store/schema/Schema.h"

namespace fs = std::filesystem;
using tavernix::store::Database;
namespace schema = tavernix::store::schema;

namespace {

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void RunScript(Database& db, const fs::path& file) {
    try {
        db.exec(ReadText(file));
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

// Seed users carry no hash in the text source: their initial key is empty, and its
// Argon2id string (of the upper-case key, which for "" is "") is made here with a fresh salt.
void HashEmptyKeys(Database& db) {
    std::vector<std::string> names;
    {
        SQLite::Statement q(db.sql(), "SELECT UserName FROM Utilizadores WHERE UserPass IS NULL");
        while (q.executeStep()) names.push_back(q.getColumn(0).getString());
    }
    for (const std::string& name : names) {
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, "", 0, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            throw std::runtime_error("out of memory while hashing the access key of " + name);
        SQLite::Statement u(db.sql(), "UPDATE Utilizadores SET UserPass = ? WHERE UserName = ?");
        u.bind(1, std::string(hash));
        u.bind(2, name);
        u.exec();
    }
}

enum class Kind { Common, Company };

void Build(const fs::path& target, Kind kind, const fs::path& source) {
    const fs::path temp = target.string() + ".tmp";
    fs::remove(temp);
    {
        Database db(temp, Database::Mode::CreateIfMissing);
        if (kind == Kind::Common) {
            schema::CreateCommonSchema(db);
            RunScript(db, source / "Data" / "seed_comum.sql");
            RunScript(db, source / "SQL IRS" / "IRS_2023-V2.sql");
            RunScript(db, source / "SQL IRS" / "IRS_ACORES_2023-V2.sql");
            HashEmptyKeys(db);
        } else {
            schema::CreateCompanySchema(db);
            RunScript(db, source / "Data" / "seed_firma.sql");
        }
        schema::WriteControlRow(db, schema::kTemplateVersion, schema::kTemplateBuild);
        // Every seeded row must pass the checks the windows apply when saving it.
        for (const auto& table : kind == Kind::Common ? schema::CommonTables() : schema::CompanyTables()) {
            SQLite::Statement q(db.sql(), "SELECT * FROM " + schema::QuoteIdentifier(table.name));
            while (q.executeStep()) {
                schema::RowValues row;
                for (int i = 0; i < q.getColumnCount(); ++i) {
                    const SQLite::Column c = q.getColumn(i);
                    if (c.isInteger())
                        row[c.getName()] = static_cast<std::int64_t>(c.getInt64());
                    else if (c.isFloat())
                        row[c.getName()] = c.getDouble();
                    else if (c.isText())
                        row[c.getName()] = c.getString();
                    else
                        row[c.getName()] = std::monostate{};
                }
                for (const std::string& m : schema::ValidateRow(table, row))
                    throw std::runtime_error(target.filename().string() + ", " + table.name + ": " + m);
            }
        }
        db.exec("VACUUM");
    }
    fs::rename(temp, target);
}

} // namespace

int main(int argc, char** argv) {
    fs::path source, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--source")
            source = argv[i + 1];
        else if (opt == "--out")
            out = argv[i + 1];
    }
    if (source.empty() || out.empty()) {
        std::fprintf(stderr, "usage: tavernix-mkdb --source <data/System> --out <System/Data>\n");
        return 2;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "tavernix-mkdb: libsodium could not be initialised\n");
        return 1;
    }
    try {
        fs::create_directories(out);
        // Keep the memory database alive so every file attaches the same one.
        auto memory = tavernix::store::MemoryDatabase::keepAlive();
        Build(out / "Std_DbFirmas.abs", Kind::Common, source);
        Build(out / "Std_Firma999.abs", Kind::Company, source);
        Build(out / "Std_Firma000.abs", Kind::Company, source);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavernix-mkdb: %s\n", e.what());
        for (const char* name : {"Std_DbFirmas.abs.tmp", "Std_Firma999.abs.tmp", "Std_Firma000.abs.tmp"})
            fs::remove(out / name);
        return 1;
    }
    return 0;
}

#include "utilities/TaxTableUpdate.h"

#include <fstream>
#include <iterator>
#include <random>

#include "base/UserError.h"

namespace tavernix::utilities {

namespace fs = std::filesystem;

payroll::TaxTableImportResult ImportSignedTaxTable(store::Database& common, const fs::path& file,
                                                   const fs::path& signature, const payroll::TaxTableImport& what,
                                                   const PublicKey& key) {
    const std::string title = "Tabelas de retenção na fonte";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UserError("Não foi possível abrir o ficheiro \"" + file.string() + "\".", title);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw UserError("Não foi possível ler o ficheiro \"" + file.string() + "\".", title);
    if (text.size() > 1024 * 1024)
        throw UserError("O ficheiro \"" + file.string() + "\" é demasiado grande para uma tabela de retenção.", title);
    // The bytes checked are the bytes loaded: a private copy of what was read is verified,
    // so a file changed on disk between the check and the load cannot slip through.
    std::error_code ec;
    const fs::path copy = fs::temp_directory_path(ec) / ("tavernix-tabela-" + std::to_string(std::random_device{}()));
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code e;
            fs::remove(p, e);
        }
    } remove{copy};
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out) throw UserError("Não foi possível verificar o ficheiro \"" + file.string() + "\".", title);
    }
    if (!VerifyDetachedSignature(copy, signature, key))
        throw UserError("A assinatura de \"" + file.filename().string() +
                            "\" não confere com a chave do editor do programa: as tabelas não foram carregadas.",
                        title);
    return payroll::ImportTaxTableText(common, text, file.filename().string(), what);
}

} // namespace tavernix::utilities

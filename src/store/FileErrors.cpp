#include "store/FileErrors.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "base/UserError.h"
#include "store/Database.h"

namespace tavernix::store {

namespace fs = std::filesystem;

FileProblem ClassifyFileError(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileProblem::InUse;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return FileProblem::ReadOnly;
    case SQLITE_FULL:
        return FileProblem::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return FileProblem::Damaged;
    case SQLITE_IOERR:
        // A page whose checksum does not match what was written.
        if (code == SQLITE_IOERR_DATA) return FileProblem::Damaged;
        // A failed write on a full disk arrives as an I/O error on some systems.
        if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE)
            return FileProblem::DiskFull;
        return FileProblem::Other;
    default:
        return FileProblem::Other;
    }
}

std::string FileProblemMessage(FileProblem kind, const fs::path& file, const std::string& detail) {
    const std::string name = file.filename().string();
    const std::string where = "\r\n\r\nFicheiro: " + file.string();
    switch (kind) {
    case FileProblem::InUse:
        return "O ficheiro " + name +
               " está em uso por outro posto (ou outra janela do programa) e não pode ser alterado agora."
               "\r\nNada foi gravado. Espere que o outro posto termine e tente novamente." +
               where;
    case FileProblem::ReadOnly:
        return "O ficheiro " + name +
               " só pode ser lido: não há permissão de escrita no ficheiro ou na sua pasta."
               "\r\nNada foi gravado. Peça ao administrador do computador permissão de escrita e tente novamente." +
               where;
    case FileProblem::DiskFull:
        return "Não há espaço livre no disco para gravar o ficheiro " + name +
               ".\r\nNada foi gravado. Liberte espaço no disco e tente novamente." + where;
    case FileProblem::Damaged:
        return "O ficheiro " + name + " está danificado." +
               "\r\nRepare-o em Utilitários > Manutenção de Ficheiros, ou reponha a última cópia de segurança." + where;
    case FileProblem::Empty:
        return "O ficheiro " + name + " está vazio: não tem os dados da firma." +
               "\r\nReponha a última cópia de segurança; o ficheiro não foi alterado." + where;
    case FileProblem::NotCompanyFile:
        return "O ficheiro " + name + " não é um ficheiro de dados do programa (faltam-lhe tabelas)." +
               "\r\nReponha a última cópia de segurança; o ficheiro não foi alterado." + where;
    case FileProblem::None:
    case FileProblem::Other:
        break;
    }
    return "Erro ao usar o ficheiro " + name + (detail.empty() ? std::string(".") : ": " + detail + ".") + where;
}

std::string IntegrityReport(Database& db, bool quick) {
    try {
        SQLite::Statement q(db.sql(), quick ? "PRAGMA main.quick_check(10)" : "PRAGMA main.integrity_check(10)");
        std::string out;
        while (q.executeStep())
            out += (out.empty() ? "" : "\r\n") + q.getColumn(0).getString();
        return out.empty() ? std::string("sem resposta") : out;
    } catch (const SQLite::Exception& e) {
        const FileProblem k = ClassifyFileError(e.getExtendedErrorCode());
        if (k == FileProblem::InUse || k == FileProblem::DiskFull || k == FileProblem::ReadOnly)
            throw UserError(FileProblemMessage(k, db.file(), e.what()));
        return e.what();
    }
}

void RequireSound(Database& db, bool quick) {
    if (IntegrityReport(db, quick) != "ok") throw UserError(FileProblemMessage(FileProblem::Damaged, db.file()));
}

[[noreturn]] void ThrowFileError(const fs::path& file, int code, const std::string& detail) {
    throw UserError(FileProblemMessage(ClassifyFileError(code), file, detail));
}

[[noreturn]] void ThrowFileError(Database& db, const SQLite::Exception& e) {
    const int code = e.getExtendedErrorCode();
    FileProblem kind = ClassifyFileError(code);
    if (kind == FileProblem::Other && (code & 0xFF) == SQLITE_ERROR)
        kind = IntegrityReport(db, true) == "ok" ? FileProblem::NotCompanyFile : FileProblem::Damaged;
    // A missing column or table on a sound file is a fault of ours, not of the file.
    if (kind == FileProblem::NotCompanyFile && std::string(e.what()).find("no such table") == std::string::npos)
        kind = FileProblem::Other;
    throw UserError(FileProblemMessage(kind, db.file(), e.what()));
}

void GuardFile(Database& db, const std::function<void()>& work) {
    try {
        work();
    } catch (const SQLite::Exception& e) {
        ThrowFileError(db, e);
    }
}

std::optional<EngineErrorReport> DescribeEngineError(const std::exception& e) {
    const auto* engine = dynamic_cast<const SQLite::Exception*>(&e);
    if (!engine) return std::nullopt;
    const FileProblem kind = ClassifyFileError(engine->getExtendedErrorCode());
    return EngineErrorReport{FileProblemMessage(kind, Database::LastOpenedFile(), engine->what()),
                             kind != FileProblem::Other};
}

} // namespace tavernix::store

#include "store/MaintenanceJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/UserError.h"

namespace tavernix::store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournal = "Operacao.pendente";
constexpr const char* kJournalNew = "Operacao.pendente.novo";
// The journal of the restore of earlier builds, which only knew how to roll back.
constexpr const char* kEarlierRestoreJournal = "Reposicao.pendente";
constexpr const char* kPreparing = "preparacao";
constexpr const char* kReplacing = "substituicao";

std::function<void(const std::string&)> failureHook;
thread_local bool killed = false;

// Locks held by an open file description, not by the process: a second opening of the
// journal in the same process (a test, the desktop finishing an operation) is refused like
// another process's, and closing it drops nothing of the owner's lock.
bool tryLock(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool plainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\\') == std::string::npos && n.find('|') == std::string::npos && n.find('\n') == std::string::npos;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// What identifies a target's contents as they were when the replacement began: size, the
// database's change counter and the time of its last write. "-" when there was no file.
std::string stampOf(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return "-";
    unsigned char header[28] = {};
    if (std::ifstream in(file, std::ios::binary); in) in.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned counter = (unsigned(header[24]) << 24) | (unsigned(header[25]) << 16) | (unsigned(header[26]) << 8) |
                             unsigned(header[27]);
    return std::to_string(st.st_size) + ":" + std::to_string(counter) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// A hard link keeps the replaced file under a second name without a moment in which its own
// name is missing; a folder that cannot hold links (a memory stick) gets a synced copy.
void keep(const fs::path& target, const fs::path& kept) {
    std::error_code ec;
    fs::remove(kept, ec);
    if (::link(target.c_str(), kept.c_str()) == 0) return;
    fs::copy_file(target, kept, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw UserError("Não foi possível guardar o ficheiro " + target.string() + " antes de o substituir.\r\n\r\n" +
                        ec.message());
    const int fd = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct JournalText {
    std::string operation, phase;
    std::vector<FileReplacement> files;
    std::vector<std::string> stamps;
    std::vector<std::string> temporaries;
};

JournalText parse(const std::string& text) {
    JournalText j;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "operacao") j.operation = value;
        if (key == "fase") j.phase = value;
        if (key == "temporario" && plainName(value)) j.temporaries.push_back(value);
        if (key == "ficheiro") {
            std::vector<std::string> parts;
            std::string part;
            std::istringstream fields(value);
            while (std::getline(fields, part, '|'))
                parts.push_back(part);
            if (parts.size() < 5 || !plainName(parts[0]) || !plainName(parts[1]) ||
                (!parts[2].empty() && !plainName(parts[2])))
                continue;
            j.files.push_back({parts[0], parts[1], parts[2], parts[3] == "1"});
            j.stamps.push_back(parts[4]);
        }
    }
    return j;
}

std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    return text;
}

// Finishes a replacement whose process died: every staged file still there goes in place
// unless its target changed since (work committed afterwards, which stays).
void finishReplacement(const fs::path& folder, const JournalText& j, Notices& out) {
    std::string done, skipped;
    for (std::size_t i = 0; i < j.files.size(); ++i) {
        const auto& f = j.files[i];
        const fs::path target = folder / f.target, staged = folder / f.staged;
        const fs::path kept = f.kept.empty() ? fs::path() : folder / f.kept;
        std::error_code ec;
        if (present(staged)) {
            if (stampOf(target) == j.stamps[i]) {
                if (!kept.empty() && !present(kept) && present(target)) keep(target, kept);
                fs::rename(staged, target, ec);
                if (ec)
                    throw UserError("Não foi possível terminar a " + j.operation + " interrompida: o ficheiro " +
                                    target.string() + " não foi substituído.\r\n\r\n" + ec.message());
                done += "\r\n   " + f.target;
            } else {
                const fs::path aside = folder / DatedName(f.target, "nao-aplicado");
                fs::rename(staged, aside, ec);
                skipped += "\r\n   " + f.target + " (a cópia nova ficou em " + aside.filename().string() + ")";
            }
        } else if (!present(target) && !kept.empty() && present(kept)) {
            fs::rename(kept, target, ec);
            done += "\r\n   " + f.target + " (o ficheiro anterior foi posto de volta)";
        }
        if (!kept.empty() && !f.keepAfter && present(target)) fs::remove(kept, ec);
    }
    syncFolder(folder);
    std::string text = "A " + j.operation + " dos ficheiros de dados foi interrompida e foi terminada agora.";
    if (!done.empty()) text += "\r\n\r\nFicheiros postos no lugar:" + done;
    if (!skipped.empty())
        text += "\r\n\r\nFicheiros que já tinham sido alterados depois e ficaram como estavam:" + skipped;
    out.push_back({text, " Informação", skipped.empty() ? DialogKind::Information : DialogKind::Warning});
}

// The restore of earlier builds renamed each file to "<name>.anterior" and its extracted copy
// ("<name>.repor") into place. Rolled back only when no restored file was written after the
// journal: a later write means the restore had finished and work was done on it since.
void finishEarlierRestore(const fs::path& folder, Notices& out) {
    const fs::path journal = folder / kEarlierRestoreJournal;
    std::error_code ec;
    const auto journalTime = fs::last_write_time(journal, ec);
    std::vector<std::pair<std::string, bool>> files;
    {
        std::ifstream in(journal, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            if (line.size() > 2 && plainName(line.substr(2))) files.emplace_back(line.substr(2), line[0] == 'S');
    }
    bool usedSince = false;
    for (const auto& [name, existed] : files) {
        const auto t = fs::last_write_time(folder / name, ec);
        if (!ec && t > journalTime) usedSince = true;
    }
    for (const auto& [name, existed] : files) {
        const fs::path file = folder / name, kept = folder / (name + ".anterior");
        if (usedSince) {
            if (present(file)) fs::remove(kept, ec);
        } else if (existed) {
            if (present(kept)) fs::rename(kept, file, ec);
        } else {
            fs::remove(file, ec);
        }
    }
    fs::remove(journal, ec);
    syncFolder(folder);
    out.push_back({usedSince ? "Uma reposição de cópia de segurança interrompida tinha terminado; os ficheiros "
                               "anteriores à reposição foram removidos."
                             : "Uma reposição de cópia de segurança interrompida foi desfeita: os ficheiros de dados "
                               "estão como antes dela.",
                   " Informação", DialogKind::Information});
}

// Temporary files of the program's file operations; none is needed once no journal says so.
bool leftover(const std::string& n) {
    return n.ends_with(".abs.tmp") || n.find(".abs.tmp-") != std::string::npos || n.ends_with(".repor") ||
           n.find(".repor-") != std::string::npos || n.ends_with(".anterior") || n.starts_with(kJournalNew);
}

int removeLeftovers(const fs::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (!leftover(n)) continue;
        std::error_code rm;
        if (it->is_directory(rm)) continue;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

} // namespace

std::string DatedName(const std::string& file, const std::string& what) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H%M%S", &tm);
    const fs::path name(file);
    return name.stem().string() + "." + what + "-" + buf + name.extension().string();
}

std::string FileOperationName(FileOperation op) {
    switch (op) {
    case FileOperation::Restore:
        return "reposição";
    case FileOperation::Repair:
        return "reparação";
    case FileOperation::Compaction:
        return "compressão";
    case FileOperation::Conversion:
        return "conversão";
    }
    return "operação";
}

void SetFileOperationFailureHook(std::function<void(const std::string&)> hook) {
    failureHook = std::move(hook);
    killed = false;
}

void FileOperationPoint(const std::string& point) {
    if (!failureHook) return;
    try {
        failureHook(point);
    } catch (...) {
        killed = true;
        throw;
    }
}

bool FileOperationKilled() {
    return killed;
}

OperationJournal::OperationJournal(const fs::path& folder, FileOperation op) : folder_(folder), op_(op) {
    // An earlier operation found dead is finished first, and leftovers go; one that runs
    // keeps this one out.
    recovered_ = FinishInterruptedOperations(folder_, 0);
    if (!write(kPreparing))
        throw UserError("Outra operação sobre os ficheiros de dados de " + folder_.string() +
                        " está em curso noutro posto ou programa.\r\nAguarde que termine e tente novamente.");
}

bool OperationJournal::write(const std::string& phase) {
    std::string text = "operacao=" + FileOperationName(op_) + "\nfase=" + phase + "\n";
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const auto& f = files_[i];
        text += "ficheiro=" + f.target + "|" + f.staged + "|" + f.kept + "|" + (f.keepAfter ? "1" : "0") + "|" +
                targetStamps_[i] + "\n";
    }
    for (const auto& t : temporaries_)
        text += "temporario=" + t + "\n";
    if (phase == kReplacing) {
        int n = 0;
        for (const auto& f : files_) {
            if (!f.kept.empty()) text += "passo=" + std::to_string(++n) + " ligar " + f.target + " a " + f.kept + "\n";
            text += "passo=" + std::to_string(++n) + " mudar " + f.staged + " para " + f.target + "\n";
        }
        text += "passo=" + std::to_string(++n) + " apagar este diário\n";
    }
    const fs::path fresh = folder_ / (std::string(kJournalNew) + "-" + std::to_string(::getpid())),
                   journal = folder_ / kJournal;
    std::error_code ec;
    fs::remove(fresh, ec);
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw UserError("Não foi possível gravar o diário da " + FileOperationName(op_) + " em " + folder_.string() +
                        ".\r\n\r\n" + std::strerror(errno));
    // Locked before it takes the journal's name, so nobody ever sees it unlocked.
    const bool locked = tryLock(fd);
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    int placed = -1, why = errno;
    if (locked && written) {
        if (lockFd_ >= 0) {
            placed = ::rename(fresh.c_str(), journal.c_str());
        } else {
            // The first writing never takes the name of another operation's journal.
            placed = ::link(fresh.c_str(), journal.c_str());
            if (placed != 0 && errno != EEXIST && !present(journal)) placed = ::rename(fresh.c_str(), journal.c_str());
        }
        why = errno;
    }
    if (placed != 0) {
        ::close(fd);
        fs::remove(fresh, ec);
        if (locked && written && why == EEXIST) return false;
        throw UserError("Não foi possível gravar o diário da " + FileOperationName(op_) + " em " + folder_.string() +
                        ".\r\n\r\n" + std::strerror(why));
    }
    fs::remove(fresh, ec);
    syncFolder(folder_);
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = fd;
    return true;
}

void OperationJournal::addTemporary(const std::string& name) {
    temporaries_.push_back(name);
}

void OperationJournal::removeTemporaries() {
    std::error_code ec;
    for (const auto& t : temporaries_)
        fs::remove(folder_ / t, ec);
    for (const auto& f : files_)
        if (present(folder_ / f.staged)) fs::remove(folder_ / f.staged, ec);
}

void OperationJournal::replace(const std::vector<FileReplacement>& files) {
    files_ = files;
    targetStamps_.clear();
    for (const auto& f : files_)
        targetStamps_.push_back(stampOf(folder_ / f.target));
    write(kReplacing);
    replacing_ = true;
    FileOperationPoint("diario");
    for (const auto& f : files_) {
        const fs::path target = folder_ / f.target;
        if (!f.kept.empty() && present(target)) {
            keep(target, folder_ / f.kept);
            FileOperationPoint("ligado:" + f.target);
        }
        std::error_code ec;
        fs::rename(folder_ / f.staged, target, ec);
        if (ec)
            throw UserError("Não foi possível substituir o ficheiro " + target.string() + ".\r\n\r\n" + ec.message());
        FileOperationPoint("trocado:" + f.target);
    }
    syncFolder(folder_);
}

void OperationJournal::rollBack() {
    std::error_code ec;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const auto& f = files_[i];
        const fs::path target = folder_ / f.target, staged = folder_ / f.staged;
        const fs::path kept = f.kept.empty() ? fs::path() : folder_ / f.kept;
        if (present(staged)) {
            // Not replaced yet: its kept link (if made) goes, the target stays.
            fs::remove(staged, ec);
            if (!kept.empty()) fs::remove(kept, ec);
        } else if (!kept.empty() && present(kept)) {
            fs::rename(kept, target, ec);
        } else if (targetStamps_[i] == "-") {
            // A file the operation added (nothing stood under its name before) goes again.
            fs::remove(target, ec);
        }
    }
    syncFolder(folder_);
    replacing_ = false;
    files_.clear();
}

void OperationJournal::finish() {
    std::error_code ec;
    for (const auto& f : files_)
        if (!f.kept.empty() && !f.keepAfter) fs::remove(folder_ / f.kept, ec);
    FileOperationPoint("terminado");
    fs::remove(folder_ / kJournal, ec);
    syncFolder(folder_);
    done_ = true;
}

OperationJournal::~OperationJournal() {
    if (!done_ && !killed) {
        try {
            if (replacing_) rollBack();
            removeTemporaries();
            std::error_code ec;
            fs::remove(folder_ / kJournal, ec);
            syncFolder(folder_);
        } catch (...) {
            // The journal stays and the next start finishes the work.
        }
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

Notices FinishInterruptedOperations(const fs::path& folder, int waitMs) {
    Notices out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    const fs::path journal = folder / kJournal;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int fd = ::open(journal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) break;
        if (!tryLock(fd)) {
            const JournalText j = parse(readAll(fd));
            ::close(fd);
            // Preparing: the files are untouched and its temporary files are its own.
            if (j.phase != kReplacing) return out;
            if (std::chrono::steady_clock::now() > deadline)
                throw UserError("Os ficheiros de dados de " + folder.string() + " estão a ser substituídos por " +
                                "outro posto ou programa (" + j.operation +
                                ").\r\nAguarde que a operação termine e tente novamente.");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The journal may have been replaced or removed between the opening and the lock.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0 || ::lstat(journal.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const JournalText j = parse(readAll(fd));
        if (j.phase == kReplacing) {
            finishReplacement(folder, j, out);
        } else {
            for (const auto& t : j.temporaries)
                fs::remove(folder / t, ec);
            out.push_back({"Uma " + (j.operation.empty() ? std::string("operação") : j.operation) +
                               " dos ficheiros de dados foi interrompida antes de alterar qualquer ficheiro; os seus "
                               "ficheiros temporários foram removidos.",
                           " Informação", DialogKind::Information});
        }
        fs::remove(journal, ec);
        syncFolder(folder);
        ::close(fd);
        break;
    }
    if (present(folder / kEarlierRestoreJournal)) finishEarlierRestore(folder, out);
    if (const int n = removeLeftovers(folder); n > 0)
        out.push_back({"Foram removidos " + std::to_string(n) + " ficheiro(s) temporário(s) de operações " +
                           "interrompidas da pasta " + folder.string() + ".",
                       " Informação", DialogKind::Information});
    return out;
}

} // namespace tavernix::store

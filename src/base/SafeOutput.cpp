#include "base/SafeOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "base/UserError.h"

namespace tavernix {
namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

std::string randomTag() {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    static const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += digits[gen() % 36];
    return s;
}

[[noreturn]] void writeFailed(const fs::path& destination, int err) {
    if (err == ENOSPC || err == EDQUOT)
        throw UserError("Não há espaço livre no disco para gravar o ficheiro " + quoted(destination) +
                        ".\r\nNada foi gravado. Liberte espaço no disco e tente novamente.");
    if (err == EACCES || err == EPERM || err == EROFS)
        throw UserError("Não foi possível gravar o ficheiro " + quoted(destination) +
                        ": a pasta só permite leitura.\r\nEscolha outra pasta ou peça permissão de escrita.");
    throw UserError("Não foi possível gravar o ficheiro " + quoted(destination) + ": " + std::strerror(err) + ".");
}

} // namespace

void CheckOutputDestination(const fs::path& destination) {
    struct stat st {};
    if (::lstat(destination.c_str(), &st) != 0) return; // nothing there yet
    if (S_ISLNK(st.st_mode))
        throw UserError("O destino " + quoted(destination) +
                        " é uma ligação para outro ficheiro; por segurança não é substituído.\r\nEscolha outro nome.");
    if (!S_ISREG(st.st_mode))
        throw UserError("O destino " + quoted(destination) +
                        " não é um ficheiro comum (é uma pasta ou um dispositivo)."
                        "\r\nEscolha outro nome.");
}

SafeOutputFile::SafeOutputFile(fs::path destination) : destination_(std::move(destination)) {
    if (destination_.filename().empty()) throw UserError("O nome do ficheiro está vazio.");
    CheckOutputDestination(destination_);
    const fs::path folder = destination_.has_parent_path() ? destination_.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw UserError("A pasta de destino " + quoted(folder) + " não existe.");
    for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
        temp_ = folder / ("." + destination_.filename().string() + "." + randomTag() + std::string(kOutputTempSuffix));
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) writeFailed(destination_, errno);
    }
    if (fd_ < 0) throw UserError("Não foi possível criar um ficheiro temporário em " + quoted(folder) + ".");
}

SafeOutputFile::~SafeOutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void SafeOutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailed(destination_, errno);
        }
        bytes.remove_prefix(std::size_t(n));
    }
}

void SafeOutputFile::commit() {
    if (::fsync(fd_) != 0 && errno != EINVAL) writeFailed(destination_, errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) writeFailed(destination_, errno);
    // A library that wrote by name (the zip writer) may have put a new file at the temporary
    // name; that one has to reach the disk too, and it must still be a plain file of ours.
    const int again = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (again < 0) writeFailed(destination_, errno);
    struct stat st {};
    const bool plain = ::fstat(again, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    const int synced = plain ? ::fsync(again) : 0;
    const int syncError = errno;
    ::close(again);
    if (!plain)
        throw UserError("O ficheiro temporário de " + quoted(destination_) + " foi substituído; nada foi gravado.");
    if (synced != 0 && syncError != EINVAL) writeFailed(destination_, syncError);
    // Checked again right before the rename: the destination may have changed meanwhile.
    CheckOutputDestination(destination_);
    if (::rename(temp_.c_str(), destination_.c_str()) != 0) writeFailed(destination_, errno);
    committed_ = true;
}

void WriteFileSafely(const fs::path& destination, std::string_view bytes) {
    SafeOutputFile out(destination);
    out.write(bytes);
    out.commit();
}

void CopyFileSafely(const fs::path& from, const fs::path& destination) {
    std::ifstream in(from, std::ios::binary);
    if (!in) throw UserError("Não foi possível ler o ficheiro " + quoted(from) + ".");
    SafeOutputFile out(destination);
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        out.write(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
    if (in.bad()) throw UserError("Não foi possível ler o ficheiro " + quoted(from) + ".");
    out.commit();
}

int RemoveOutputLeftovers(const fs::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The zip writer's own temporary file is named after ours with a tag added.
        const bool ours = name.ends_with(kOutputTempSuffix) ||
                          name.find(std::string(kOutputTempSuffix) + ".") != std::string::npos ||
                          name.ends_with(".ini.tmp") || name.ends_with(".INI.tmp");
        if (!ours || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

} // namespace tavernix

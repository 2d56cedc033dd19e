#pragma once
// The demonstration installation (company 001 with its processed month) in a folder of its
// own, with helpers that take the whole content of the data folder apart from the archives,
// so a test can tell whether anything at all changed.

#include <sqlite3.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "payroll/Demo.h"
#include "store/DataModule.h"
#include "support/TestSupport.h"

namespace tavernix::test {

class BackupInstallation {
public:
    BackupInstallation() {
        auto maker = std::make_unique<ProgramIdentity>(dir_.path());
        payroll::RunDemo(*maker, Date::today());
        maker.reset();
        id_ = std::make_unique<ProgramIdentity>(dir_.path());
        openData();
    }
    ~BackupInstallation() {
        dm_.reset();
        id_.reset();
    }
    void openData() {
        dm_ = std::make_unique<store::DataModule>(*id_);
        dm_->Start("001");
    }
    void closeData() { dm_.reset(); }

    const std::filesystem::path& home() const { return dir_.path(); }
    std::filesystem::path userData() const { return dir_.path() / "UserZurel"; }
    ProgramIdentity& id() { return *id_; }
    store::DataModule& dm() { return *dm_; }

    // Every file of the data folder with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(userData()))
            out[e.path().filename().string()] = ReadFile(e.path());
        return out;
    }

private:
    TempDir dir_;
    std::unique_ptr<ProgramIdentity> id_;
    std::unique_ptr<store::DataModule> dm_;
};

// The message of the UserError `f` throws, "(no error)" when it throws none.
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}

// Every row of every table of a database file, as text, table by table.
inline std::map<std::string, std::vector<std::string>> TableContents(const std::filesystem::path& file) {
    std::map<std::string, std::vector<std::string>> out;
    sqlite3* h = nullptr;
    sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const auto& t : tables) {
        auto& rows = out[t];
        sqlite3_prepare_v2(h, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* v = sqlite3_column_text(st, c);
                row += (v ? reinterpret_cast<const char*>(v) : "<null>") + std::string("|");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

// An archive with the entries given (name -> bytes); `link` names an entry stored as a
// symbolic link.
inline void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& link = {}) {
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries) {
        auto* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(za, copy, bytes.size(), 1);
        const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE);
        if (name == link) zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
    zip_close(za);
}

// The bytes of a release archive naming its build in its comment ("" names none).
inline std::string ReleaseArchive(const std::string& build,
                                  const std::vector<std::pair<std::string, std::string>>& entries = {
                                      {"tavernix-cli", "new"}}) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "r.zip";
    WriteZip(file, entries);
    if (!build.empty()) {
        int err = 0;
        zip_t* za = zip_open(file.c_str(), 0, &err);
        const std::string comment = "Build=" + build;
        zip_set_archive_comment(za, comment.c_str(), zip_uint16_t(comment.size()));
        zip_close(za);
    }
    return ReadFile(file);
}

} // namespace tavernix::test

#pragma once
// A small installation for the master-data tests: a program folder with its own System
// folder holding a new-company template, a common database with a few reference rows and
// items, and company 001 with its database.

#include <filesystem>
#include <memory>

#include "shell/Identity.h"
#include "store/Database.h"
#include "support/TestSupport.h"

namespace tavernix::test {

void CreateCommonTables(store::Database& db);
void CreateCompanyTables(store::Database& db);

class Installation {
public:
    Installation();
    ~Installation();
    const std::filesystem::path& home() const { return dir_.path(); }
    TID& id() { return *id_; }
    store::Database& common() { return *common_; }
    // Opens (or returns) the database of company 001.
    store::Database& company();
    void closeCompany() { company_.reset(); }

private:
    TempDir dir_;
    std::unique_ptr<TID> id_;
    std::unique_ptr<store::Database> common_;
    std::unique_ptr<store::Database> company_;
};

} // namespace tavernix::test

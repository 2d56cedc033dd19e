#pragma once
// A small installation for the master-data tests: a program folder of its own using the
// build's System folder (the real templates), its common database, and company 001 with
// its database.

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/Identity.h"
#include "masterdata/Companies.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "support/TestSupport.h"

namespace tavernix::test {

class Installation {
public:
    Installation();
    ~Installation();
    const std::filesystem::path& home() const { return dir_.path(); }
    ProgramIdentity& id() { return *id_; }
    store::Database& common() { return *common_; }
    // Opens (or returns) the database of company 001.
    store::Database& company();
    void closeCompany() { company_.reset(); }

private:
    TempDir dir_;
    std::unique_ptr<ProgramIdentity> id_;
    std::unique_ptr<store::Database> common_;
    std::unique_ptr<store::Database> company_;
};

inline Installation::Installation() {
    id_ = std::make_unique<ProgramIdentity>(dir_.path());
    if (!store::EnsureDefaultDatabaseFiles(id_->ProgramFolder, id_->SystemFolder))
        throw std::runtime_error("templates missing in " + id_->SystemFolder.string());
    common_ = std::make_unique<store::Database>(id_->UserDataPath() / "DbFirmas.abs");
    store::Row firm;
    firm.set("CODI", std::string("001"));
    firm.set("NOME", std::string("Padaria Central, Lda."));
    masterdata::CreateCompany(*id_, *common_, firm);
}

inline Installation::~Installation() {
    company_.reset();
    common_.reset();
    id_.reset();
}

inline store::Database& Installation::company() {
    if (!company_) company_ = std::make_unique<store::Database>(masterdata::CompanyDatabaseFile(*id_, "001"));
    return *company_;
}

} // namespace tavernix::test

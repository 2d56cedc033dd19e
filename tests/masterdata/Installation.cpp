#include "Installation.h"

#include "masterdata/Companies.h"
#include "store/DataModule.h"

namespace tavernix::test {

Installation::Installation() {
    id_ = std::make_unique<TID>(dir_.path());
    if (!store::EnsureDefaultDatabaseFiles(id_->ProgramFolder, id_->SystemFolder))
        throw std::runtime_error("templates missing in " + id_->SystemFolder.string());
    common_ = std::make_unique<store::Database>(id_->UserDataPath() / "DbFirmas.abs");
    masterdata::Record firm;
    firm.set("CODI", std::string("001"));
    firm.set("NOME", std::string("Padaria Central, Lda."));
    masterdata::CreateCompany(*id_, *common_, firm);
}

Installation::~Installation() {
    company_.reset();
    common_.reset();
    id_.reset();
}

store::Database& Installation::company() {
    if (!company_) company_ = std::make_unique<store::Database>(masterdata::CompanyDatabaseFile(*id_, "001"));
    return *company_;
}

} // namespace tavernix::test

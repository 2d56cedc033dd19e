#pragma once
// The main window's data over the data module: the lists of its pages through the table
// cursors, the users, opening a company.

#include "shell/ShellData.h"

namespace tavernix::store {
class DataModule;
}

namespace tavernix::shell {

class StoreShellData : public ShellData {
public:
    explicit StoreShellData(store::DataModule& dm) : dm_(dm) {}

    ListData list(Page page, const ListQuery& query) override;
    bool deleteRow(Page page, const std::string& key) override;
    bool openCompany(const std::string& code) override;
    std::string currentCompanyCode() override;
    CompanyCaptions captions() override;
    SignInCheckResult signInCheck(const std::string& userName, const std::string& key) override;
    std::vector<UserRecord> users() override;
    bool userNameExists(const std::string& name, const std::string& exceptId) override;
    bool insertUser(const std::string& name, const std::string& key, bool supervisor) override;
    bool updateUser(const std::string& id, const std::string& name, const std::string& key, bool supervisor) override;
    bool deleteUser(const std::string& id) override;

private:
    store::DataModule& dm_;
};

} // namespace tavernix::shell

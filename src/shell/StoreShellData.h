#pragma once
// The main window's data over the data module: the lists of its pages through the table
// cursors, the users, opening a company.

#include <utility>

#include "shell/ShellData.h"
#include "store/SaveErrors.h"

namespace tavernix::store {
class DataModule;
struct MissingCompanyFile;
} // namespace tavernix::store

namespace tavernix::shell {

class StoreShellData : public ShellData {
public:
    // saveErrorAnswer is told of each failed save of a row (the desktop asks whether to try
    // again: store::ui::AskAfterSaveError).
    explicit StoreShellData(store::DataModule& dm, store::SaveErrorAnswer saveErrorAnswer = {})
        : dm_(dm), saveErrorAnswer_(std::move(saveErrorAnswer)) {}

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
    store::SaveErrorAnswer saveErrorAnswer_;
};

// After the data module found the file of the company it was to open missing, asks whether
// to create it ("Deseja criar o ficheiro automaticamente ?") and, on Yes, creates and opens
// it. False when no company was opened. The data module's notices are shown either way.
bool CreateMissingCompanyFileAsking(store::DataModule& dm, const store::MissingCompanyFile& missing);

} // namespace tavernix::shell

#pragma once
// A small in-memory set of companies, employees and users behind ShellData, so the shell's
// logic and windows are exercised without the database layer.

#include <algorithm>
#include <map>

#include "base/Helpers.h"
#include "shell/ShellData.h"

namespace tavernix::test {

struct FakeUser {
    std::string name;
    std::string key; // upper case
    bool supervisor = false;
    bool locked = false;
};

class FakeShellData : public shell::ShellData {
public:
    FakeShellData() {
        users_ = {{"SUPERVISOR", "MESTRE", true, true}, {"NORMAL", "", false, true}};
        companies_ = {{"001", "Padaria Central, Lda", true},
                      {"002", "Oficina & Filhos", false},
                      {"999", "Firma de demonstração", true}};
    }

    struct Company {
        std::string code, name;
        bool active;
    };
    std::vector<Company> companies_;
    std::vector<FakeUser> users_;
    std::string current_ = "999";
    std::vector<std::string> opened;
    std::vector<shell::Page> listed;
    bool failOpen = false;

    shell::ListData list(shell::Page page, const shell::ListQuery& q) override {
        using shell::Page;
        listed.push_back(page);
        shell::ListData d;
        if (page == Page::Companies) {
            d.columns = {{"CODI", "Código", true, true}, {"NOME", "Nome da Firma", true, false}};
            auto rows = companies_;
            if (q.orderBy == "NOME")
                std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.name < b.name; });
            for (auto& c : rows) {
                if (q.onlyActiveCompanies && !c.active) continue;
                d.rows.push_back({c.code, {c.code, c.name}, c.name, !c.active, false, false});
            }
        } else if (page == Page::Users) {
            d.columns = {{"UserName", "Utilizador", false, false}, {"IsSupervisor", "Supervisor", false, false}};
            for (auto& u : users())
                d.rows.push_back({u.id, {u.name, u.supervisor ? "Sim" : "Não"}, u.name, false, u.locked, u.supervisor});
        } else if (page == Page::Employees || page == Page::Processing || page == Page::AnnualIncome) {
            d.columns = {{"CODI", "Número", true, true}, {"NOME", "Nome", true, false}};
            d.rows.push_back({"1", {"1", "Ana Silva"}, "Ana Silva", false, false, false});
            if (page == Page::Employees) d.rows.push_back({"2", {"2", "Rui Costa"}, "Rui Costa", true, false, false});
        } else {
            d.columns = {{"CODI", "Código", false, true}, {"DESC", "Descrição", false, false}};
            if (page == Page::PaymentMethods)
                d.rows.push_back({"1", {"1", "Numerário"}, "Numerário", false, true, false});
        }
        return d;
    }
    bool deleteRow(shell::Page, const std::string&) override { return true; }
    bool openCompany(const std::string& code) override {
        opened.push_back(code);
        if (failOpen) return false;
        current_ = code;
        return true;
    }
    std::string currentCompanyCode() override { return current_; }
    shell::CompanyCaptions captions() override {
        for (auto& c : companies_)
            if (c.code == current_)
                return {"Processamento: " + c.name, c.code + " - " + c.name, "", "Processamentos - " + c.name};
        return {};
    }
    shell::SignInCheckResult signInCheck(const std::string& name, const std::string& key) override {
        auto list = users();
        for (auto& u : list)
            if (ToUpperPt(u.name) == ToUpperPt(name)) {
                auto it = std::find_if(users_.begin(), users_.end(), [&](auto& f) { return f.name == u.name; });
                return {it->key == key ? shell::SignInStatus::Ok : shell::SignInStatus::WrongKey, u};
            }
        return {shell::SignInStatus::UnknownUser, {}};
    }
    std::vector<shell::UserRecord> users() override {
        auto sorted = users_;
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.name < b.name; });
        std::vector<shell::UserRecord> out;
        int n = 0;
        for (auto& u : sorted)
            out.push_back({u.name, ++n, u.name, u.supervisor, u.locked});
        return out;
    }
    bool userNameExists(const std::string& name, const std::string& except) override {
        for (auto& u : users_)
            if (ToUpperPt(u.name) == ToUpperPt(name) && u.name != except) return true;
        return false;
    }
    bool insertUser(const std::string& name, const std::string& key, bool sup) override {
        users_.push_back({ToUpperPt(name), key, sup, false});
        return true;
    }
    bool updateUser(const std::string& id, const std::string& name, const std::string& key, bool sup) override {
        for (auto& u : users_)
            if (u.name == id) {
                u.name = ToUpperPt(name);
                if (!key.empty()) u.key = key;
                u.supervisor = sup;
                return true;
            }
        return false;
    }
    bool deleteUser(const std::string& id) override {
        auto before = users_.size();
        users_.erase(std::remove_if(users_.begin(), users_.end(), [&](auto& u) { return u.name == id; }), users_.end());
        return users_.size() != before;
    }
};

} // namespace tavernix::test

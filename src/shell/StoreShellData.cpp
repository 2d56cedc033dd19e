#include "shell/StoreShellData.h"

#include "base/MoneyText.h"

#include <cstdio>

#include "base/AccessKeys.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Notice.h"
#include "shell/Commands.h"
#include "store/DataModule.h"
#include "store/schema/Schema.h"

namespace tavernix::shell {
namespace {

namespace sc = store::schema;

// Columns each list shows; table pages not named here show their first columns.
std::vector<std::string> pageColumns(Page page) {
    switch (page) {
    case Page::Companies:
        return {"CODI", "NOME", "NFISCAL", "LOCA", "DAT_PROC"};
    case Page::Employees:
        return {"CODI", "NOME", "NFiscal", "VENC", "CONI", "ACTIVO"};
    case Page::Processing:
        return {"CODI", "NOME", "VENC", "CONI"};
    case Page::AnnualIncome:
        return {"CODI", "NOME", "NFiscal"};
    case Page::Users:
        return {"UserName", "IsSupervisor"};
    case Page::AllowancesAndAbsences:
        return {"CODI", "DESC", "C_GRUP", "C_TIPO"};
    default:
        return {};
    }
}

std::string shown(const sc::Column& col, const store::Value& v) {
    if (store::IsNull(v)) return {};
    const std::string raw = store::ValueText(v);
    if (!col.choices.empty()) {
        const std::string t = col.choiceText(raw);
        if (!t.empty()) return t;
    }
    switch (col.type) {
    case sc::ColumnType::Logical:
        return store::ValueInt(v) ? "Sim" : "Não";
    case sc::ColumnType::Date: {
        auto d = Date::fromIso(raw);
        return d ? d->toDisplay() : raw;
    }
    case sc::ColumnType::Float:
    case sc::ColumnType::Currency: {
        return FormatAmount(store::ValueReal(v));
    }
    default:
        return raw;
    }
}

bool numeric(const sc::Column& c) {
    return c.type == sc::ColumnType::SmallInt || c.type == sc::ColumnType::Integer || c.type == sc::ColumnType::Float ||
           c.type == sc::ColumnType::Currency;
}

store::Value keyValue(const sc::Table& table, const std::string& column, const std::string& key) {
    const sc::Column* c = table.column(column);
    if (c && (c->type == sc::ColumnType::SmallInt || c->type == sc::ColumnType::Integer)) {
        try {
            return store::Value{static_cast<std::int64_t>(std::stoll(key))};
        } catch (...) {
        }
    }
    return store::Value{key};
}

std::string tableOf(Page page, const ListQuery& q) {
    return page == Page::TaxTable ? IncomeTaxPageTable(q.irs2023T2, q.irsZone) : PageInfoOf(page).table;
}

} // namespace

ListData StoreShellData::list(Page page, const ListQuery& q) {
    ListData out;
    const std::string tableName = tableOf(page, q);
    if (tableName.empty()) return out;
    const sc::Table* table = sc::FindTable(tableName);
    if (!table) return out;
    store::TableCursor& base = dm_.table(tableName);

    std::vector<std::string> cols = pageColumns(page);
    if (cols.empty())
        for (const auto& c : table->columns) {
            if (c.type == sc::ColumnType::Memo || c.name == "LOCK" || c.name == "Lock") continue;
            cols.push_back(c.name);
            if (cols.size() == 8) break;
        }
    const bool sortable =
        page == Page::Companies || page == Page::Employees || page == Page::Processing || page == Page::AnnualIncome;
    for (const auto& name : cols) {
        const sc::Column* c = table->column(name);
        if (!c) continue;
        ListColumn col{c->name, table->caption(c->name), sortable && (name == "CODI" || name == "NOME"), numeric(*c)};
        col.amount = c->money || c->type == sc::ColumnType::Currency;
        col.date = c->type == sc::ColumnType::Date;
        out.columns.push_back(std::move(col));
    }

    std::string order = base.orderColumns().empty() ? std::string() : base.orderColumns().front();
    for (size_t i = 1; i < base.orderColumns().size(); ++i)
        order += ";" + base.orderColumns()[i];
    if (sortable && (q.orderBy == "NOME" || q.orderBy == "CODI")) order = q.orderBy;
    store::TableCursor cursor(base.database(), tableName, order);
    std::vector<store::Condition> where;
    if (page == Page::Companies && q.onlyActiveCompanies)
        where.push_back({"FirmaAtiva", store::Condition::Op::Eq, std::int64_t{1}});
    if (page == Page::Processing) where.push_back({"ACTIVO", store::Condition::Op::Eq, std::string("S")});
    if (page == Page::ItemGroups) {
        where.push_back({"CODI", store::Condition::Op::Ge, std::int64_t{31}});
        where.push_back({"CODI", store::Condition::Op::Le, std::int64_t{99}});
    }

    const std::string descField = PageInfoOf(page).descField;
    const std::string lockField = PageInfoOf(page).lockField;
    int recNo = 0;
    for (const auto& row : cursor.rows(where)) {
        ListRow r;
        ++recNo;
        r.key = page == Page::Users ? std::to_string(row.rowId) : row.text("CODI");
        if (tableName == "irs") r.key += "|" + row.text("ATE");
        for (const auto& col : out.columns)
            r.cells.push_back(shown(*table->column(col.field), row.get(col.field)));
        r.description = !descField.empty()    ? row.text(descField)
                        : page == Page::Users ? row.text("UserName")
                                              : row.text("NOME");
        if (page == Page::Companies) r.inactive = !row.logical("FirmaAtiva", true);
        if (page == Page::Employees || page == Page::AnnualIncome) r.inactive = row.text("ACTIVO") == "N";
        if (!lockField.empty()) r.locked = row.logical(lockField);
        if (page == Page::Users) r.supervisor = row.logical("IsSupervisor");
        out.rows.push_back(std::move(r));
    }
    return out;
}

bool StoreShellData::deleteRow(Page page, const std::string& key) {
    const std::string tableName = PageInfoOf(page).table;
    const sc::Table* table = sc::FindTable(tableName);
    if (!table) return false;
    store::TableCursor& cursor = dm_.table(tableName);
    auto row = cursor.locate("CODI", keyValue(*table, "CODI", key));
    if (!row) return false;
    return cursor.remove(*row, saveErrorAnswer_).ok;
}

bool CreateMissingCompanyFileAsking(store::DataModule& dm, const store::MissingCompanyFile& missing) {
    bool opened = false;
    if (ShowDialog(missing.question, DialogKind::Error, Yes | No, missing.title, No) == Yes &&
        dm.CreateCompanyDatabase(missing.code))
        // The default company's file was missing at start, where it need not be listed.
        opened = (missing.code == "999" ? dm.OpenDefaultCompany() : dm.OpenCompanyDatabase(missing.code)).opened;
    ShowNotices(dm.TakeNotices());
    return opened;
}

bool StoreShellData::openCompany(const std::string& code) {
    const store::CompanyOpening opening = dm_.OpenCompanyDatabase(code);
    if (opening) {
        ShowNotices(dm_.TakeNotices());
        return true;
    }
    return opening.missingFile && CreateMissingCompanyFileAsking(dm_, *opening.missingFile);
}
std::string StoreShellData::currentCompanyCode() {
    return dm_.CurrentCompanyCode;
}

CompanyCaptions StoreShellData::captions() {
    const auto c = dm_.ShowCompanyCaptions();
    return {c.processingMenu, dm_.CurrentCompanyCode + " - " + dm_.CurrentCompanyName, c.companyMenu, c.pageTitle};
}

SignInCheckResult StoreShellData::signInCheck(const std::string& userName, const std::string& key) {
    const auto r = dm_.SignInCheck(userName, key);
    SignInCheckResult out;
    using S = store::DataModule::SignInResult::Status;
    out.status = r.status == S::Ok         ? SignInStatus::Ok
                 : r.status == S::WrongKey ? SignInStatus::WrongKey
                                           : SignInStatus::UnknownUser;
    out.user.name = r.userName;
    out.user.recNo = r.recNo;
    out.user.supervisor = r.isSupervisor;
    out.keyEmpty = r.keyEmpty;
    return out;
}

std::vector<UserRecord> StoreShellData::users() {
    std::vector<UserRecord> out;
    int n = 0;
    for (const auto& row : dm_.table("Utilizadores").rows())
        out.push_back(
            {std::to_string(row.rowId), ++n, row.text("UserName"), row.logical("IsSupervisor"), row.logical("Lock")});
    return out;
}

bool StoreShellData::userNameExists(const std::string& name, const std::string& exceptId) {
    const std::string wanted = ToUpperPt(Trim(name));
    for (const auto& u : users())
        if (ToUpperPt(u.name) == wanted && u.id != exceptId) return true;
    return false;
}

bool StoreShellData::insertUser(const std::string& name, const std::string& key, bool supervisor) {
    store::TableCursor& users = dm_.table("Utilizadores");
    store::Row& row = users.append();
    row.setText("UserName", ToUpperPt(Trim(name)));
    row.setText("UserPass", HashAccessKey(key));
    row.setBool("IsSupervisor", supervisor);
    row.setBool("Lock", false);
    const bool ok = users.post(saveErrorAnswer_).ok;
    if (!ok) users.cancel();
    return ok;
}

bool StoreShellData::updateUser(const std::string& id, const std::string& name, const std::string& key,
                                bool supervisor) {
    store::TableCursor& users = dm_.table("Utilizadores");
    for (const auto& stored : users.rows()) {
        if (std::to_string(stored.rowId) != id) continue;
        store::Row& row = users.edit(stored);
        // The protected users keep their name and rights; only the key may change.
        if (!stored.logical("Lock")) {
            row.setText("UserName", ToUpperPt(Trim(name)));
            row.setBool("IsSupervisor", supervisor);
        }
        if (!key.empty()) row.setText("UserPass", HashAccessKey(key));
        const bool ok = users.post(saveErrorAnswer_).ok;
        if (!ok) users.cancel();
        return ok;
    }
    return false;
}

bool StoreShellData::deleteUser(const std::string& id) {
    store::TableCursor& users = dm_.table("Utilizadores");
    for (const auto& stored : users.rows())
        if (std::to_string(stored.rowId) == id) {
            if (stored.logical("Lock")) return false;
            return users.remove(stored, saveErrorAnswer_).ok;
        }
    return false;
}

} // namespace tavernix::shell

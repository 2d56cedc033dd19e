#include "masterdata/ui/MasterdataWindows.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Notice.h"
#include "masterdata/Companies.h"
#include "masterdata/Employees.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/CompanyWindow.h"
#include "masterdata/ui/DeleteConfirmWindow.h"
#include "masterdata/ui/DeleteItemWindow.h"
#include "masterdata/ui/EmployeeWindow.h"
#include "masterdata/ui/ItemWindow.h"
#include "masterdata/ui/NewCompanyWindow.h"
#include "masterdata/ui/NewEmployeeWindow.h"
#include "masterdata/ui/ReferenceTableWindow.h"
#include "masterdata/ui/TwoFieldTableWindow.h"
#include "masterdata/ui/WindowSupport.h"
#include "store/DataModule.h"

namespace tavernix::masterdata::ui {

bool ShowNewCompanyWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm) {
    NewCompanyWindow dlg(dm.dbComum(), parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    CompanyWindow form(id, dm, parent);
    form.showNew(dlg.code());
    // Saved either by "&Gravar" or earlier, when the establishment tab was shown.
    bool exists = false;
    RunGuarded([&] { exists = LoadCompany(dm.dbComum(), dlg.code()).has_value(); });
    return exists;
}

bool ShowCompanyWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& code) {
    CompanyWindow form(id, dm, parent);
    return form.showCompany(code) == QDialog::Accepted;
}

bool ShowDeleteCompanyWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& code) {
    std::string name;
    if (!RunGuarded([&] {
            auto r = LoadCompany(dm.dbComum(), code);
            if (r) name = r->text("NOME");
        }))
        return false;
    DeleteCompanyConfirmWindow confirm(QString::fromStdString(code), QString::fromStdString(name), parent);
    if (confirm.exec() != QDialog::Accepted) return false;

    QProgressDialog progress(QString(), QString(), 0, 130, parent);
    progress.setWindowTitle(QStringLiteral("A apagar a Firma ") + QString::fromStdString(code));
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    DeleteCompanyHooks hooks;
    // The file of the company being deleted may be the one open: open the default company
    // database instead, which leaves the file free to archive and delete.
    hooks.closeCompanyDatabase = [&] {
        dm.OpenDefaultCompany();
        ShowNotices(dm.TakeNotices());
    };
    hooks.progress = [&](int pos, const std::string& text) {
        if (!text.empty()) progress.setLabelText(QString::fromStdString(text));
        progress.setValue(pos);
        QApplication::processEvents();
    };
    const bool ok = RunGuarded([&] { DeleteCompany(id, dm.dbComum(), code, hooks); });
    progress.close();
    return ok;
}

bool ShowNewEmployeeWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm) {
    (void)id;
    CompanyDatabases dbs{dm.dbComum(), dm.dbFirma()};
    NewEmployeeWindow dlg(dbs, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    store::Row record;
    if (!RunGuarded([&] { record = NewEmployeeRecord(dbs, dlg.result()); })) return false;
    if (dlg.result().salary <= 0) record.remove("VENC");
    EmployeeWindow form(dbs, dm.CurrentCompanyCode, parent);
    return form.showNew(record) == QDialog::Accepted;
}

bool ShowEmployeeWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, int number) {
    (void)id;
    EmployeeWindow form({dm.dbComum(), dm.dbFirma()}, dm.CurrentCompanyCode, parent);
    return form.showEmployee(number) == QDialog::Accepted;
}

bool ShowDeleteEmployeeWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, int number) {
    (void)id;
    std::optional<store::Row> asRead;
    if (!RunGuarded([&] { asRead = LoadEmployee(dm.dbFirma(), number); })) return false;
    const std::string name = asRead ? asRead->text("NOME") : std::string();
    DeleteEmployeeConfirmWindow confirm(QString::number(number), QString::fromStdString(name), parent);
    if (confirm.exec() != QDialog::Accepted) return false;
    if (!RunGuarded([&] { DeleteEmployee(dm.dbFirma(), number, asRead); })) return false;
    BeepWarning();
    return true;
}

} // namespace tavernix::masterdata::ui

namespace tavernix::masterdata::ui {

bool ShowReferenceTableWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& table,
                              std::optional<long long> code) {
    (void)id;
    CompanyDatabases dbs{dm.dbComum(), dm.dbFirma()};
    const ReferenceTable* ref = FindReferenceTable(table);
    if (!ref) return false;
    if (code && ref->lockForbidsEdit) {
        bool locked = false;
        if (!RunGuarded([&] { locked = IsProtected(DatabaseOf(dbs, *ref), *ref, *code); })) return false;
        if (locked) {
            ShowDialog(kProtectedEditMessage, DialogKind::Warning, Ok, kProtectedTitle);
            return false;
        }
    }
    if (ref->twoFields) {
        TwoFieldTableWindow dlg(dbs, *ref, parent);
        return dlg.open(code) == QDialog::Accepted;
    }
    auto layout = DialogLayoutFor(table);
    if (!layout) return false;
    ReferenceTableWindow dlg(dm, *layout, parent);
    return dlg.open(code ? std::optional<std::vector<store::Value>>({store::Value{*code}}) : std::nullopt) ==
           QDialog::Accepted;
}

bool DeleteReferenceTableRow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, const std::string& table,
                             long long code) {
    (void)id;
    CompanyDatabases dbs{dm.dbComum(), dm.dbFirma()};
    const ReferenceTable* ref = FindReferenceTable(table);
    store::Database& db = ref ? DatabaseOf(dbs, *ref) : dm.dbComum();
    const std::string descColumn = ref ? ref->descColumn : "DESC";
    std::optional<store::Row> row;
    if (!RunGuarded([&] { row = FindRow(db, table, {{"CODI", code}}); })) return false;
    if (!row) {
        BeepWarning();
        return false;
    }
    if (ref && IsProtected(db, *ref, code)) {
        ShowDialog(kProtectedDeleteMessage, DialogKind::Warning, Ok, kProtectedTitle);
        return false;
    }
    if (!DeleteItemWindow::Ask(parent, QStringLiteral("Código ") + QString::number(code),
                               QString::fromStdString(row->text(descColumn))))
        return false;
    const bool ok = RunGuarded([&] {
        if (ref)
            DeleteReferenceRow(dbs, *ref, code, *row);
        else
            DeleteRowIfUnchanged(db, table, {{"CODI", code}}, *row);
    });
    if (ok) BeepWarning();
    return ok;
}

bool ShowItemWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, std::optional<long long> code) {
    (void)id;
    ItemWindow dlg(dm.dbComum(), parent);
    return dlg.open(code) == QDialog::Accepted;
}

bool ShowGroupWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm, long long code) {
    (void)id;
    ReferenceTableWindow dlg(dm, *DialogLayoutFor("grup"), parent);
    return dlg.open(std::vector<store::Value>{store::Value{code}}) == QDialog::Accepted;
}

bool ShowIrsRowWindow(QWidget* parent, ProgramIdentity& id, store::DataModule& dm,
                      std::optional<std::pair<int, double>> key) {
    (void)id;
    ReferenceTableWindow dlg(dm, *DialogLayoutFor("irs"), parent);
    std::optional<std::vector<store::Value>> k;
    if (key) k = std::vector<store::Value>{store::Value{static_cast<long long>(key->first)}, store::Value{key->second}};
    return dlg.open(k) == QDialog::Accepted;
}

} // namespace tavernix::masterdata::ui

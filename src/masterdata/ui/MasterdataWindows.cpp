#include "masterdata/ui/MasterdataWindows.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>

#include "masterdata/Companies.h"
#include "masterdata/Employees.h"
#include "masterdata/ui/TFormApagarConfirma.h"
#include "masterdata/ui/TFormFirmas.h"
#include "masterdata/ui/TFormFuncs.h"
#include "masterdata/ui/TFormNovaFirma.h"
#include "masterdata/ui/TFormNovoFunc.h"
#include "masterdata/ui/WindowSupport.h"
#include "shell/Dialogs.h"
#include "shell/Identity.h"
#include "store/DataModule.h"

namespace tavernix::masterdata::ui {

bool ShowNewCompanyWindow(QWidget* parent, TID& id, store::TDM& dm) {
    TFormNovaFirma dlg(dm.dbComum(), parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    TFormFirmas form(id, dm, parent);
    form.showNew(dlg.code());
    // Saved either by "&Gravar" or earlier, when the establishment tab was shown.
    bool exists = false;
    RunGuarded([&] { exists = LoadCompany(dm.dbComum(), dlg.code()).has_value(); });
    return exists;
}

bool ShowCompanyWindow(QWidget* parent, TID& id, store::TDM& dm, const std::string& code) {
    TFormFirmas form(id, dm, parent);
    return form.showCompany(code) == QDialog::Accepted;
}

bool ShowDeleteCompanyWindow(QWidget* parent, TID& id, store::TDM& dm, const std::string& code) {
    std::string name;
    if (!RunGuarded([&] {
            auto r = LoadCompany(dm.dbComum(), code);
            if (r) name = r->text("NOME");
        }))
        return false;
    TFormApagarFirma confirm(QString::fromStdString(code), QString::fromStdString(name), parent);
    if (confirm.exec() != QDialog::Accepted) return false;

    QProgressDialog progress(QString(), QString(), 0, 130, parent);
    progress.setWindowTitle(QStringLiteral("A apagar a Firma ") + QString::fromStdString(code));
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    DeleteCompanyHooks hooks;
    // The file of the company being deleted may be the one open: open the default company
    // database instead, which leaves the file free to archive and delete.
    hooks.closeCompanyDatabase = [&] { dm.OpenCompanyDatabase("999"); };
    hooks.progress = [&](int pos, const std::string& text) {
        if (!text.empty()) progress.setLabelText(QString::fromStdString(text));
        progress.setValue(pos);
        QApplication::processEvents();
    };
    const bool ok = RunGuarded([&] { DeleteCompany(id, dm.dbComum(), code, hooks); });
    progress.close();
    return ok;
}

bool ShowNewEmployeeWindow(QWidget* parent, TID& id, store::TDM& dm) {
    (void)id;
    CompanyDatabases dbs{dm.dbComum(), dm.dbFirma()};
    TFormNovoFunc dlg(dbs, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    Record record;
    if (!RunGuarded([&] { record = NewEmployeeRecord(dbs, dlg.result()); })) return false;
    if (dlg.result().salary <= 0) record.erase("VENC");
    TFormFuncs form(dbs, dm.CurrentCompanyCode, parent);
    return form.showNew(record) == QDialog::Accepted;
}

bool ShowEmployeeWindow(QWidget* parent, TID& id, store::TDM& dm, int number) {
    (void)id;
    TFormFuncs form({dm.dbComum(), dm.dbFirma()}, dm.CurrentCompanyCode, parent);
    return form.showEmployee(number) == QDialog::Accepted;
}

bool ShowDeleteEmployeeWindow(QWidget* parent, TID& id, store::TDM& dm, int number) {
    (void)id;
    std::string name;
    if (!RunGuarded([&] {
            auto r = LoadEmployee(dm.dbFirma(), number);
            if (r) name = r->text("NOME");
        }))
        return false;
    TFormApagarFunc confirm(QString::number(number), QString::fromStdString(name), parent);
    if (confirm.exec() != QDialog::Accepted) return false;
    if (!RunGuarded([&] { DeleteEmployee(dm.dbFirma(), number); })) return false;
    BeepWarning();
    return true;
}

} // namespace tavernix::masterdata::ui

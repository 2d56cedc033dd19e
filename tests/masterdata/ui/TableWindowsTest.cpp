#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../Installation.h"
#include "base/Dialogs.h"
#include "masterdata/Companies.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/CompanyWindow.h"
#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/ItemWindow.h"
#include "masterdata/ui/ReferenceTableWindow.h"
#include "masterdata/ui/TwoFieldTableWindow.h"
#include "store/DataModule.h"

using namespace tavernix;
using namespace tavernix::masterdata;
using namespace tavernix::masterdata::ui;

TEST(GenericDialogWindow, TopCodeProposesZeroAndBeeps) {
    test::Installation inst;
    ScriptedDialogService dialogs;
    CompanyDatabases dbs{inst.common(), inst.company()};
    inst.common().exec("DELETE FROM situ; INSERT INTO situ (CODI, DESC) VALUES (1, 'A'), (99, 'Z')");
    TwoFieldTableWindow dlg(dbs, *FindReferenceTable("situ"));
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.windowTitle(), "Tabela Generica  - 2 Campos");
        EXPECT_EQ(dlg.codeEdit()->text(), "0");
        dlg.descriptionEdit()->setText("Estagiário");
        dlg.gravarClick();
        EXPECT_EQ(dialogs.beeps, std::vector<BeepKind>{BeepKind::Warning});
        dlg.codeEdit()->setText("-3");
        dlg.gravarClick();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "O código tem de ser entre 1 e 99.");
        EXPECT_EQ(dialogs.shown[0].title, " Erro de limites");
        dlg.codeEdit()->setText("99");
        dlg.gravarClick();
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].text, "Já existe um item com o código 99");
        EXPECT_TRUE(dlg.isVisible());
        dlg.codeEdit()->setText("5");
        dlg.gravarClick();
        if (dlg.isVisible()) dlg.done(QDialog::Rejected);
    });
    EXPECT_EQ(dlg.open(std::nullopt), QDialog::Accepted);
    EXPECT_EQ(FindRow(inst.common(), "situ", {{"CODI", 5LL}})->text("DESC"), "Estagiário");
}

TEST(ItemWindow, GroupGivesTypeAndExemptionRuleHidesAmount) {
    test::Installation inst;
    ScriptedDialogService dialogs;
    inst.common().exec("INSERT OR IGNORE INTO grup (CODI, C_TIPO, DESC) VALUES (25, 'B', 'Outras faltas')");
    ItemWindow dlg(inst.common());
    QTimer::singleShot(0, &dlg, [&] {
        auto& b = dlg.binder();
        EXPECT_EQ(b.lineEdit("CODI")->text().toLongLong(), *MaxInteger(inst.common(), "abon", "CODI") + 1);
        b.lineEdit("CODI")->setText("60");
        b.lineEdit("DESC")->setText("Falta injustificada");
        b.setValue("C_GRUP", 25LL);
        dlg.groupLeft();
        b.setValue("I_FORM", 2LL);
        dlg.applyExemptVisibility();
        EXPECT_TRUE(b.widget("ISEN")->isHidden());
        b.setValue("I_FORM", 1LL);
        dlg.applyExemptVisibility();
        EXPECT_FALSE(b.widget("ISEN")->isHidden());
        // Ticking the employer's 0% box ticks the Social Security box too.
        b.checkBox("SEGS_P00")->click();
        EXPECT_TRUE(b.checkBox("SEGS")->isChecked());
        dlg.gravarClick();
        if (dlg.isVisible()) dlg.done(QDialog::Rejected);
    });
    EXPECT_EQ(dlg.open(std::nullopt), QDialog::Accepted) << (dialogs.shown.empty() ? "" : dialogs.shown[0].text);
    auto item = FindRow(inst.common(), "abon", {{"CODI", 60LL}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text("C_TIPO"), "B");
    EXPECT_EQ(item->optionalInteger("SEGS"), 1);
    EXPECT_EQ(item->optionalInteger("SEGS_P00"), 1);
    EXPECT_EQ(item->optionalNumber("perc"), 100);
}

TEST(TableDialog, DuplicateCodeKeepsTheDialogOpen) {
    test::Installation inst;
    ScriptedDialogService dialogs;
    store::DataModule dm(inst.id());
    dm.Start("001");
    ReferenceTableWindow dlg(dm, *DialogLayoutFor("prof"));
    QTimer::singleShot(0, &dlg, [&] {
        auto& b = dlg.binder();
        b.lineEdit("CODI")->setText("1");
        b.lineEdit("DESC")->setText("Repetida");
        dlg.gravarClick();
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().title, " Erro: Código repetido");
        b.lineEdit("CODI")->setText("77");
        dlg.gravarClick();
        if (dlg.isVisible()) dlg.done(QDialog::Rejected);
    });
    EXPECT_EQ(dlg.open(std::nullopt), QDialog::Accepted);
    EXPECT_EQ(FindRow(dm.dbComum(), "prof", {{"CODI", 77LL}})->text("DESC"), "Repetida");
}

TEST(CompanyWindow, NewCompanyIsSavedWhenItsEstablishmentIsShown) {
    test::Installation inst;
    ScriptedDialogService dialogs;
    store::DataModule dm(inst.id());
    dm.Start("001");
    CompanyWindow form(inst.id(), dm);
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.windowTitle(), " Ficha da Firma - Novo registo");
        auto& b = form.binder();
        b.lineEdit("NOME")->setText("Oficina Nova");
        b.lineEdit("MORA")->setText("Rua Direita, 10");
        b.lineEdit("TELF")->setText("21234567890");
        form.tabs()->setCurrentIndex(2);
        EXPECT_EQ(form.tabs()->currentIndex(), 2);
        EXPECT_EQ(dm.CurrentCompanyCode, "005");
        EXPECT_EQ(form.headOfficeBinder().lineEdit("MORA")->text(), "Rua Direita, 10");
        // Cancelling now no longer removes the company.
        form.cancelButton()->click();
        if (form.isVisible()) form.done(QDialog::Rejected);
    });
    form.showNew("005");
    EXPECT_TRUE(LoadCompany(inst.common(), "005"));
    EXPECT_TRUE(std::filesystem::exists(CompanyDatabaseFile(inst.id(), "005")));
    EXPECT_EQ(LoadHeadOffice(dm.dbFirma())->text("MORA"), "Rua Direita, 10");
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST(ItemWindow, NavigatorStepsThroughTheItemsInCodeOrder) {
    test::Installation inst;
    ScriptedDialogService dialogs;
    std::vector<long long> codes;
    for (const auto& r : SelectRows(inst.common(), "abon", {}, {{"CODI"}}))
        codes.push_back(r.optionalInteger("CODI").value_or(0));
    ASSERT_GE(codes.size(), 3u);
    ItemWindow dlg(inst.common());
    QTimer::singleShot(0, &dlg, [&] {
        auto shown = [&] { return dlg.binder().lineEdit("CODI")->text().toLongLong(); };
        auto press = [&](const char* name) { dlg.findChild<QToolButton*>(QString::fromLatin1(name))->click(); };
        press("NavNext");
        EXPECT_EQ(shown(), codes[2]);
        press("NavPrior");
        press("NavPrior");
        press("NavPrior");
        EXPECT_EQ(shown(), codes[0]);
        press("NavLast");
        EXPECT_EQ(shown(), codes.back());
        press("NavNext");
        EXPECT_EQ(shown(), codes.back());
        press("NavFirst");
        EXPECT_EQ(shown(), codes[0]);
        dlg.done(QDialog::Rejected);
    });
    dlg.open(codes[1]);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// Every map window on the demonstration company: the selection typed reaches the map, the
// chosen kind picks its template, and the bank window writes the salary transfer file.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "base/Dialogs.h"
#include "base/ui/DateField.h"
#include "reports/ui/MapSelectionWindow.h"
#include "statutory/ui/DemoSession.h"

using namespace tavernix;
using namespace tavernix::reports;
using namespace tavernix::reports::ui;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// One demonstration company is built on the first call and kept for the rest of the process, so
// both tests work on the same data and the same run date.
DemoSession& Session() {
    static DemoSession session;
    return session;
}

// Replaces a widget's content the way a user does: Ctrl+A selects everything, Delete clears it,
// then each character is typed. The value therefore goes through the widget's own key handling
// rather than a direct setter.
void Type(QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

} // namespace

// A fresh window is built for every setup and every kind, so a selection typed for one kind never
// carries into the next.
TEST(MapWindows, EachWindowPrintsEachOfItsKindsWithTheTypedSelection) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    for (const auto& setup : MapWindowSetups()) {
        for (std::size_t kind = 0; kind < setup.layouts.size(); ++kind) {
            SCOPED_TRACE(setup.objectName + " " + setup.layouts[kind].second);
            MapSelectionWindow w(*s.id, *s.dm, setup);
            EXPECT_EQ(w.objectName().toStdString(), setup.objectName);
            // Each optional field is only filled when the window has it. The checks after printing
            // use the same guards, so windows without the field are skipped on both sides.
            if (w.findChild<QSpinBox*>(QStringLiteral("FuncInicio"))) {
                Type(w.findChild<QSpinBox*>(QStringLiteral("FuncInicio")), "2");
                Type(w.findChild<QSpinBox*>(QStringLiteral("FuncFim")), "15");
            }
            if (w.findChild<QComboBox*>(QStringLiteral("ComboCodigo"))) {
                w.findChild<QComboBox*>(QStringLiteral("ComboCodigo"))->setFocus();
                // One Down step moves the combo off its starting entry. The check after printing
                // expects the chosen code to be positive.
                QTest::keyClick(w.findChild<QComboBox*>(QStringLiteral("ComboCodigo")), Qt::Key_Down);
            }
            if (w.findChild<QCheckBox*>(QStringLiteral("CheckResumo"))) {
                w.findChild<QCheckBox*>(QStringLiteral("CheckResumo"))->setFocus();
                // Space toggles the box. The later check expects summary to be true, so this only
                // holds when the box starts unchecked.
                QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("CheckResumo")), Qt::Key_Space);
            }
            // Windows with kind buttons get the button for this kind selected. Windows without
            // them print whatever kind they default to.
            if (!w.Tipos.empty()) {
                w.Tipos[kind]->setFocus();
                QTest::keyClick(w.Tipos[kind], Qt::Key_Space);
            }
            // The capture is created just before the click, so `calls` counts only this print and
            // must be exactly one.
            MapCapture map;
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnImprimir")), Qt::LeftButton);
            // Any dialog means the print was refused, and the message shows the last text.
            // Clearing the list keeps one iteration's dialogs out of the next.
            EXPECT_TRUE(dialogs.shown.empty()) << (dialogs.shown.empty() ? "" : dialogs.shown.back().text);
            dialogs.shown.clear();
            ASSERT_EQ(map.calls, 1);
            // The second half of the layout pair names the definition. The window's last map, the
            // template and the preview title are all checked against that definition.
            const MapDefinition* def = FindMap(setup.layouts[kind].second);
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(w.lastMap(), def->name);
            EXPECT_EQ(map.templateName, def->templateName);
            EXPECT_EQ(map.title, def->title); // the preview is named as the map, not its template file
            EXPECT_FALSE(map.busyShown);
            EXPECT_GE(map.pages, 1);
            if (w.findChild<QSpinBox*>(QStringLiteral("FuncInicio"))) {
                EXPECT_EQ(w.lastSelection().employeeFrom, 2);
                EXPECT_EQ(w.lastSelection().employeeTo, 15);
            }
            if (w.findChild<QCheckBox*>(QStringLiteral("CheckResumo"))) {
                EXPECT_TRUE(w.lastSelection().summary);
            }
            if (w.findChild<QComboBox*>(QStringLiteral("ComboCodigo"))) {
                EXPECT_GT(w.lastSelection().code, 0);
            }
            // Only month-proposing windows with a start date are checked. For them, a mid-month
            // run date must propose day 1 of that month. "Valores Em" must reach the map exactly
            // when the definition lists it among its variables.
            if (w.findChild<tavernix::ui::DateField*>(QStringLiteral("DataInicio")) &&
                setup.proposal == MapWindowSetup::Proposal::Month) {
                EXPECT_EQ(w.lastSelection().from, Date(s.runDate.year(), s.runDate.month(), 1));
                EXPECT_EQ(map.variable("Valores Em").empty(),
                          def->variables.empty() || std::find(def->variables.begin(), def->variables.end(),
                                                              "Valores Em") == def->variables.end());
            }
        }
    }
}

TEST(MapWindows, NoBankChosenIsRefusedInWordsAndTheTransferFileIsWrittenForTheChosenBank) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    TempDir out;
    MapSelectionWindow w(*s.id, *s.dm, *FindMapWindowSetup(tavernix::WindowId::BankTransfers));
    // The window proposes 28 and 24 for the two transfer days before anything is typed.
    EXPECT_EQ(w.findChild<QSpinBox*>(QStringLiteral("DiaPraca"))->value(), 28);
    EXPECT_EQ(w.findChild<QSpinBox*>(QStringLiteral("DiaOutraPraca"))->value(), 24);
    MapCapture map;
    // Printing with no bank chosen must not reach the map. It must instead show exactly one dialog
    // asking for the bank.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnImprimir")), Qt::LeftButton);
    EXPECT_EQ(map.calls, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u) << "a refusal in words, not a beep";
    EXPECT_NE(dialogs.shown[0].text.find("Escolha o banco"), std::string::npos);
    dialogs.shown.clear();

    w.findChild<QComboBox*>(QStringLiteral("ComboCodigo"))->setFocus();
    // One Down step picks a bank. The typed day 27 then reaches the map as the text "27", and
    // "Banco" carries the combo's shown text.
    QTest::keyClick(w.findChild<QComboBox*>(QStringLiteral("ComboCodigo")), Qt::Key_Down);
    Type(w.findChild<QSpinBox*>(QStringLiteral("DiaPraca")), "27");
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnImprimir")), Qt::LeftButton);
    EXPECT_EQ(map.calls, 1);
    EXPECT_EQ(map.variable("Esta praça"), "27");
    EXPECT_EQ(map.variable("Banco"),
              w.findChild<QComboBox*>(QStringLiteral("ComboCodigo"))->currentText().toStdString());

    // The file is written into the typed folder under the name shown in the label, and exactly one
    // information dialog is expected. xmllint then validates it against the pain.001.001.03
    // schema; std::system returns 0 only when validation succeeds, and xmllint's messages are
    // discarded.
    Type(w.findChild<QLineEdit*>(QStringLiteral("PastaSepa")), QString::fromStdString(out.path().string()));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnSepa")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Information) << dialogs.shown[0].text;
    const fs::path file = out.path() / w.findChild<QLabel*>(QStringLiteral("NomeFicheiroSepa"))->text().toStdString();
    ASSERT_TRUE(fs::exists(file)) << dialogs.shown[0].text;
    const std::string cmd =
        "xmllint --noout --schema '" +
        (fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / "Schemas" / "SEPA" / "pain.001.001.03.xsd").string() + "' '" +
        file.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

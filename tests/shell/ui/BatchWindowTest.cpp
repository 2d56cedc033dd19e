// "Processamento em lote" driven by the keyboard over a small generated installation.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWindow>
#include <QtTest/QTest>

#include "../bench/BenchCompany.h"
#include "base/Dialogs.h"
#include "base/Identity.h"
#include "shell/ui/BatchWindow.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Fixture for one batch test: a generated installation in a temporary folder, the identity read
// from it, the batch window, and the scripted dialog service whose `shown` list each test checks.
// Members are destroyed in reverse order, so the window and identity go before the folder they
// were built over.
struct BatchDesk {
    TempDir home;
    std::unique_ptr<ProgramIdentity> id;
    std::unique_ptr<ui::BatchWindow> window;
    ScriptedDialogService dialogs;

    explicit BatchDesk(int companies) {
        // The installation must exist before the identity is built over its path. The date here
        // matches the processing date the tests type and the 20261130 in the expected file names.
        bench::MakeInstallation(home, {companies, 3, 1, Date(2026, 11, 30), false});
        id = std::make_unique<ProgramIdentity>(home.path());
        window = std::make_unique<ui::BatchWindow>(*id);
        window->show();
        // Shortcuts go to the focus window of the platform, not only Qt's active window.
        window->activateWindow();
        // If the window never becomes active, this expectation fails and every later key click
        // would reach nothing.
        window->windowHandle()->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // "Iniciar" pressed from the keyboard: Tab to it and Space (its Alt+I goes through the
    // platform's shortcut map, which the offscreen test platform does not feed).
    void start() {
        // Focus first, so the Space below presses this button and nothing else.
        window->findChild<QPushButton*>(QStringLiteral("start"))->setFocus();
        QTest::keyClick(window->findChild<QPushButton*>(QStringLiteral("start")), Qt::Key_Space);
    }

    // Replaces a field's text as typed, then Enter.
    void type(QLineEdit* edit, const QString& text) {
        // Select all and Delete empty the field, so the keys typed next replace its text instead
        // of adding to it. Empty `text` just clears the field.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        // This Enter is what moves focus to the next field; the first test checks the move from
        // "Firmas" to "DataProcessamento".
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

bool Has(const QString& text, const char* part) {
    // Converting from UTF-8 lets accented parts such as "atenção" match the window's text.
    return text.contains(QString::fromUtf8(part));
}

} // namespace

TEST(BatchWindow, TypedByKeyboardEnterNeverStartsIniciarDoes) {
    BatchDesk desk(3);
    auto& w = *desk.window;
    // The window opens with the company field focused, so typing can start at once.
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QLineEdit*>(QStringLiteral("Firmas")));
    const fs::path out = desk.home.path() / "Saida";
    // "1-2" takes the first two of the three generated companies: two rows are expected later, and
    // no third receipts file.
    desk.type(w.findChild<QLineEdit*>(QStringLiteral("Firmas")), "1-2");
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QLineEdit*>(QStringLiteral("DataProcessamento")));
    desk.type(w.findChild<QLineEdit*>(QStringLiteral("DataProcessamento")), "30-11-2026");
    desk.type(w.findChild<QLineEdit*>(QStringLiteral("PastaDestino")), QString::fromStdString(out.string()));
    desk.type(w.findChild<QLineEdit*>(QStringLiteral("Mapas")), "");
    w.findChild<QCheckBox*>(QStringLiteral("transfers"))->setFocus();
    // Space unticks the transfers box; the test later expects no "Transferencias" folder.
    QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("transfers")), Qt::Key_Space); // no transfer files this time
    // Enter in the fields moves on and never starts the batch (on the button itself it
    // presses it, as Space does).
    w.findChild<QLineEdit*>(QStringLiteral("Mapas"))->setFocus();
    // Return on the last field, then keypad Enter on whatever then has focus: neither may start
    // the batch.
    QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("Mapas")), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_FALSE(w.running());
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("FirmasLote"))->rowCount(), 0) << "Enter started the batch";
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("start"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
    // In a QDialog, Enter in a field presses a default or autoDefault button. None of these
    // buttons may be one, or Enter would start, stop or close the batch.
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("start"))->autoDefault() ||
                 w.findChild<QPushButton*>(QStringLiteral("start"))->isDefault() ||
                 w.findChild<QPushButton*>(QStringLiteral("stop"))->autoDefault() ||
                 w.findChild<QPushButton*>(QStringLiteral("close"))->autoDefault());

    desk.start();
    // The batch may already have finished when the key click returns, so either state counts as
    // started.
    EXPECT_TRUE(w.running() || !w.reports().empty());
    // Polls for up to 120 s until the run is over and at least one report exists.
    QTRY_VERIFY_WITH_TIMEOUT(!w.running() && !w.reports().empty(), 120000);
    EXPECT_EQ(desk.dialogs.shown.size(), 0u);
    ASSERT_EQ(w.findChild<QTableWidget*>(QStringLiteral("FirmasLote"))->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // Column 2 holds each company's status; on failure, column 4's text is printed to show
        // why.
        EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("FirmasLote"))->item(row, 2)->text(),
                  QStringLiteral("Concluída"))
            << w.findChild<QTableWidget*>(QStringLiteral("FirmasLote"))->item(row, 4)->text().toStdString();
        EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("FirmasLote"))->item(row, 3)->text(), QStringLiteral("3"));
    }
    EXPECT_TRUE(
        Has(w.findChild<QPlainTextEdit*>(QStringLiteral("Resumo"))->toPlainText(), "Nenhuma firma precisa de atenção"))
        << w.findChild<QPlainTextEdit*>(QStringLiteral("Resumo"))->toPlainText().toStdString();
    // Each name carries the processing date typed above, and each company has its own numbered
    // receipts file.
    for (const char* file : {"Resumo_lote_20261130.pdf", "Resumo_lote_20261130.xlsx",
                             "Recibos/Recibos_001_20261130.pdf", "Recibos/Recibos_002_20261130.pdf"})
        EXPECT_TRUE(fs::exists(out / file)) << file;
    EXPECT_FALSE(fs::exists(out / "Transferencias"));
    // Company 3 was outside "1-2", so it has no receipts.
    EXPECT_FALSE(fs::exists(out / "Recibos" / "Recibos_003_20261130.pdf"));
    // The window stays open after a finished batch.
    EXPECT_TRUE(w.isVisible());
}

TEST(BatchWindow, BadInputIsSaidAndNothingStarts) {
    BatchDesk desk(2);
    auto& w = *desk.window;
    // Each case pairs bad field values with a part of the single message they must raise: an
    // impossible date, a range that ends before it starts, and an empty company field.
    struct Case {
        const char* companies;
        const char* date;
        const char* message;
    } cases[] = {
        {"todas", "31-02-2026", "A data do processamento não é válida"},
        {"5-3", "30-11-2026", "acaba antes de começar"},
        {"", "30-11-2026", "Indique as firmas do lote"},
    };
    for (const auto& c : cases) {
        // Cleared each time round, so the count below covers only this case.
        desk.dialogs.shown.clear();
        desk.type(w.findChild<QLineEdit*>(QStringLiteral("Firmas")), c.companies);
        desk.type(w.findChild<QLineEdit*>(QStringLiteral("DataProcessamento")), c.date);
        desk.start();
        EXPECT_FALSE(w.running());
        ASSERT_EQ(desk.dialogs.shown.size(), 1u) << c.message;
        EXPECT_NE(desk.dialogs.shown[0].text.find(c.message), std::string::npos) << desk.dialogs.shown[0].text;
        // Refused input leaves the company table empty.
        EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("FirmasLote"))->rowCount(), 0);
    }
}

TEST(BatchWindow, EscWhileRunningStopsRatherThanCloses) {
    BatchDesk desk(3);
    auto& w = *desk.window;
    desk.type(w.findChild<QLineEdit*>(QStringLiteral("PastaDestino")),
              QString::fromStdString((desk.home.path() / "Saida").string()));
    desk.start();
    // With three companies the run is expected to still be going when start returns; otherwise
    // there would be nothing for Esc to stop.
    ASSERT_TRUE(w.running());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // Esc while running acts as stop: the window stays and the stop button is disabled until the
    // run ends.
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("stop"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!w.running(), 120000);
    EXPECT_TRUE(w.isVisible());
    // One report for each of the three companies of the installation.
    EXPECT_EQ(w.reports().size(), 3u);
    // Closed only once the batch is over.
    QTest::keyClick(&w, Qt::Key_Escape);
    // Once nothing is running, Esc closes the window.
    EXPECT_FALSE(w.isVisible());
}

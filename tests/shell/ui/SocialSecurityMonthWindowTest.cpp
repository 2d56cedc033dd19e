// "Declaração à Segurança Social" used by the keyboard on the demonstration company: the
// month typed and Enter, the pages of the declaration, its exceptions and communications, an
// admission marked communicated, the comparison with a file of the Social Security's values,
// and the map.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "shell/ui/SocialSecurityMonthWindow.h"
#include "statutory/ui/DemoSession.h"
#include "store/Database.h"

using namespace tavernix;
using namespace tavernix::test;

namespace {

void Type(QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

QString Cell(QTableWidget* t, int row, int column) {
    auto* item = t->item(row, column);
    return item ? item->text() : QString();
}

int RowOf(QTableWidget* t, int column, const QString& text) {
    for (int r = 0; r < t->rowCount(); ++r)
        if (Cell(t, r, column) == text) return r;
    return -1;
}

} // namespace

TEST(SocialSecurityMonthWindow, TheMonthByKeyboardWithItsPagesMarksAndComparison) {
    DemoSession s;
    const QString month = QString::asprintf("%02d-%04d", s.runDate.month(), s.runDate.year());
    {
        // Employee 7 came in this month: an admission to communicate.
        store::Database company(s.home.path() / "UserZurel" / "Firma001.abs");
        company.exec("UPDATE func SET CONI = '" + Date(s.runDate.year(), s.runDate.month(), 3).toIso() +
                     "' WHERE CODI = 7");
    }
    ScriptedDialogService dialogs;
    ui::SocialSecurityMonthWindow w(*s.id, *s.dm, nullptr);
    EXPECT_EQ(w.objectName(), "TFormDeclaracaoSegSocial");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("Mes"))->text(), month);

    // A month that is not one is refused where the clerk typed it.
    dialogs.answer(Ok);
    Type(w.findChild<QLineEdit*>(QStringLiteral("Mes")), "13-2026");
    // Enter only moves on; the button, reached by keyboard, computes.
    w.findChild<QPushButton*>(QStringLiteral("BtnCalcular"))->setFocus();
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("BtnCalcular")), Qt::Key_Space);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Escreva o mês como mm-aaaa (por exemplo 01-2027).");
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("Declaracao"))->rowCount(), 0);

    Type(w.findChild<QLineEdit*>(QStringLiteral("Mes")), month);
    // Enter only moves on; the button, reached by keyboard, computes.
    w.findChild<QPushButton*>(QStringLiteral("BtnCalcular"))->setFocus();
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("BtnCalcular")), Qt::Key_Space);
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().text;
    EXPECT_GE(w.findChild<QTableWidget*>(QStringLiteral("Declaracao"))->rowCount(), 19);
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("Modelo"))->text().contains("Modelo anterior"))
        << w.findChild<QLabel*>(QStringLiteral("Modelo"))->text().toStdString();
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("Modelo"))->text().contains("19 trabalhadores"))
        << w.findChild<QLabel*>(QStringLiteral("Modelo"))->text().toStdString();
    const Date next = Date(s.runDate.year(), s.runDate.month(), 1).addMonths(1);
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("Prazos"))
                    ->text()
                    .contains(QString::fromStdString(Date(next.year(), next.month(), 20).toDisplay())));
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("Totais"))->text().contains("Taxa 34,75 %"))
        << w.findChild<QLabel*>(QStringLiteral("Totais"))->text().toStdString();
    const int first = RowOf(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), 0, "1");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), first, 3), "P");
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), first, 5), "30");
    // The monthly productivity prize is an exception of nature B.
    EXPECT_GE(RowOf(w.findChild<QTableWidget*>(QStringLiteral("Excecoes")), 4, "B"), 0);

    // The admission, marked communicated from the keyboard.
    w.findChild<QTabWidget*>(QStringLiteral("Paginas"))->setCurrentIndex(2);
    const int admission = RowOf(w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes")), 0, "7");
    ASSERT_GE(admission, 0);
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes")), admission, 3), "Admissão");
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes")), admission, 8), "Por comunicar");
    w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes"))->setFocus();
    w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes"))->setCurrentCell(admission, 0);
    w.findChild<QPushButton*>(QStringLiteral("BtnMarcar"))
        ->setFocus(); // the table's own keys come before the buttons' letters
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("BtnMarcar")), Qt::Key_Space);
    EXPECT_TRUE(
        Cell(w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes")), admission, 8).startsWith("Comunicado em "))
        << Cell(w.findChild<QTableWidget*>(QStringLiteral("Comunicacoes")), admission, 8).toStdString();

    // The Social Security's values: the program's own permanent lines, one of them 10 € short.
    TempDir dir;
    std::string csv = "NISS;Natureza;Valor;Dias;Contribuições\n";
    for (int r = 0; r < w.findChild<QTableWidget*>(QStringLiteral("Declaracao"))->rowCount(); ++r) {
        if (Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), r, 3) != "P") continue;
        QString amount = Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), r, 6);
        if (r == first) amount = "2.440,00";
        const double contributions = Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), r, 8)
                                         .remove('.')
                                         .replace(',', '.')
                                         .toDouble() +
                                     Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), r, 9)
                                         .remove('.')
                                         .replace(',', '.')
                                         .toDouble();
        csv += Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), r, 1).toStdString() + ";P;" +
               amount.toStdString() + ";" +
               Cell(w.findChild<QTableWidget*>(QStringLiteral("Declaracao")), r, 5).toStdString() + ";" +
               QString::number(contributions, 'f', 2).toStdString() + "\n";
    }
    WriteFile(dir.path() / "ss.csv", csv);
    w.findChild<QTabWidget*>(QStringLiteral("Paginas"))->setCurrentIndex(3);
    Type(w.findChild<QLineEdit*>(QStringLiteral("FicheiroSS")),
         QString::fromStdString((dir.path() / "ss.csv").string()));
    w.findChild<QPushButton*>(QStringLiteral("BtnComparar"))->setFocus();
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("BtnComparar")), Qt::Key_Space);
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().text;
    // Worker 1's value and contributions, and every exception the file left out.
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Diferencas")), 0, 2), "P");
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Diferencas")), 0, 3), "Valor");
    EXPECT_EQ(Cell(w.findChild<QTableWidget*>(QStringLiteral("Diferencas")), 0, 5), "2.440,00");
    EXPECT_GE(RowOf(w.findChild<QTableWidget*>(QStringLiteral("Diferencas")), 3, "Só no programa"), 0);

    // The map of the exceptions page.
    MapCapture capture;
    w.findChild<QTabWidget*>(QStringLiteral("Paginas"))->setCurrentIndex(1);
    w.findChild<QPushButton*>(QStringLiteral("BtnImprimir"))->setFocus();
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("BtnImprimir")), Qt::Key_Space);
    EXPECT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.templateName, "DeclaracaoSegSocial.FR3");
    EXPECT_GE(capture.pages, 1);
    EXPECT_EQ(capture.rows, std::size_t(w.findChild<QTableWidget*>(QStringLiteral("Excecoes"))->rowCount()));
    EXPECT_EQ(dialogs.unexpected, 0) << dialogs.shown.back().text;
}

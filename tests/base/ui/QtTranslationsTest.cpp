#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "base/ui/QtTranslations.h"

// The file chooser as Qt draws it (not the system's), in the Portuguese of Portugal.
TEST(QtTranslations, TheFileChooserSpeaksEuropeanPortuguese) {
    EXPECT_EQ(tavernix::ui::EuropeanPortuguese("QFileDialog", "Files of type:"), "Ficheiros do tipo:");
    EXPECT_EQ(tavernix::ui::EuropeanPortuguese("QAbstractFileIconProvider", "Folder"), "Pasta");
    QFileDialog dialog(nullptr, QStringLiteral("Gravar"), QString(), QStringLiteral("Folha de cálculo (*.xlsx)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QStringList texts;
    for (auto* l : dialog.findChildren<QLabel*>())
        texts << l->text();
    for (auto* b : dialog.findChildren<QAbstractButton*>())
        texts << b->text();
    const QString all = texts.join('|');
    const QStringList plain = all.split('|').replaceInStrings(QStringLiteral("&"), QString());
    for (const char* english : {"Files of type:", "Look in:", "File name:", "Cancel", "Save"})
        EXPECT_FALSE(plain.contains(QString::fromLatin1(english))) << english << " in " << all.toStdString();
    for (const char* brazilian : {"Arquivo", "arquivo", "FIcheiros", "Salvar"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(brazilian))) << brazilian << " in " << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Ficheiros do tipo:"))) << all.toStdString();
}

// Qt's print dialog texts the Brazilian catalogue alone would give.
TEST(QtTranslations, PrintTextsAreNotBrazilian) {
    const QString out = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
    if (out == QStringLiteral("Print to File (PDF)")) GTEST_SKIP() << "Qt's translations are not installed";
    EXPECT_EQ(out, "Imprimir para ficheiro (PDF)");
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), "Pré-visualização da impressão");
}

// The chooser's "Data de modificação" column as Qt fills it: Portugal's dates, never "17 Dec".
TEST(QtTranslations, TheFileChooserShowsDatesOfPortugal) {
    if (!qEnvironmentVariableIsEmpty("LC_ALL")) GTEST_SKIP() << "LC_ALL chooses every locale category";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("DMR_001.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime when(QDate(2026, 12, 17), QTime(10, 30));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    QFileSystemModel model;
    QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
    model.setRootPath(dir.path());
    ASSERT_TRUE(loaded.wait(5000));
    const QModelIndex entry = model.index(path, 3);
    ASSERT_TRUE(entry.isValid());
    const QString shown = model.data(entry).toString();
    EXPECT_EQ(shown, QLocale(QLocale::Portuguese, QLocale::Portugal).toString(when, QLocale::ShortFormat))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Dec"))) << shown.toStdString();
}

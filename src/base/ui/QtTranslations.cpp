#include "base/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavernix::ui {

bool InstallQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // Later translators are searched first: the Brazilian catalogue of qtbase (complete
    // for Qt 6) goes in first, the European ones over it.
    for (const char* name : {"qtbase_pt_BR", "qtbase_pt_PT", "qt_pt_PT"}) {
        auto* t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(name), folder) && !t->isEmpty() && QCoreApplication::installTranslator(t))
            any = true;
        else
            delete t;
    }
    return any;
}

} // namespace tavernix::ui

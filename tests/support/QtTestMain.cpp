#include <QApplication>
#include <gtest/gtest.h>

#include "base/ui/KeyboardRules.h"
#include "base/ui/QtTranslations.h"

// Widget and rendering tests need one application object for the whole run.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    tavernix::ui::UsePortugueseDates();
    QApplication app(argc, argv);
    // The program's own start-up does the same: Qt's buttons and dialogs speak Portuguese.
    tavernix::ui::InstallQtTranslations(app);
    tavernix::ui::InstallKeyboardRules(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

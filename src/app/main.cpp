// tavernix: the desktop program.
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "reports/ui/ReportWindows.h"
#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "shell/StoreShellData.h"
#include "base/UserError.h"
#include "shell/ui/DesktopWiring.h"
#include "shell/ui/QtDialogService.h"
#include "shell/ui/Screenshots.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/TavernixApplication.h"
#include "store/DataModule.h"
#include "utilities/Backups.h"
#include "utilities/Update.h"

using namespace tavernix;

namespace {

// --home DIR and --screenshots OUT; Qt's own options are left to Qt.
struct Options {
    std::string home;
    std::string screenshots;
    bool startupTime = false; // print the time to the sign-in page and exit (benchmarks)
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name, std::string& out) {
            const std::string eq = std::string(name) + "=";
            if (a == name && i + 1 < argc) {
                out = argv[++i];
                return true;
            }
            if (a.rfind(eq, 0) == 0) {
                out = a.substr(eq.size());
                return true;
            }
            return false;
        };
        if (a == "--startup-time") o.startupTime = true;
        else if (!value("--home", o.home)) value("--screenshots", o.screenshots);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // A release fetched by the update command waits beside the program's folder; it takes the
    // place of this one now, before anything is open, and the new program starts instead.
    {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
        if (!ec && utilities::SwitchInStagedRelease(exe.parent_path())) {
            const std::string path = exe.string();
            ::execv(path.c_str(), argv);
        }
    }
#endif
    QElapsedTimer started;
    started.start();
    const Options options = parseOptions(argc, argv);
    ui::TavernixApplication app(argc, argv);
    ui::QtDialogService dialogs;
    SetDialogService(&dialogs);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));

    ProgramIdentity id(ProgramIdentity::ResolveProgramFolder(options.home, QCoreApplication::applicationFilePath().toStdString()));

    ui::SplashWindow splash;
    splash.showWith(400, QString::fromStdString(id.DisplayName));
    ui::PaintAndWait(100);

    MainSettings main = MainSettings::Load(id.settings());
    ui::MainWindow form(id, main);
    store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder);

    // A restore cut off half-way (power, a crash) is undone before any database is opened.
    utilities::RecoverInterruptedRestore(id.UserDataPath());
    store::DataModule dm(id);
    dm.onStatus = [&splash](const std::string& text) {
        splash.dropStayOnTop();
        splash.setStatus(QString::fromStdString(text));
    };
    dm.Start(main.CurrentCompanyCode);
    shell::StoreShellData data(dm);
    form.setData(&data);
    reports::ui::RegisterReportWindows(form, id, dm);
    form.setSplash(&splash);
    ui::ConnectDesktop(form, id, main, dm);

    form.setWindowTitle(QString::fromStdString(id.DisplayName));
    QCoreApplication::setApplicationName(QString::fromStdString(id.ProgramName));
    splash.setCloseTimer(100);

    form.show();
    form.ShowPage(22);
    form.userNameEdit()->setFocus();
    QCoreApplication::processEvents();
    if (options.startupTime) {
        std::printf("%lld\n", static_cast<long long>(started.elapsed()));
        return 0;
    }

    if (!options.screenshots.empty()) {
        try {
            int n = ui::TakeScreenshots(form, QString::fromStdString(options.screenshots));
            n += ui::TakeMapScreenshots(id, dm, QString::fromStdString(options.screenshots));
            std::printf("%d imagens gravadas em %s\n", n, options.screenshots.c_str());
        } catch (const UserError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        form.close();
        return 0;
    }
    bool anyCompany = false;
    for (const auto& name : utilities::BackupFileNames(id.UserDataPath(), utilities::BackupScope::Global, {}))
        anyCompany = anyCompany || (name.rfind("Firma", 0) == 0 && name != "Firma999.abs");
    if (const auto reminder = utilities::BackupReminder(id.LastBackupDate, id.RemindBackupsDays, Date::today());
        reminder && anyCompany)
        QTimer::singleShot(0, &form, [text = *reminder] {
            ShowDialog(text, DialogKind::Information, Ok, std::string(" Cópias de segurança"));
        });
    return QApplication::exec();
}

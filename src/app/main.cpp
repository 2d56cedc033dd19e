// tavernix: the desktop program.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/Platform.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "base/ui/KeyboardRules.h"
#include "base/ui/QtTranslations.h"
#include "base/ui/ScreenFit.h"
#include "reports/ui/ReportWindows.h"
#include "shell/StoreShellData.h"
#include "shell/ui/DesktopWiring.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/QtDialogService.h"
#include "shell/ui/Screenshots.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TavernixApplication.h"
#include "store/DataModule.h"
#include "store/MaintenanceJournal.h"
#include "store/PaySettings.h"
#include "store/ui/SaveErrorQuestions.h"
#include "utilities/Backups.h"
#include "utilities/Update.h"

using namespace tavernix;

namespace {

// --home DIR, --screenshots OUT and --size-check [WxH]; Qt's own options are left to Qt.
struct Options {
    std::string home;
    std::string screenshots;
    bool startupTime = false; // print the time to the sign-in page and exit (benchmarks)
    bool sizeCheck = false;   // walk the windows as the screenshots do; fail if one is too big
    std::string sizeLimit;    // "1366x768"; the screen's size when not given
};

const char* const kHelp =
    "Utilização: tavernix [opções]\n"
    "\n"
    "Gestão de Pessoal Tavernix: o programa de secretária.\n"
    "\n"
    "Opções:\n"
    "  --home PASTA           usa PASTA como pasta do programa (também a variável TAVERNIX_HOME)\n"
    "  --screenshots PASTA    grava uma imagem PNG de cada janela em PASTA e termina\n"
    "  --size-check [LxA]     percorre as janelas e termina com 2 se alguma for maior que o ecrã\n"
    "                         (ou que LxA, p. ex. 1366x768)\n"
    "  --startup-time         mostra os milissegundos até à página de entrada e termina\n"
    "  -h, --help             mostra estas opções e termina\n"
    "\n"
    "As opções do Qt (-platform, -style, ...) são aceites como em qualquer programa Qt.\n"
    "Para trabalhar sem janelas use tavernix-cli (tavernix-cli --help).\n";

bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "-?")) return true;
    return false;
}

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
        if (a == "--startup-time")
            o.startupTime = true;
        else if (a == "--size-check") {
            o.sizeCheck = true;
            if (i + 1 < argc && std::strchr(argv[i + 1], 'x') && argv[i + 1][0] != '-') o.sizeLimit = argv[++i];
        } else if (a.rfind("--size-check=", 0) == 0) {
            o.sizeCheck = true;
            o.sizeLimit = a.substr(13);
        } else if (!value("--home", o.home))
            value("--screenshots", o.screenshots);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: the options are printed without a display or a program folder.
    if (wantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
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
    // Databases, exports, payslips and the settings file hold personal data: owner only.
    platform::RestrictNewFilesToOwner();
    const Options options = parseOptions(argc, argv);
    ui::UsePortugueseDates();
    ui::TavernixApplication app(argc, argv);
    ui::InstallQtTranslations(app);
    ui::FitEveryWindowToScreen(app);
    ui::InstallKeyboardRules(app);
    ui::QtDialogService dialogs;
    SetDialogService(&dialogs);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));

    ProgramIdentity id(
        ProgramIdentity::ResolveProgramFolder(options.home, QCoreApplication::applicationFilePath().toStdString()));

    ui::SplashWindow splash;
    splash.showWith(400, QString::fromStdString(id.DisplayName));
    ui::PaintAndWait(100);

    platform::RestrictDataFolder(id.UserDataPath());
    // An operation on the data files cut off half-way (power, a crash) is finished or undone
    // before any database is opened; one still running on another station keeps this one out.
    try {
        const Notices recovered = store::FinishInterruptedOperations(id.UserDataPath());
        if (!recovered.empty()) {
            splash.hide();
            ShowNotices(recovered);
            splash.show();
        }
    } catch (const UserError& e) {
        splash.hide();
        ShowDialog(e.what(), DialogKind::Error, Ok);
        return 1;
    }
    RemoveOutputLeftovers(id.UserDataPath());
    RemoveOutputLeftovers(id.ProgramFolder);
    RemoveListedOutputLeftovers(id.UserDataPath() / kOutputFolderList);
    NoteOutputFoldersIn(id.UserDataPath() / kOutputFolderList);
    utilities::RemoveBackupLeftovers(utilities::BackupFolder(id.ProgramFolder, std::nullopt));
    MainSettings main = MainSettings::Load(id.settings());
    if (!id.settings().problems().empty()) {
        std::string text;
        for (const auto& p : id.settings().problems())
            text += (text.empty() ? "" : "\r\n\r\n") + p;
        ShowDialog(text, DialogKind::Warning, Ok, std::string(" Configuração"));
    }
    ui::MainWindow form(id, main);
    Notices problems;
    store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder, &problems);
    ShowNotices(problems);

    store::DataModule dm(id);
    dm.onStatus = [&splash](const std::string& text) {
        splash.dropStayOnTop();
        splash.setStatus(QString::fromStdString(text));
    };
    if (const store::CompanyOpening started = dm.Start(main.CurrentCompanyCode); !started) {
        ShowNotices(dm.TakeNotices());
        if (started.missingFile) shell::CreateMissingCompanyFileAsking(dm, *started.missingFile);
    }
    ShowNotices(dm.TakeNotices());
    // The pay values are the common database's; the settings file only holds their copy.
    // Settings that cannot be trusted are told now, and every run refuses them until the
    // settings window confirms them.
    if (dm.commonOpen()) {
        try {
            Notices told;
            const MainSettings held = store::LoadPaySettings(dm.dbComum(), id.settings(), &told);
            for (const char* key : PaySettingKeys())
                SetPaySetting(main, key, PaySettingValue(held, key));
            ShowNotices(told);
        } catch (const UserError& e) {
            ShowDialog(e.what(), DialogKind::Warning, Ok, std::string(" Configuração"));
        }
    }
    shell::StoreShellData data(dm, store::ui::AskAfterSaveError);
    form.setData(&data);
    reports::ui::RegisterReportWindows(form, id, dm);
    form.setSplash(&splash);
    ui::ConnectDesktop(form, id, main, dm);

    form.setWindowTitle(QString::fromStdString(id.DisplayName));
    QCoreApplication::setApplicationName(QString::fromStdString(id.ProgramName));
    splash.setCloseTimer(100);

    form.show();
    form.ShowPage(shell::Page::SignIn);
    QCoreApplication::processEvents();
    if (options.startupTime) {
        std::printf("%lld\n", static_cast<long long>(started.elapsed()));
        return 0;
    }

    if (!options.screenshots.empty() || options.sizeCheck) {
        form.askBeforeExit = false;
        QTemporaryDir scratch;
        const QString folder =
            options.screenshots.empty() ? scratch.path() : QString::fromStdString(options.screenshots);
        QSize limit = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1366, 768);
        // A limit is given in screen pixels; windows are measured in scaled ones (at 125 %
        // a 1366x768 screen holds 1093x614).
        const qreal scale =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
        if (int w = 0, h = 0; std::sscanf(options.sizeLimit.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            limit = QSize(int(w / scale), int(h / scale));
        std::vector<QString> oversized;
        std::vector<QString> keyboard;
        if (options.sizeCheck) ui::NoteKeyboardFaults(&keyboard);
        try {
            int n = ui::TakeScreenshots(form, folder, options.sizeCheck ? &oversized : nullptr, limit);
            // The declaration and map windows are walked by the size check too.
            n += ui::TakeMapScreenshots(id, dm, folder);
            if (!options.screenshots.empty())
                std::printf("%d imagens gravadas em %s\n", n, options.screenshots.c_str());
            if (options.sizeCheck) {
                for (const QString& w : oversized)
                    std::printf("Janela maior que o ecrã de %dx%d: %s\n", limit.width(), limit.height(),
                                w.toUtf8().constData());
                for (const QString& f : keyboard)
                    std::printf("Teclado: %s\n", f.toUtf8().constData());
                std::printf("%d imagens verificadas, %zu janelas maiores que %dx%d, %zu faltas de teclado\n", n,
                            oversized.size(), limit.width(), limit.height(), keyboard.size());
            }
        } catch (const UserError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        form.close();
        return oversized.empty() && keyboard.empty() ? 0 : 2;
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

#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "base/ui/DateField.h"
#include "base/ui/Links.h"
#include "shell/GridExport.h"
#include "shell/SignIn.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {

int MainWindow::CompanyOpenWaitMs = 500;

QUrl HelpPageUrl(const ProgramIdentity& id, const std::string& topic) {
    const auto page = id.DocsFolder / (topic + ".html");
    return QUrl::fromLocalFile(QString::fromStdString(page.string()));
}

MainWindow::MainWindow(ProgramIdentity& id, MainSettings& main, QWidget* parent)
    : QMainWindow(parent), id_(id), main_(main) {
    setObjectName("Form1");
    setWindowTitle(q(id_.DisplayName));
    openUrl = [](const QUrl& url) { OpenLink(url); };
    startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };

    buildMenus();
    buildToolbar();
    buildSideMenu();
    buildPages();
    buildStatusBar();

    ApplyViewOptions();
    ApplyTheme(id_.ThemeIndex);

    // Creation ends on the sign-in page with the top dock, side menu and tabs hidden.
    showTopDock(false);
    sideDock_->hide();
    tabs_->hide();
    ShowPage(shell::Page::SignIn);
    resize(1024, 740);
}

MainWindow::~MainWindow() = default;

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == workDate_) {
            continue_->setFocus();
            return true;
        }
        for (auto& [page, lp] : lists_)
            if (watched == lp->grid && enter) {
                gridActivated(page);
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A stray "Sair" or Ctrl+X must not end a working session on a company unasked.
    if (companyOpened_ && askBeforeExit &&
        ShowDialog("Deseja sair do programa?", DialogKind::Confirmation, Yes | No, std::string(" Sair"), No) != Yes) {
        event->ignore();
        return;
    }
    QApplication::processEvents();
    const std::string code = data_ ? data_->currentCompanyCode() : main_.CurrentCompanyCode;
    if (id_.settings().readString(keys::SecInterface, keys::UltimaFirma, "999") != code)
        id_.settings().writeString(keys::SecInterface, keys::UltimaFirma, code);
    event->accept();
}

} // namespace tavernix::ui

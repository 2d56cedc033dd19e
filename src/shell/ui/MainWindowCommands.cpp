#include "base/ui/DateField.h"
#include "base/ui/ScreenFit.h"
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
#include "shell/GridExport.h"
#include "shell/SignIn.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {

// ---------------------------------------------------------------------------- dispatcher

void MainWindow::ExecuteOption(shell::Command command, int item) {
    using A = shell::CommandAction;
    using shell::Command;
    using shell::Page;
    const shell::CommandInfo* c = shell::FindCommand(command);
    if (!c) {
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(command));
        return;
    }
    switch (c->action) {
    case A::Page:
        clearSideSelections();
        showPageCommand(c->page);
        break;
    case A::Window:
        if (command == Command::Settings) {
            EnterModalOption(q(c->title));
            openSettingsWindow(false);
            LeaveModalOption();
            break;
        }
        // An unregistered window says "Opção não disponível" (openWindow) rather than nothing.
        openWindow(c->window, currentPage(), false, q(c->title), true);
        if (c->thenPage) ShowPage(*c->thenPage);
        break;
    case A::Redirect:
        ExecuteOption(c->target);
        break;
    case A::Help:
        openHelp(c->help);
        break;
    case A::Web:
        openUrl(QUrl(q(shell::WebAddressFor(id_.settings(), c->webKey))));
        break;
    case A::ToggleSideMenu:
        id_.ShowSideMenu = !id_.ShowSideMenu;
        ApplyViewOptions();
        id_.settings().writeBool(keys::SecInterface, keys::MostrarMenuLateral, id_.ShowSideMenu);
        break;
    case A::ToggleTitleTabs:
        id_.ShowTitleTabs = !id_.ShowTitleTabs;
        ApplyViewOptions();
        id_.settings().writeBool(keys::SecInterface, keys::MostrarAbas, id_.ShowTitleTabs);
        break;
    case A::ToggleToolbars:
        id_.ShowToolbars = !id_.ShowToolbars;
        ApplyViewOptions();
        id_.settings().writeBool(keys::SecInterface, keys::MostrarBarra, id_.ShowToolbars);
        break;
    case A::ResetView:
        id_.ShowSideMenu = id_.ShowTitleTabs = id_.ShowToolbars = true;
        id_.settings().writeBool(keys::SecInterface, keys::MostrarMenuLateral, true);
        id_.settings().writeBool(keys::SecInterface, keys::MostrarAbas, true);
        id_.settings().writeBool(keys::SecInterface, keys::MostrarBarra, true);
        break;
    case A::Update:
        if (!runUpdate) {
            ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(command));
            break;
        }
        if (runUpdate() == -1) close();
        break;
    case A::About:
        if (currentPage() == Page::Companies || currentPage() == Page::SignIn) {
            BeepWarning();
            break;
        }
        ShowDialog(id_.DisplayName + "\r\n\r\nVersão " + id_.VersionText + "\r\nPublicação " + id_.PublicationDate,
                   DialogKind::Information, Ok, "Acerca do " + id_.ProgramName);
        break;
    case A::SideMenuOnce:
        if (currentPage() == Page::Companies || currentPage() == Page::SignIn) {
            BeepWarning();
            break;
        }
        sideDock_->setVisible(sideDock_->isHidden());
        statusItems_[Command::SideMenuOnce]->setChecked(sideDock_->isHidden());
        break;
    case A::FullScreen:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    case A::ChangeUser:
        signInAgain(false);
        break;
    case A::ChangeWorkDate:
        signInAgain(true);
        break;
    case A::Calculator:
#ifdef Q_OS_WIN
        startProgram("calc.exe");
#else
    {
        bool started = false;
        for (const char* program : {"gnome-calculator", "kcalc", "galculator", "xcalc"})
            if (!QStandardPaths::findExecutable(program).isEmpty()) {
                startProgram(program);
                started = true;
                break;
            }
        if (!started) ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(command));
    }
#endif
        break;
    case A::Exit:
        close();
        break;
    case A::SideGroup:
        sideItemChosen(command, item);
        break;
    }
}

void MainWindow::sideItemChosen(shell::Command group, int index) {
    const shell::SideGroup* g = shell::FindSideGroup(group);
    if (!g || index < 0 || index >= static_cast<int>(g->items.size())) return;
    const shell::SideItem& it = g->items[static_cast<size_t>(index)];
    const shell::CommandInfo* c = shell::FindCommand(it.command);
    if (c && c->action == shell::CommandAction::Page) {
        showPageCommand(c->page);
        return;
    }
    if (c && c->action == shell::CommandAction::Window && it.title && hasWindow(c->window)) {
        openWindow(c->window, currentPage(), false, q(it.title), true);
    } else {
        ExecuteOption(it.command);
    }
    // Windows and utilities leave no choice marked behind them.
    if (auto* list = sideGroupList(group)) {
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void MainWindow::EnterModalOption(const QString& title) {
    savedTitle_ = titleLabel_->text();
    ReturnPage = currentPage();
    titleLabel_->setText(title);
    tabs_->setTabText(0, title);
    stack_->setCurrentIndex(0);
    shownPage_ = shell::Page::Blank;
}

void MainWindow::LeaveModalOption() {
    titleLabel_->setText(savedTitle_);
    tabs_->setTabText(0, savedTitle_);
    ShowPage(ReturnPage.value_or(shell::Page::Companies));
}

void MainWindow::ApplyViewOptions() {
    viewActions_[shell::Command::ToggleSideMenu]->setChecked(id_.ShowSideMenu);
    viewActions_[shell::Command::ToggleTitleTabs]->setChecked(id_.ShowTitleTabs);
    tabs_->setVisible(id_.ShowTitleTabs);
    if (sideDock_->isHidden() == id_.ShowSideMenu) {
        sideDock_->setVisible(id_.ShowSideMenu);
        statusItems_[shell::Command::SideMenuOnce]->setChecked(!id_.ShowSideMenu);
    }
    const auto [w, h] = shell::MinimumWindowSize(id_.ShowSideMenu, id_.ShowToolbars);
    // The written minimum gives way to a smaller screen (a laptop at 125 % has 1093×614).
    setMinimumSize(QSize(w, h).boundedTo(RoomOnScreen(this)));
}

void MainWindow::ApplyTheme(int theme) {
    theme = shell::NormalizeTheme(theme);
    if (theme != id_.ThemeIndex || !id_.settings().keyExists(keys::SecInterface, keys::TemaActivo)) {
        id_.ThemeIndex = theme;
        id_.settings().writeInt(keys::SecInterface, keys::TemaActivo, theme);
    }
    if (auto* a = themeAction(theme)) a->setChecked(true);
    ApplyThemePalette(theme);
}

} // namespace tavernix::ui

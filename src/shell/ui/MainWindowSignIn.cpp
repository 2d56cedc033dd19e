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
#include "shell/GridExport.h"
#include "shell/SignIn.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {

// ---------------------------------------------------------------------------- sign-in

void MainWindow::BtnLoginClick() {
    if (!data_) return;
    if (RefuseUntypedDates(this, " Inicio de Sessão")) return;
    const QDate d = workDate_->date();
    const Date chosen = d.isValid() ? Date(d.year(), d.month(), d.day()) : Date();
    const auto r =
        shell::AttemptSignIn(*data_, id_, userName_->text().toStdString(), userKey_->text().toStdString(), chosen);
    if (!r.ok) {
        QLineEdit* focus = r.focus == shell::SignInFocus::Key ? userKey_ : userName_;
        focus->setFocus();
        focus->selectAll();
        return;
    }
    finishSignIn();
    if (r.supervisorWithoutKey) askForSupervisorKey();
}

void MainWindow::askForSupervisorKey() {
    if (ShowDialog("O supervisor ainda não tem chave de acesso: quem souber o nome entra com todos os "
                   "direitos.\r\n\r\nDeseja definir agora a chave de acesso do supervisor?",
                   DialogKind::Confirmation, Yes | No, std::string(" Chave de Acesso"), Yes) != Yes)
        return;
    for (const auto& u : data_->users())
        if (u.name == id_.SignedUserName) {
            UsersWindow editor(this, *data_, false, u, QStringLiteral("Chave de Acesso do Supervisor"));
            editor.keyEdit()->setFocus();
            editor.exec();
            return;
        }
}

void MainWindow::finishSignIn() {
    onlyActive_->setChecked(id_.settings().readBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, false));
    PositionCompanyList();
    using shell::Command;
    using shell::Page;
    statusItems_[Command::ChangeUser]->setText(q(shell::UserStatusText(id_)));
    statusItems_[Command::ChangeUser]->setToolTip(q(shell::UserStatusHint(id_)).replace('\r', '\n'));
    statusItems_[Command::ChangeWorkDate]->setText(q(id_.WorkDate.toDisplay()));
    statusItems_[Command::SideMenuOnce]->show();
    {
        FreezeRedraw freeze(this);
        if (!ReturnPage || ReturnPage == Page::Companies || ReturnPage == Page::SignIn) {
            sideBox_->setCurrentIndex(0);
            if (auto* list = sideGroupList(Command::SideGeneral)) {
                const QSignalBlocker block(list);
                list->setCurrentRow(0);
            }
            ReturnPage = Page::Companies;
        } else {
            showTopDock(true);
            ApplyViewOptions();
        }
        ShowPage(*ReturnPage);
    }
    Settings& s = id_.settings();
    if (s.readInt(keys::SecConfig, keys::TabelaIrsAno, 2023) == 2023 &&
        s.keyExists(keys::SecConfig, keys::TabelaIrsAno) && !s.keyExists(keys::SecConfig, keys::TabelaIrs2023v3)) {
        EnterModalOption("Configuração");
        openSettingsWindow(true);
        LeaveModalOption();
    }
}

void MainWindow::signInAgain(bool focusDate) {
    if (currentPage() != shell::Page::SignIn) {
        FreezeRedraw freeze(this);
        ReturnPage = currentPage();
        ShowPage(shell::Page::SignIn);
        showTopDock(false);
        sideDock_->hide();
        tabs_->hide();
    }
    if (focusDate) {
        workDate_->setFocus();
    } else {
        userName_->clear();
        userKey_->clear();
        userName_->setFocus();
    }
}

} // namespace tavernix::ui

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

// ---------------------------------------------------------------------------- windows

void MainWindow::openSettingsWindow(bool pressSave) {
    SettingsWindow window(this, id_, main_, taxChoice_);
    if (commonDatabase) window.setCommonDatabase(commonDatabase());
    window.prepare();
    if (pressSave) {
        window.show();
        PaintAndWait(100);
        window.save();
        return;
    }
    if (onSettingsWindow) {
        window.show();
        onSettingsWindow(window);
        return;
    }
    window.exec();
}

void MainWindow::openWindow(const std::string& id, shell::Page page, bool insertMode, const QString& title,
                            bool modal) {
    auto it = windows_.find(id);
    if (it == windows_.end()) {
        // A command whose window is not part of this build says so rather than doing nothing.
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, std::string("Informação"));
        return;
    }
    WindowRequest request{id, shell::PageNumber(page), currentRow(page) ? currentRow(page)->key : std::string(),
                          insertMode};
    if (modal) EnterModalOption(title);
    it->second(*this, request);
    if (modal)
        LeaveModalOption();
    else
        RefreshPage();
}

void MainWindow::openRequest(QWidget& parent, const WindowRequest& request) {
    auto it = windows_.find(request.id);
    if (it == windows_.end()) {
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, std::string("Informação"));
        return;
    }
    it->second(parent, request);
}

void MainWindow::refreshAfterChange() {
    applyCompanyCaptions();
    RefreshPage();
}

void MainWindow::openHelp(shell::HelpEntry entry) {
    const std::string topic = shell::HelpTopicFor(entry);
    openUrl(HelpPageUrl(id_, topic));
}

void MainWindow::gridActivated(shell::Page page) {
    using shell::Page;
    switch (page) {
    case Page::Companies:
        SelectCompany();
        break;
    case Page::Employees:
        pageButtonClicked(Page::Employees, "&Editar / Ver");
        break;
    case Page::Processing:
        pageButtonClicked(Page::Processing, "Processamento Manual");
        break;
    case Page::AnnualIncome:
        pageButtonClicked(Page::AnnualIncome, "&Ver / Editar");
        break;
    default:
        // The dated tables of the tax-table page are read only.
        if (shell::IsTablePage(page) && !(page == Page::TaxTable && main_.Irs2023T2)) tableInsertEdit(page, false);
    }
}

void MainWindow::SelectCompany() {
    const shell::ListRow* row = currentRow(shell::Page::Companies);
    if (!row || !data_) {
        BeepWarning();
        return;
    }
    OpenCompany(row->key);
}

bool MainWindow::OpenCompany(std::string code) {
    ResetListIndex();
    if (splash_) {
        splash_->showWith(400, q(id_.DisplayName), "A abrir a firma ...");
        PaintAndWait(CompanyOpenWaitMs);
    }
    bool ok = false;
    try {
        ok = data_->openCompany(code);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::nullopt : std::optional(e.title()));
    }
    if (ok) {
        companyOpened_ = true;
        FreezeRedraw freeze(this);
        main_.CurrentCompanyCode = code;
        sideBox_->setCurrentIndex(0);
        if (auto* list = sideGroupList(shell::Command::SideGeneral)) {
            const QSignalBlocker block(list);
            list->setCurrentRow(1);
        }
        ShowPage(shell::Page::Processing);
        showTopDock(true);
        ApplyViewOptions();
    } else {
        lists_[shell::Page::Companies]->grid->setFocus();
    }
    if (splash_) splash_->close();
    return ok;
}

void MainWindow::pageButtonClicked(shell::Page page, const QString& caption) {
    using shell::Page;
    const bool empty = !lists_[page]->model->rowCount();
    auto needRow = [&](const char* window) {
        if (empty)
            BeepWarning();
        else
            openWindow(window, page, false, {}, false);
    };
    if (page == Page::Companies) {
        if (caption == "&Seleccionar")
            SelectCompany();
        else if (caption == "&Editar / Ver")
            needRow("Firma");
        else if (caption == "&Nova Firma")
            openWindow("NovaFirma", Page::Companies, true, {}, false);
        else if (caption == "Apagar Firma")
            needRow("ApagarFirma");
        else if (caption == "&Imprimir")
            PrintCurrentGrid();
        return;
    }
    if (page == Page::Employees) {
        if (caption == "&Editar / Ver")
            needRow("Funcionario");
        else if (caption == "&Novo Funcionário")
            openWindow("NovoFuncionario", Page::Employees, true, {}, false);
        else if (caption == "Apagar  Funcionário")
            needRow("ApagarFuncionario");
        else if (caption == "Imprimir")
            ExecuteOption(shell::Command::EmployeeSheets);
        return;
    }
    if (page == Page::Processing) {
        if (caption == "Processamento Automatico")
            openWindow("ProcessamentoAutomatico", Page::Processing, false, {}, false);
        else if (caption == "Processamento Manual")
            needRow("ProcessamentoManual");
        else if (caption == "Processamentos efectuados")
            openWindow("ProcessamentosEfectuados", Page::Processing, false, {}, false);
        else if (caption == "Ficha do Funcionário")
            needRow("Funcionario");
        else if (caption == "Ajuda")
            openHelp(shell::HelpEntry::ProcessingPage);
        return;
    }
    if (page == Page::AnnualIncome) {
        if (caption == "&Ver / Editar")
            needRow("AcumuladosVer");
        else if (caption == "Limpar")
            openWindow("AcumuladosLimpar", Page::AnnualIncome, false, {}, false);
        else if (caption == "&Recalcular")
            openWindow("AcumuladosRecalcular", Page::AnnualIncome, false, {}, false);
        else if (caption == "Individual")
            needRow("DeclaracaoIndividual");
        else if (caption == "Colectiva")
            openWindow("DeclaracaoColectiva", Page::AnnualIncome, false, {}, false);
        else if (caption == "Ajuda")
            openHelp(shell::HelpEntry::AnnualIncomePage);
        else
            ShowDialog("Opção ainda não implementada.", DialogKind::Warning, Ok, "Informação");
        return;
    }
    if (caption == "&Inserir")
        tableInsertEdit(page, true);
    else if (caption == "&Editar")
        tableInsertEdit(page, false);
    else if (caption == "Apagar")
        tableDelete(page);
    else if (caption == "Imprimir")
        PrintCurrentGrid();
}

void MainWindow::tableInsertEdit(shell::Page page, bool insert) {
    using shell::Page;
    const shell::ListRow* row = currentRow(page);
    if (!insert && !row) {
        BeepWarning();
        return;
    }
    if (page == Page::Users && !id_.SignedUserIsSupervisor) return;
    if (!insert && (page == Page::PaymentMethods || page == Page::Insurers) && row->locked) {
        ShowDialog("Este código não pode ser editado.", DialogKind::Warning, Ok, " Registo protegido");
        return;
    }
    InsertMode = insert;
    if (page == Page::Users) {
        shell::UserRecord user;
        if (!insert)
            for (const auto& u : data_->users())
                if (u.id == row->key) user = u;
        UsersWindow editor(this, *data_, insert, user, windowTitle());
        editor.exec();
        RefreshPage();
    } else if (page == Page::ItemGroups) {
        if (!insert) openWindow("EditorGrupos", Page::ItemGroups, false, {}, false);
    } else {
        openWindow("Editor" + std::to_string(shell::PageNumber(page)), page, insert, {}, false);
    }
    lists_[page]->grid->setFocus();
}

void MainWindow::tableDelete(shell::Page page) {
    const shell::ListRow* row = currentRow(page);
    if (!row || !data_) {
        BeepWarning();
        return;
    }
    if (page == shell::Page::Users) {
        if (!id_.SignedUserIsSupervisor) return;
        for (const auto& u : data_->users())
            if (u.id == row->key && shell::DeleteUserConfirmed(*data_, u)) RefreshPage();
        return;
    }
    if (row->locked) {
        ShowDialog("Este código não pode ser apagado.", DialogKind::Warning, Ok, " Registo protegido");
        return;
    }
    const std::string key = row->key;
    const std::string deleteWindow = "Apagar" + std::to_string(shell::PageNumber(page));
    if (hasWindow(deleteWindow)) {
        openWindow(deleteWindow, page, false, {}, false);
        return;
    }
    if (!shell::ConfirmDeleteItem("Código " + key, row->description)) return;
    if (data_->deleteRow(page, key)) {
        BeepWarning();
        RefreshPage();
    }
}

} // namespace tavernix::ui

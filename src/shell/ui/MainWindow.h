#pragma once
// The main window: the frame around the page area (menu bar and icon toolbar, the side menu,
// the status bar, the title and tabs) and the windows the other parts register with it.
// Its parts each have a class of their own: the list pages (ListPages), the commands and
// their handlers (MainCommands) and the sign-in page (SignInPage).

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/MainSettings.h"
#include "base/ui/WindowRegistry.h"
#include "shell/Commands.h"
#include "shell/ProgramConfig.h"
#include "shell/ShellData.h"

class QAction;
class QCheckBox;
class QDockWidget;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolBar;
class QToolBox;
class QToolButton;

namespace tavernix {
namespace store {
class Database;
}
class ProgramIdentity;
} // namespace tavernix

namespace tavernix::ui {

class ListPages;
class MainCommands;
class RowTableModel;
class SignInPage;
class SplashWindow;
class TaxTablePage;

class MainWindow : public QMainWindow, public WindowRegistry {
    Q_OBJECT
public:
    MainWindow(ProgramIdentity& id, MainSettings& main, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setData(shell::ShellData* data);
    shell::ShellData* data() const { return data_; }
    void setSplash(SplashWindow* splash) { splash_ = splash; }
    void setTaxTableChoice(shell::TaxTableChoice choice) { taxChoice_ = std::move(choice); }
    // Opens the window `id` when its part of the program is present; otherwise the command
    // says "Opção não disponível".
    void registerWindow(WindowId id, WindowOpener opener) override;
    void registerPageWindow(WindowId id, int page, WindowOpener opener) override;
    bool hasWindow(WindowId id, int page = 0) const override;
    void openRequest(QWidget& parent, const WindowRequest& request) override;
    void refreshAfterChange() override;

    // Runs a command of the menus, toolbars, side menu and status bar (MainCommands).
    void ExecuteOption(shell::Command command, int item = -1);
    void EnterModalOption(const QString& title);
    void LeaveModalOption();
    void ApplyViewOptions();
    void ApplyTheme(int theme);
    void ShowPage(shell::Page page);
    void ResetListIndex();
    void PositionCompanyList();
    // Re-reads the list of the page shown.
    void RefreshPage();

    shell::Page currentPage() const;
    QString pageTitle() const;
    std::optional<shell::Page> ReturnPage;
    bool InsertMode = false;
    QString PrintTitle;
    int PrintMarginLeft = 6;
    int PrintMarginRight = 6;

    // "&Continuar" of the sign-in page.
    void BtnLoginClick();
    // The company list.
    void SelectCompany();
    // Opens a company as selecting it in the list does; false when it could not be opened.
    bool OpenCompany(std::string code); // by value: the list it may come from is reloaded

    QTableView* grid(shell::Page page) const;
    RowTableModel* model(shell::Page page) const;
    QPushButton* pageButton(shell::Page page, shell::PageAction action) const;
    // Closing asks for confirmation once a company has been opened (off for the screenshot
    // and size-check modes, which close the window themselves).
    bool askBeforeExit = true;
    bool companyOpened() const { return companyOpened_; }
    QToolButton* statusItem(shell::Command command) const;
    QAction* themeAction(int theme) const;
    QAction* viewAction(shell::Command command) const;
    QListWidget* sideGroupList(shell::Command group) const;
    TaxTablePage* taxTablePage() const { return taxTable_; }
    bool topDockVisible() const;

    // Seams: opening a web page or help page, starting a program, the update check.
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const QString& program)> startProgram;
    std::function<int()> runUpdate;
    // The settings window shown by Command::Settings (tests look at it while open).
    std::function<void(QDialog&)> onSettingsWindow;
    // The common database whose yearly parameters the settings window edits (none: not shown).
    std::function<store::Database*()> commonDatabase;
    static int CompanyOpenWaitMs;

    // Prints the grid of the page shown, on the printer given or one the user chooses.
    void PrintCurrentGrid(QPrinter* printer = nullptr);
    // Writes the grid of a page (selection or all) to a file of the type.
    void ExportGrid(shell::Page page, bool selectionOnly, const QString& fileName, int typeIndex);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The commands act on the frame as its own methods would.
    friend class MainCommands;

    void buildToolbar();
    void buildSideMenu();
    void buildStatusBar();
    void buildPages();
    QWidget* buildCompaniesPage();
    void showTopDock(bool show);
    void clearSideSelections();
    void showPageCommand(shell::Page page);
    QString showIncomeTaxPage(); // the tax-table page; returns its title
    void openWindow(WindowId id, shell::Page page, bool insertMode, const QString& title, bool modal);
    void applyCompanyCaptions();
    void finishSignIn();
    void signInAgain(bool focusDate);
    const shell::ListRow* currentRow(shell::Page page) const;

    ProgramIdentity& id_;
    MainSettings& main_;
    shell::ShellData* data_ = nullptr;
    TaxTablePage* taxTable_ = nullptr;
    SplashWindow* splash_ = nullptr;
    shell::TaxTableChoice taxChoice_;
    // The page windows are registered under their page; the others under page 0.
    std::map<std::pair<WindowId, int>, WindowOpener> windows_;

    MainCommands* commands_ = nullptr;
    ListPages* lists_ = nullptr;
    SignInPage* signIn_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* companyLabel_ = nullptr;
    QDockWidget* sideDock_ = nullptr;
    QToolBox* sideBox_ = nullptr;
    std::map<shell::Command, QListWidget*> sideLists_;
    std::map<shell::Command, QToolButton*> statusItems_;
    bool companyOpened_ = false;
    QCheckBox* onlyActive_ = nullptr;
    QString savedTitle_;
    shell::Page shownPage_ = shell::Page::SignIn;
};

// Opens a help topic page of the Docs folder.
QUrl HelpPageUrl(const ProgramIdentity& id, const std::string& topic);

} // namespace tavernix::ui

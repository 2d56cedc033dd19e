#pragma once
// The main window: menu bar and icon toolbar, the side menu, the page area with one page
// per list, the status bar, and the one dispatcher ExecuteOption through which every
// menu entry, button, side-menu choice and status item runs its command.

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MainSettings.h"
#include "base/ui/WindowRegistry.h"
#include "shell/Commands.h"
#include "shell/ProgramConfig.h"
#include "shell/ShellData.h"

namespace tavernix::ui {
class DateField;
}

class QAction;
class QActionGroup;
class QCheckBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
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

class RowTableModel;
class SplashWindow;
class TaxTablePage;
class MainWindow;

class MainWindow : public QMainWindow, public WindowRegistry {
    Q_OBJECT
public:
    MainWindow(ProgramIdentity& id, MainSettings& main, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setData(shell::ShellData* data) { data_ = data; }
    shell::ShellData* data() const { return data_; }
    void setSplash(SplashWindow* splash) { splash_ = splash; }
    void setTaxTableChoice(shell::TaxTableChoice choice) { taxChoice_ = std::move(choice); }
    // Opens the window `id` when its part of the program is present; otherwise the command
    // does nothing.
    void registerWindow(const std::string& id, WindowOpener opener) override { windows_[id] = std::move(opener); }
    bool hasWindow(const std::string& id) const override { return windows_.count(id) != 0; }
    void openRequest(QWidget& parent, const WindowRequest& request) override;
    void refreshAfterChange() override;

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

    // The sign-in page.
    QLineEdit* userNameEdit() const { return userName_; }
    QLineEdit* userKeyEdit() const { return userKey_; }
    tavernix::ui::DateField* workDateEdit() const { return workDate_; }
    void BtnLoginClick();
    // A supervisor who entered with the empty key is offered the users' editor to set one.
    void askForSupervisorKey();
    // The company list.
    void SelectCompany();
    // Opens a company as selecting it in the list does; false when it could not be opened.
    bool OpenCompany(std::string code); // by value: the list it may come from is reloaded
    QCheckBox* onlyActiveBox() const { return onlyActive_; }

    QTableView* grid(shell::Page page) const;
    RowTableModel* model(shell::Page page) const;
    QLabel* footer(shell::Page page) const;
    QLabel* totals(shell::Page page) const;
    // Closing asks for confirmation once a company has been opened (off for the screenshot
    // and size-check modes, which close the window themselves).
    bool askBeforeExit = true;
    bool companyOpened() const { return companyOpened_; }
    QPushButton* pageButton(shell::Page page, const QString& caption) const;
    QDockWidget* sideDock() const { return sideDock_; }
    QToolBar* toolBar() const { return toolbar_; }
    QTabBar* tabBar() const { return tabs_; }
    QToolButton* statusItem(shell::Command command) const;
    QAction* themeAction(int theme) const;
    QAction* viewAction(shell::Command command) const;
    QListWidget* sideGroupList(shell::Command group) const;
    QToolBox* sideBox() const { return sideBox_; }
    QLabel* companyLabel() const { return companyLabel_; }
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListPage;
    void buildMenus();
    void buildToolbar();
    void buildSideMenu();
    void buildStatusBar();
    void buildPages();
    QWidget* buildSignInPage();
    QWidget* buildSmallToolbar(QWidget* parent);
    ListPage& makeListPage(shell::Page page, const std::vector<QString>& buttons);
    QAction* command(QMenu* menu, const QString& caption, shell::Command command, const QKeySequence& key = {});
    void showTopDock(bool show);
    void clearSideSelections();
    void showPageCommand(shell::Page page);
    QString showIncomeTaxPage(); // the tax-table page; returns its title
    void openWindow(const std::string& id, shell::Page page, bool insertMode, const QString& title, bool modal);
    void pageButtonClicked(shell::Page page, const QString& caption);
    void tableInsertEdit(shell::Page page, bool insert);
    void tableDelete(shell::Page page);
    void gridActivated(shell::Page page);
    void openHelp(shell::HelpEntry entry);
    void applyCompanyCaptions();
    void sideItemChosen(shell::Command group, int index);
    void showGridMenu(shell::Page page, const QPoint& pos);
    void updateTotals(shell::Page page);
    void finishSignIn();
    void signInAgain(bool focusDate);
    void openSettingsWindow(bool pressSave);
    const shell::ListRow* currentRow(shell::Page page) const;

    ProgramIdentity& id_;
    MainSettings& main_;
    shell::ShellData* data_ = nullptr;
    TaxTablePage* taxTable_ = nullptr;
    SplashWindow* splash_ = nullptr;
    shell::TaxTableChoice taxChoice_;
    std::map<std::string, WindowOpener> windows_;

    QStackedWidget* stack_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* companyLabel_ = nullptr;
    QMenu* processingMenu_ = nullptr;
    QDockWidget* sideDock_ = nullptr;
    QToolBox* sideBox_ = nullptr;
    std::map<shell::Command, QListWidget*> sideLists_;
    std::map<shell::Command, QToolButton*> statusItems_;
    std::map<int, QAction*> themeActions_;
    std::map<shell::Command, QAction*> viewActions_;
    QActionGroup* themeGroup_ = nullptr;
    std::map<shell::Page, std::unique_ptr<ListPage>> lists_;
    std::map<shell::Page, std::string> order_;
    bool companyOpened_ = false;
    QLineEdit* userName_ = nullptr;
    QLineEdit* userKey_ = nullptr;
    tavernix::ui::DateField* workDate_ = nullptr;
    QPushButton* continue_ = nullptr;
    QCheckBox* onlyActive_ = nullptr;
    QString savedTitle_;
    shell::Page shownPage_ = shell::Page::SignIn;
};

// Opens a help topic page of the Docs folder.
QUrl HelpPageUrl(const ProgramIdentity& id, const std::string& topic);

} // namespace tavernix::ui

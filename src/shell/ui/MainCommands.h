#pragma once
// The commands of the main window: the menus that carry them (the menu bar and the small
// menu bars of the companies' and sign-in pages) and what each command, side-menu item,
// page button and chosen row does. Every entry runs through execute(), by its number.

#include <QObject>
#include <QString>
#include <map>

#include "shell/Commands.h"

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

namespace tavernix::ui {

class MainWindow;

class MainCommands : public QObject {
    Q_OBJECT
public:
    explicit MainCommands(MainWindow& window);

    void buildMenus(QMenuBar& bar);
    // The menu bar row of the pages shown without the main menus (companies, sign-in).
    QWidget* buildSmallToolbar(QWidget* parent);

    void execute(shell::Command command, int item = -1);
    void pageAction(shell::Page page, shell::PageAction action);
    // Enter or a double click on a row of the page.
    void rowChosen(shell::Page page);
    void openHelp(shell::HelpEntry entry);
    void openSettingsWindow(bool pressSave);
    // Shows the company's name in the "&Processamento" menu.
    void setProcessingCaption(const QString& caption);

    QAction* themeAction(int theme) const;
    QAction* viewAction(shell::Command command) const;

private:
    QAction* command(QMenu* menu, const QString& caption, shell::Command command, const QKeySequence& key);
    QAction* command(QMenu* menu, const QString& caption, shell::Command command);
    void sideItemChosen(shell::Command group, int index);
    void tableInsertEdit(shell::Page page, bool insert);
    void tableDelete(shell::Page page);
    void runCalculator();

    MainWindow& w_;
    QMenu* processingMenu_ = nullptr;
    std::map<int, QAction*> themeActions_;
    std::map<shell::Command, QAction*> viewActions_;
};

} // namespace tavernix::ui

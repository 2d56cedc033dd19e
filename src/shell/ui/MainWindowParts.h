#pragma once
// What the files of the main window share: the list page record and small helpers. The main
// window is split by responsibility: MainWindow.cpp (life and events), MainWindowBuild.cpp
// (menus, toolbar, side menu, status bar, pages), MainWindowPages.cpp (showing and refreshing
// pages), MainWindowCommands.cpp (the dispatcher), MainWindowSignIn.cpp,
// MainWindowWindows.cpp (opening the other windows, companies) and MainWindowGrids.cpp
// (grid export and printing).

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <map>
#include <string>

#include "shell/ui/MainWindow.h"
#include "shell/ui/RowTableModel.h"

namespace tavernix::ui {

struct MainWindow::ListPage {
    QWidget* widget = nullptr;
    QTableView* grid = nullptr;
    RowTableModel* model = nullptr;
    QLabel* footer = nullptr;
    QLabel* totals = nullptr; // sums of the amount columns, beside the count
    std::map<QString, QPushButton*> buttons;
};

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
inline QString q(const char* s) {
    return QString::fromUtf8(s);
}

// Stops repainting of a window for the life of the object.
struct FreezeRedraw {
    explicit FreezeRedraw(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~FreezeRedraw() { w_->setUpdatesEnabled(true); }
    QWidget* w_;
};

// F1 and the help button of the small toolbar: the sign-in page has a topic of its own.
inline shell::HelpEntry helpForPage(shell::Page page) {
    return page == shell::Page::SignIn ? shell::HelpEntry::SignInPage : shell::HelpEntry::Instructions;
}

} // namespace tavernix::ui

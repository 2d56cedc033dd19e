#pragma once
// The list pages of the main window's page area: per page a grid over the page's rows, the
// buttons above it, the count below it and the sums of its amount columns; reading a page's
// rows again, keeping the row selected, printing the grid and saving it to a file.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/Commands.h"
#include "shell/ShellData.h"

class QLabel;
class QPoint;
class QPrinter;
class QPushButton;
class QTableView;
class QWidget;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::ui {

class RowTableModel;

class ListPages : public QObject {
    Q_OBJECT
public:
    ListPages(QWidget& window, ProgramIdentity& id);
    ~ListPages() override;

    // Builds the page with the buttons shell::PageButtons gives it; the page's widget is
    // added to the page area by the caller.
    QWidget* build(shell::Page page);
    bool has(shell::Page page) const { return pages_.count(page) != 0; }

    QWidget* widget(shell::Page page) const;
    QTableView* grid(shell::Page page) const;
    RowTableModel* model(shell::Page page) const;
    QLabel* footer(shell::Page page) const;
    QLabel* totals(shell::Page page) const;
    QPushButton* button(shell::Page page, shell::PageAction action) const;
    const shell::ListRow* currentRow(shell::Page page) const;

    // Reads the page's rows again and selects the row of `keep`, else (empty) the row of
    // `preferred`, or on the companies' page the first code not below it.
    void refresh(shell::Page page, shell::ShellData& data, const shell::ListQuery& query, const std::string& preferred);
    // Back to the order the page's data comes in.
    void clearSort(shell::Page page);

    // Prints the page's grid under `title`, on the printer given or one the user chooses.
    void print(shell::Page page, const QString& title, int marginLeft, int marginRight, QPrinter* target);
    // Writes the page's grid (selection or all) to a file of the type.
    void exportGrid(shell::Page page, bool selectionOnly, const QString& fileName, int typeIndex);

    // A button of a page was pressed; a row was chosen (Enter or a double click).
    std::function<void(shell::Page, shell::PageAction)> onAction;
    std::function<void(shell::Page)> onRowChosen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page;
    void updateTotals(shell::Page page);
    void showGridMenu(shell::Page page, const QPoint& pos);

    QWidget& window_;
    ProgramIdentity& id_;
    std::map<shell::Page, std::unique_ptr<Page>> pages_;
};

} // namespace tavernix::ui

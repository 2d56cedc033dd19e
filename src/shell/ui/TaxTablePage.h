#pragma once
// The income-tax page of the main window while the withholding goes by the date of the pay:
// the table in force on the working date in the settings' zone, named with its zone, period
// and legal basis, and boxes above the page's grid to look at any other zone, period or
// table. The grid, its model and footer stay the page's own, so printing and export work as
// on every list. Rows are never edited here: a year's tables arrive whole, from their scripts
// or from a file in the published layout, checked before anything is stored.

#include <QString>
#include <QWidget>
#include <string>

#include "base/Date.h"
#include "payroll/tax/IrsTables.h"
#include "shell/ShellData.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tavernix::store {
class Database;
}

namespace tavernix::ui {

class RowTableModel;

class TaxTablePage : public QWidget {
    Q_OBJECT
public:
    // Fills `grid` (whose model is `model`) and `footer`, which the list page owns.
    TaxTablePage(QWidget* parent, QTableView* grid, RowTableModel* model, QLabel* footer);

    // Reads the dated tables of the common database and shows the period in force on `date`
    // in `zone` (0 mainland, 1 Azores, 2 Madeira), all its tables.
    void showFor(store::Database* common, const Date& date, int zone);

    // "Tabela de IRS do Continente em vigor a 17-12-2026" (the page's title).
    QString title() const;
    // What the grid shows: zone, period with its basis and the table chosen.
    QString caption() const;

    // Loads a year's tables of a zone from a file (the published CSV layout) and shows them;
    // the refusal or the outcome goes to the dialog service. True when loaded.
    bool importTables(const QString& file, int zone, const Date& from, const QString& basis);
    // Asks for the file, zone, date and basis, then imports.
    void askImport();

    QComboBox* zoneBox() const { return zone_; }
    QPushButton* importButton() const { return import_; }
    QComboBox* periodBox() const { return period_; }
    QComboBox* tableBox() const { return table_; }
    QTableView* grid() const { return grid_; }
    RowTableModel* model() const { return model_; }
    QLabel* captionLabel() const { return caption_; }
    QLabel* footer() const { return footer_; }

signals:
    void titleChanged(const QString& title);

private:
    void fillPeriods(const Date& shown);
    void fillTables();
    void fillRows();
    const payroll::DatedPeriod* shownPeriod() const;

    payroll::DatedIrsTables tables_;
    store::Database* common_ = nullptr;
    QPushButton* import_ = nullptr;
    Date date_;
    bool filling_ = false;
    QComboBox* zone_ = nullptr;
    QComboBox* period_ = nullptr;
    QComboBox* table_ = nullptr;
    QLabel* caption_ = nullptr;
    QTableView* grid_ = nullptr;
    RowTableModel* model_ = nullptr;
    QLabel* footer_ = nullptr;
};

// The rows the page shows for one period and situation code (0: every code), as texts.
shell::ListData TaxTableListData(const payroll::DatedPeriod& period, int code);
// "01-01-2026 em diante" or "01-10-2025 a 31-12-2025".
std::string TaxPeriodText(const payroll::DatedPeriod& period);

} // namespace tavernix::ui

#pragma once
// The income-tax page of the main window while the withholding goes by the date of the pay:
// the table in force on the working date in the settings' zone, named with its zone, period
// and legal basis, and boxes above the page's grid to look at any other zone, period or
// table. The grid, its model and footer stay the page's own, so printing and export work as
// on every list. Nothing here is edited: the dated tables change only through their scripts.

#include <QString>
#include <QWidget>
#include <string>

#include "base/Date.h"
#include "payroll/tax/IrsTables.h"
#include "shell/ShellData.h"

class QComboBox;
class QLabel;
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

    QComboBox* zoneBox() const { return zone_; }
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

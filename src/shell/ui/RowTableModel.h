#pragma once
// One table model for every list of the main window: the columns and rows a page's data
// gives, inactive rows in grey italics, sorted by any column on the client (amounts as
// numbers, dates as dates), the order kept when the page's data is refreshed.

#include <QAbstractTableModel>

#include "shell/ShellData.h"

namespace tavernix::ui {

class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowTableModel(QObject* parent = nullptr);

    void setData(shell::ListData data);
    const shell::ListData& data() const { return data_; }
    const shell::ListRow* row(int r) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void sort(int column, Qt::SortOrder order) override;
    // Back to the order the data came in (the page's own order); -1 while unsorted.
    void clearSort();
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

private:
    void sortRows();

    shell::ListData data_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace tavernix::ui

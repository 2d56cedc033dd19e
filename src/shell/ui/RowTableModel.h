#pragma once
// One table model for every list of the main window: the columns and rows a page's data
// gives, inactive rows in grey italics, sorting by a column handed back to the data layer.

#include <QAbstractTableModel>
#include <functional>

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

    // Called with the field of a sortable column whose title was clicked.
    std::function<void(const std::string& field)> onSortRequested;
    void sort(int column, Qt::SortOrder order) override;

private:
    shell::ListData data_;
};

} // namespace tavernix::ui

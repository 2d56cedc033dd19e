#include "shell/ui/RowTableModel.h"

#include <QColor>
#include <QFont>

namespace tavernix::ui {

RowTableModel::RowTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowTableModel::setData(shell::ListData data) {
    beginResetModel();
    data_ = std::move(data);
    endResetModel();
}

const shell::ListRow* RowTableModel::row(int r) const {
    return r >= 0 && r < static_cast<int>(data_.rows.size()) ? &data_.rows[static_cast<size_t>(r)] : nullptr;
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(data_.rows.size());
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(data_.columns.size());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& r = data_.rows[static_cast<size_t>(index.row())];
    const auto& col = data_.columns[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return static_cast<size_t>(index.column()) < r.cells.size()
                   ? QString::fromStdString(r.cells[static_cast<size_t>(index.column())])
                   : QString();
    case Qt::ForegroundRole:
        if (r.inactive) return QColor(160, 160, 160);
        return {};
    case Qt::FontRole:
        if (r.inactive) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return col.numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(data_.columns[static_cast<size_t>(section)].label);
    if (role == Qt::ToolTipRole && data_.columns[static_cast<size_t>(section)].sortable)
        return QStringLiteral("Ordenar por esta coluna");
    return {};
}

void RowTableModel::sort(int column, Qt::SortOrder) {
    if (column < 0 || column >= columnCount()) return;
    const auto& col = data_.columns[static_cast<size_t>(column)];
    if (col.sortable && onSortRequested) onSortRequested(col.field);
}

} // namespace tavernix::ui

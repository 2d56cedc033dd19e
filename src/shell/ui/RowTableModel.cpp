#include "shell/ui/RowTableModel.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <optional>

#include "base/Date.h"
#include "base/MoneyText.h"

namespace tavernix::ui {

RowTableModel::RowTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowTableModel::setData(shell::ListData data) {
    beginResetModel();
    data_ = std::move(data);
    if (sortColumn_ >= columnCount()) sortColumn_ = -1;
    sortRows();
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
    default:
        return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(data_.columns[static_cast<size_t>(section)].label);
    if (role == Qt::ToolTipRole) return QStringLiteral("Ordenar por esta coluna");
    return {};
}

namespace {

// A sort key: numbers and dates by value, blanks first, text by the locale's collation.
struct Key {
    std::optional<double> number;
    QString text;
};

Key keyOf(const shell::ListColumn& col, const std::string& cell) {
    Key k;
    if (col.date) {
        if (auto d = Date::parse(cell)) k.number = double(d->serial());
    } else if (col.numeric || col.amount) {
        k.number = ParseAmount(cell);
    }
    if (!k.number) k.text = QString::fromStdString(cell);
    return k;
}

bool less(const Key& a, const Key& b) {
    const auto rank = [](const Key& k) { return k.number ? 1 : k.text.isEmpty() ? 0 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a.number) return *a.number < *b.number;
    return QString::localeAwareCompare(a.text, b.text) < 0;
}

} // namespace

void RowTableModel::sortRows() {
    if (sortColumn_ < 0) return;
    const auto c = static_cast<size_t>(sortColumn_);
    const auto& col = data_.columns[c];
    std::vector<std::pair<Key, shell::ListRow>> keyed;
    keyed.reserve(data_.rows.size());
    for (auto& r : data_.rows)
        keyed.emplace_back(keyOf(col, c < r.cells.size() ? r.cells[c] : std::string()), std::move(r));
    const bool down = sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(keyed.begin(), keyed.end(), [down](const auto& a, const auto& b) {
        return down ? less(b.first, a.first) : less(a.first, b.first);
    });
    data_.rows.clear();
    for (auto& [k, r] : keyed)
        data_.rows.push_back(std::move(r));
}

void RowTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> keys;
    for (const auto& i : before)
        keys.push_back(row(i.row()) ? row(i.row())->key : std::string());
    sortColumn_ = column;
    sortOrder_ = order;
    sortRows();
    QModelIndexList after;
    for (qsizetype n = 0; n < before.size(); ++n) {
        int found = -1;
        for (int r = 0; r < rowCount() && found < 0; ++r)
            if (data_.rows[static_cast<size_t>(r)].key == keys[static_cast<size_t>(n)]) found = r;
        after << (found < 0 ? QModelIndex() : index(found, before[n].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RowTableModel::clearSort() {
    sortColumn_ = -1;
}

} // namespace tavernix::ui

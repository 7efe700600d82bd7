/*
 * Holds the file list as rows of a path, an item number and an optional outcome of the last Repair
 * run, and shows them to views as a one-column table. Each change a view can see is wrapped in the
 * matching begin/end call or followed by dataChanged. Outcomes are kept for the owner only and
 * change without a signal. Indexes below zero or past the end are caught by Valid and read as
 * empty.
 */
#include "app/controls/file_list_model.h"

#include "recovery/printable_text.h"

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

int FileListModel::AddRow(const QString& path) {
    // The new row's index is the count before the append, so with three rows it is 3.
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back({path, 0, std::nullopt});
    endInsertRows();
    return row;
}

void FileListModel::RemoveRowAt(int row) {
    if (!Valid(row)) return;
    beginRemoveRows(QModelIndex(), row, row);
    // Later rows move up by one and take their outcomes with them.
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void FileListModel::Clear() {
    // An empty list needs no reset, so views are not told to rebuild for nothing.
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString FileListModel::Path(int row) const {
    return Valid(row) ? m_rows[row].path : QString();
}

int FileListModel::ItemData(int row) const {
    return Valid(row) ? m_rows[row].data : 0;
}

void FileListModel::SetItemData(int row, int data) {
    // Writing the same number again emits nothing.
    if (!Valid(row) || m_rows[row].data == data) return;
    m_rows[row].data = data;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {ItemDataRole});
}

std::optional<RowOutcome> FileListModel::Outcome(int row) const {
    return Valid(row) ? m_rows[row].outcome : std::nullopt;
}

void FileListModel::SetOutcome(int row, const RowOutcome& outcome) {
    if (Valid(row)) m_rows[row].outcome = outcome;
}

void FileListModel::ClearOutcomes() {
    for (Row& row : m_rows) row.outcome.reset();
}

void FileListModel::SetRowIcon(const QIcon& icon) {
    m_icon = icon;
    // One signal spans column 0 of every row, since all rows share the icon.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::DecorationRole});
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || !Valid(index.row())) return QVariant();
    const Row& row = m_rows[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The shown path and its tooltip both pass through PrintableText first.
            return PrintableText(row.path);
        case Qt::DecorationRole:
            return m_icon.isNull() ? QVariant() : QVariant(m_icon);
        case ItemDataRole:
            return row.data;
        default:
            return QVariant();
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("File Name");
    return QAbstractTableModel::headerData(section, orientation, role);
}

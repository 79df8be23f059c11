#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace tolvex {
class TextGrid;
}

// The matches of a field search: one row per structure cache row, its texts
// read from the cache only when a view asks for them, so a search with
// hundreds of thousands of matches costs one vector of row numbers.
class FindFieldModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Field, Description, Database, Table, ColumnCount };

    explicit FindFieldModel(const tolvex::TextGrid &cache, QObject *parent = nullptr);

    void setRows(std::vector<int> cacheRows);
    // The cache row of a match; 0 when there is none at `row`.
    int cacheRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const tolvex::TextGrid &m_cache;
    std::vector<int> m_rows;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

// Test catalogues: the small ones are copied into tests/data, the big ones
// stay in the shared fixture folder and may be absent.
namespace fixtures {

// Full path of a fixture file, or the empty text when it is absent.
QString path(const QString &fileName);

// One row of a fixture's TSV: column name -> value; std::nullopt for Null.
struct TsvTable
{
    QStringList columns;
    std::vector<std::vector<std::optional<QString>>> rows;
    int column(const QString &name) const { return int(columns.indexOf(name)); }
};
// Reads NAME.tsv beside the fixture (escapes decoded).
TsvTable readTsv(const QString &fixtureFileName);

// A fresh folder holding `fixtureFileName` copied as DBTAB.MDB (nothing when
// the name is empty). Returns its path with a trailing separator.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString &fixtureFileName = {});
    QString folder() const;            // ends with the separator
    QString catalogue() const;         // folder() + "DBTAB.MDB"
    bool isValid() const { return m_dir.isValid() && m_ok; }
private:
    QTemporaryDir m_dir;
    bool m_ok = true;
};

} // namespace fixtures

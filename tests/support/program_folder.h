#pragma once

#include <QString>
#include <QTemporaryDir>

namespace fixtures {

// A fresh folder holding a fixture copied as DBTAB.MDB (nothing when the
// name is empty), as the program finds its catalogue.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString &fixtureFileName = {});
    QString folder() const;      // ends with the separator
    QString catalogue() const;   // folder() + "DBTAB.MDB"
    bool isValid() const { return m_dir.isValid() && m_ok; }
private:
    QTemporaryDir m_dir;
    bool m_ok = true;
};

}   // namespace fixtures

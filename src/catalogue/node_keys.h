#pragma once

#include <QString>

namespace tolvex {

// Key of a database's node in the tree.
inline QString databaseKey(const QString &database)
{
    return QLatin1Char('R') + database;
}

// Table keys carry their database, so one table name can stand under
// several databases; the length prefix keeps every pair of names apart.
inline QString tableKey(const QString &database, const QString &table)
{
    return QLatin1Char('T') + QString::number(database.size()) + QLatin1Char(':') + database + QLatin1Char('\\')
           + table;
}

}   // namespace tolvex

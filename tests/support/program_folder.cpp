/*
 * Copies the fixture that path() finds into a fresh temporary folder as DBTAB.MDB, then sets its
 * bits to owner read and write plus group and other read, so other users can read the copy.
 */
#include "support/program_folder.h"

#include <QDir>
#include <QFile>

#include "support/fixtures.h"

namespace fixtures {

ProgramFolder::ProgramFolder(const QString &fixtureFileName)
{
    if (!m_dir.isValid() || fixtureFileName.isEmpty())
        return;
    const QString source = QString::fromStdString(path(fixtureFileName.toStdString()));
    // Stays true when no name was given; false when the fixture is absent or the copy fails.
    m_ok = !source.isEmpty() && QFile::copy(source, catalogue());
    if (m_ok)
        QFile(catalogue()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QString ProgramFolder::folder() const
{
    return QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
}

QString ProgramFolder::catalogue() const
{
    return folder() + QLatin1String("DBTAB.MDB");
}

}   // namespace fixtures

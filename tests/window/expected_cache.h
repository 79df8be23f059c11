#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The structure cache a fixture should give, worked out from its TSV: each
// row rendered as the cache shows it, in the order of the full query.
std::vector<QStringList> expectedCache(const QString &fixture);

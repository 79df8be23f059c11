#pragma once

#include <QStringList>
#include <vector>

#include "support/fixtures.h"

// The structure cache a fixture should give, worked out from its TSV: each
// row rendered as the cache shows it, in the order of the full query.
std::vector<QStringList> expectedCache(const QString &fixture);

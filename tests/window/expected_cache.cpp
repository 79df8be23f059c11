#include "expected_cache.h"

#include <algorithm>

#include "catalogue/provider/jet_collation.h"

namespace {

bool flagSet(const std::optional<QString> &v)
{
    return v && !v->isEmpty() && v->toDouble() != 0.0;
}

QString textOf(const std::optional<QString> &v)
{
    return v.value_or(QString());
}

int compareText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));   // Null first
    return tolvex::jet::compareJetText(a->toStdString(), b->toStdString());
}

} // namespace

std::vector<QStringList> expectedCache(const QString &fixture)
{
    const fixtures::TsvTable tsv = fixtures::readTsv(fixture);
    const auto col = [&](const char *name) { return tsv.column(QLatin1String(name)); };
    const int bas = col("TAB_BAS"), nom = col("TAB_NOM"), cam = col("TAB_CAM"), des = col("TAB_DES"),
              tip = col("TAB_TIP"), lon = col("TAB_LON"), nul = col("TAB_NUL"), cer = col("TAB_CER"),
              val = col("TAB_VAL"), ind = col("TAB_IND"), fmt = col("TAB_FOR"), ord = col("TAB_ORD");

    std::vector<const std::vector<std::optional<QString>> *> rows;
    for (const auto &r : tsv.rows)
        rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(), [&](auto *a, auto *b) {
        if (int c = compareText((*a)[bas], (*b)[bas]))
            return c < 0;
        if (int c = compareText((*a)[nom], (*b)[nom]))
            return c < 0;
        const auto &oa = (*a)[ord], &ob = (*b)[ord];
        if (!oa || !ob)
            return !oa && ob;
        return oa->toLongLong() < ob->toLongLong();
    });

    std::vector<QStringList> out;
    for (auto *r : rows) {
        const auto &v = *r;
        const auto get = [&](int c) { return c < 0 ? std::optional<QString>() : v[c]; };
        out.push_back({textOf(get(bas)), textOf(get(nom)), textOf(get(cam)), textOf(get(des)),
                       textOf(get(tip)), get(lon) ? *get(lon) : QStringLiteral("0"),
                       flagSet(get(nul)) ? QStringLiteral("No") : QStringLiteral("Si"),
                       flagSet(get(cer)) ? QStringLiteral("Si") : QStringLiteral("No"),
                       textOf(get(val)),
                       flagSet(get(ind)) ? QStringLiteral("Si") : QStringLiteral("No"),
                       textOf(get(fmt)), get(ord) ? *get(ord) : QStringLiteral("0")});
    }
    return out;
}

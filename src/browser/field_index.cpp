#include "browser/field_index.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringMatcher>
#include <algorithm>
#include <utility>

#include "browser/search_fold.h"
#include "controls/text_grid.h"

namespace {

// Cache columns.
constexpr int DatabaseColumn = 0;
constexpr int TableColumn = 1;
constexpr int FieldColumn = 2;
constexpr int DescriptionColumn = 3;

// Marks in `hit` each text of `folded` (texts beginning at `starts`) that
// holds `needle`.
void markTexts(QStringView folded, const std::vector<std::uint32_t> &starts, QStringView needle,
               std::vector<std::uint8_t> &hit)
{
    const QStringMatcher matcher(needle, Qt::CaseSensitive);
    const bool single = needle.size() == 1;
    const QChar first = needle.front();
    qsizetype from = 0;
    auto text = starts.begin();
    for (;;) {
        const qsizetype at = single ? folded.indexOf(first, from) : matcher.indexIn(folded, from);
        if (at < 0)
            return;
        // The text holding the match, then on to the next text.
        text = std::upper_bound(text, starts.end(), std::uint32_t(at)) - 1;
        const auto index = std::size_t(text - starts.begin());
        hit[index] = 1;
        if (index + 1 >= starts.size())
            return;
        from = qsizetype(starts[index + 1]);
    }
}

// Database and table pairs among `rows`. Rows of a table come together and
// mostly share their texts' numbers, so the texts themselves are compared
// only where the numbers change.
int countTables(const TextGrid &cache, const std::vector<int> &rows)
{
    const std::vector<TextGrid::Index> &databases = cache.columnEntries(DatabaseColumn);
    const std::vector<TextGrid::Index> &tables = cache.columnEntries(TableColumn);
    QSet<std::pair<QString, QString>> seen;
    TextGrid::Index lastDatabase = 0;
    TextGrid::Index lastTable = 0;
    bool first = true;
    for (const int row : rows) {
        const TextGrid::Index database = databases[std::size_t(row)];
        const TextGrid::Index table = tables[std::size_t(row)];
        if (!first && database == lastDatabase && table == lastTable)
            continue;
        first = false;
        lastDatabase = database;
        lastTable = table;
        seen.insert({cache.entryText(database), cache.entryText(table)});
    }
    return int(seen.size());
}

} // namespace

FieldIndex::FieldIndex(const TextGrid &cache) : m_cache(cache) {}

void FieldIndex::update()
{
    if (!m_built || m_generation != m_cache.entryGeneration()) {
        m_folded.clear();
        m_starts.clear();
        m_generation = m_cache.entryGeneration();
        m_built = true;
    }
    const TextGrid::Index count = m_cache.entryCount();
    for (auto index = TextGrid::Index(m_starts.size()); index < count; ++index) {
        m_starts.push_back(std::uint32_t(m_folded.size()));
        appendSearchFold(m_cache.entryText(index), m_folded);
        m_folded.push_back(0);
    }
}

FieldIndex::Matches FieldIndex::find(QStringView text)
{
    Matches matches;
    const QString needle = searchFold(text.trimmed());
    if (needle.isEmpty() || m_cache.Cols() <= DescriptionColumn)
        return matches;
    update();
    m_hit.assign(m_starts.size(), 0);
    markTexts(QStringView(m_folded.data(), qsizetype(m_folded.size())), m_starts, needle, m_hit);

    const std::vector<TextGrid::Index> &fields = m_cache.columnEntries(FieldColumn);
    const std::vector<TextGrid::Index> &descriptions = m_cache.columnEntries(DescriptionColumn);
    for (std::size_t row = 1; row < fields.size(); ++row)
        if (m_hit[fields[row]] || m_hit[descriptions[row]])
            matches.rows.push_back(int(row));
    matches.tables = countTables(m_cache, matches.rows);
    return matches;
}

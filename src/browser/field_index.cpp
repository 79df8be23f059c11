#include "browser/field_index.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

#include "browser/search_fold.h"
#include "controls/text_grid.h"

namespace {

// Cache columns.
constexpr int DatabaseColumn = 0;
constexpr int TableColumn = 1;
constexpr int FieldColumn = 2;
constexpr int DescriptionColumn = 3;

}   // namespace

FieldIndex::FieldIndex(const tolvex::TextGrid &cache) : m_cache(cache) {}

bool FieldIndex::foldAhead(std::size_t most)
{
    const tolvex::TextTable &texts = m_cache.texts();
    if (!m_built || m_generation != texts.generation()) {
        m_folded.clear();
        m_tableOfEntries.clear();
        m_tableOfNames.clear();
        m_generation = texts.generation();
        m_built = true;
    }
    const tolvex::TextTable::Index count = texts.count();
    auto index = tolvex::TextTable::Index(m_folded.size());
    if (index == 0 && count > 0) {
        // Folding keeps the number of characters, nearly always.
        std::size_t characters = 0;
        for (tolvex::TextTable::Index i = 0; i < count; ++i)
            characters += std::size_t(texts.view(i).size());
        m_folded.reserve(count, characters);
    }
    for (; index < count && most > 0; ++index, --most)
        m_folded.append(texts.view(index));
    return index == count;
}

FieldIndex::Matches FieldIndex::find(QStringView text)
{
    Matches matches;
    const QString needle = searchFold(text.trimmed());
    if (needle.isEmpty() || m_cache.Cols() <= DescriptionColumn)
        return matches;
    foldAhead(std::size_t(-1));
    m_hit.assign(m_folded.size(), 0);
    m_folded.mark(needle, m_hit);

    const tolvex::TextGrid::Column &fields = m_cache.columnEntries(FieldColumn);
    const tolvex::TextGrid::Column &descriptions = m_cache.columnEntries(DescriptionColumn);
    matches.rows.reserve(fields.size());
    for (std::size_t row = 1; row < fields.size(); ++row)
        if (m_hit[fields[row]] || m_hit[descriptions[row]])
            matches.rows.push_back(int(row));
    matches.tables = countTables(matches.rows);
    return matches;
}

int FieldIndex::tableNumber(tolvex::TextTable::Index database, tolvex::TextTable::Index table)
{
    const quint64 entries = (quint64(database) << 32) | table;
    const auto known = m_tableOfEntries.constFind(entries);
    if (known != m_tableOfEntries.cend())
        return *known;
    const std::pair<QString, QString> names{m_cache.texts().text(database), m_cache.texts().text(table)};
    const auto named = m_tableOfNames.constFind(names);
    const int number = named != m_tableOfNames.cend() ? *named : int(m_tableOfNames.size());
    if (named == m_tableOfNames.cend())
        m_tableOfNames.insert(names, number);
    m_tableOfEntries.insert(entries, number);
    return number;
}

int FieldIndex::countTables(const std::vector<int> &rows)
{
    const tolvex::TextGrid::Column &databases = m_cache.columnEntries(DatabaseColumn);
    const tolvex::TextGrid::Column &tables = m_cache.columnEntries(TableColumn);
    std::vector<std::uint8_t> seen(std::size_t(m_tableOfNames.size()), 0);
    int count = 0;
    // Rows of a table come together and mostly share their texts' numbers.
    std::optional<std::pair<tolvex::TextTable::Index, tolvex::TextTable::Index>> last;
    for (const int row : rows) {
        const std::pair entries{databases[std::size_t(row)], tables[std::size_t(row)]};
        if (last == entries)
            continue;
        last = entries;
        const auto number = std::size_t(tableNumber(entries.first, entries.second));
        if (number >= seen.size())
            seen.resize(number + 1, 0);
        if (!seen[number]) {
            seen[number] = 1;
            ++count;
        }
    }
    return count;
}

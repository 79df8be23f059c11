#include "catalogue/provider/table_store.h"

#include "catalogue/provider/jet_collation.h"
#include "common/failure.h"
#include "common/hash.h"
#include "common/repeat_trial.h"
#include "common/huge_pages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace tolvex::provider {

namespace {

constexpr std::size_t maxTextArena = 0xFFFFFFFFu;   // offsets are 32-bit

template<typename T>
int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Numbers the distinct texts of a column 1, 2, ... in order of appearance:
// an open-addressing table of ids, lighter than a map of strings.
class TextIds
{
public:
    std::uint32_t idOf(std::string_view text, std::vector<std::string_view> &distinct)
    {
        if ((distinct.size() + 1) * 2 > m_slots.size())
            grow(distinct);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hashText(text) & mask;; i = (i + 1) & mask) {
            const std::uint32_t id = m_slots[i];
            if (id == 0) {
                distinct.push_back(text);
                m_slots[i] = std::uint32_t(distinct.size());
                return m_slots[i];
            }
            if (distinct[id - 1] == text)
                return id;
        }
    }

private:
    void grow(const std::vector<std::string_view> &distinct)
    {
        m_slots.assign(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
        const std::size_t mask = m_slots.size() - 1;
        for (std::uint32_t id = 1; id <= distinct.size(); ++id) {
            std::size_t i = hashText(distinct[id - 1]) & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = id;
        }
    }

    std::vector<std::uint32_t> m_slots;   // 0: empty, else id
};

// The same ids, found by where a text is in the arena: a text a column
// repeats is mostly kept there once, so the rows that show it hold the same
// cell, and a lookup of that number finds its id without reading the text
// (rows come in any order, so the text would be a cache miss each time). A
// cell not seen before is numbered by its text.
class CellIds
{
public:
    std::uint32_t idOf(std::uint64_t cell, std::string_view text, std::vector<std::string_view> &distinct)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const int bits = std::countr_zero(m_slots.size());
        for (std::size_t i = fibonacciSlot(cell, bits);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &slot = m_slots[i];
            if (slot.id == 0) {
                slot = {cell, m_byText.idOf(text, distinct)};
                ++m_count;
                return slot.id;
            }
            if (slot.cell == cell)
                return slot.id;
        }
    }

private:
    struct Slot
    {
        std::uint64_t cell = 0;
        std::uint32_t id = 0;   // 0: empty
    };

    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(1024, m_slots.size() * 2));
        old.swap(m_slots);
        const int bits = std::countr_zero(m_slots.size());
        for (const Slot &slot : old) {
            if (slot.id == 0)
                continue;
            std::size_t i = fibonacciSlot(slot.cell, bits);
            while (m_slots[i].id != 0)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = slot;
        }
    }

    TextIds m_byText;
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

}   // namespace

TableStore::TableStore(std::string name, std::size_t textBytesHint) : m_name(std::move(name))
{
    // Untouched reserved memory costs nothing but address space.
    try {
        m_text.reserve(std::min<std::size_t>(textBytesHint, std::size_t(1) << 30));
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(m_text.data(), m_text.capacity());
}

// The texts of one column kept so far, by their bytes: an open-addressing
// table of their cells, so a text the column repeats is found whatever came
// between its rows (a table that forgot on a collision kept a name 130 times
// over). It stops taking new texts at MostTexts; a column whose texts seldom
// repeat (descriptions) soon stops being looked up at all.
struct TableStore::KeptTexts
{
    static constexpr std::size_t MaxBytes = 64;
    static constexpr std::size_t MostTexts = std::size_t(1) << 16;

    std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(1024);   // cells in the arena; 0 is empty
    std::size_t count = 0;
    RepeatTrial trial;
};

TableStore::~TableStore() = default;

void TableStore::columns(const std::vector<jet::ColumnInfo> &columns)
{
    m_columns = columns;
    m_kept.clear();
    m_kept.resize(columns.size());
}

std::uint64_t TableStore::appendText(std::size_t column, std::string_view text)
{
    if (column >= m_kept.size())
        m_kept.resize(column + 1);
    std::unique_ptr<KeptTexts> &kept = m_kept[column];
    std::uint64_t *slot = nullptr;
    if (text.size() <= KeptTexts::MaxBytes && !text.empty() && (kept == nullptr || !kept->trial.off())) {
        if (kept == nullptr)
            kept = std::make_unique<KeptTexts>();
        kept->trial.lookedUp();
        const std::size_t mask = kept->slots.size() - 1;
        for (std::size_t i = hashTextEnds(text) & mask;; i = (i + 1) & mask) {
            const std::uint64_t seen = kept->slots[i];
            if (seen == 0) {
                slot = &kept->slots[i];
                break;
            }
            if ((seen & 0xFFFFFFFFu) == text.size()
                && std::memcmp(m_text.data() + (seen >> 32), text.data(), text.size()) == 0) {
                kept->trial.found();
                return seen;
            }
        }
        if (kept->trial.givenUp()) {
            kept->slots = {};
            slot = nullptr;
        } else if (kept->count >= KeptTexts::MostTexts) {
            slot = nullptr;
        }
    }
    if (m_text.size() + text.size() > maxTextArena)
        throw Failure(errors::OutOfMemory, "La tabla " + m_name + " tiene demasiado texto para cargarla.");
    const std::uint64_t cell = std::uint64_t(m_text.size()) << 32 | std::uint64_t(text.size());
    m_text.append(text);
    if (slot != nullptr) {
        *slot = cell;
        if (++kept->count * 2 > kept->slots.size())
            keepMore(*kept);
    }
    return cell;
}

// Doubles a column's table of kept texts, placing each again by its bytes.
void TableStore::keepMore(KeptTexts &kept) const
{
    std::vector<std::uint64_t> slots(kept.slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t cell : kept.slots) {
        if (cell == 0)
            continue;
        std::size_t i = hashTextEnds(arenaText(cell)) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = cell;
    }
    kept.slots.swap(slots);
}

void TableStore::expectRows(std::size_t count)
{
    // The count comes from the file and may be damaged: a hint only.
    try {
        const std::size_t cells = std::min<std::size_t>(count, 16u << 20) * m_columns.size();
        m_cells.reserve(cells);
        m_kinds.reserve(cells);
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(m_cells.data(), m_cells.capacity() * sizeof(std::uint64_t));
    adviseHugePages(m_kinds.data(), m_kinds.capacity());
}

void TableStore::row(const std::vector<jet::RawValue> &values)
{
    const std::size_t columns = m_columns.size();
    const std::size_t at = m_cells.size();
    m_cells.resize(at + columns);
    m_kinds.resize(at + columns, Kind::Null);
    std::uint64_t *cells = m_cells.data() + at;
    Kind *kinds = m_kinds.data() + at;
    for (std::size_t c = 0; c < columns && c < values.size(); ++c) {
        const jet::RawValue &v = values[c];
        switch (v.kind) {
        case jet::RawValue::Kind::Null:
            break;
        case jet::RawValue::Kind::Integer:
            kinds[c] = Kind::Integer;
            cells[c] = std::uint64_t(v.integer);
            break;
        case jet::RawValue::Kind::Real:
            if (!std::isnan(v.real)) {   // SQL has no NaN: it would be Null there
                kinds[c] = Kind::Real;
                std::memcpy(&cells[c], &v.real, sizeof v.real);
            }
            break;
        case jet::RawValue::Kind::Text:
            kinds[c] = m_columns[c].type == jet::ColumnType::Binary ? Kind::Blob : Kind::Text;
            cells[c] = appendText(c, v.text);
            break;
        }
    }
    ++m_rows;
}

std::int64_t TableStore::integer(std::size_t row, std::size_t column) const
{
    return std::int64_t(m_cells[row * m_columns.size() + column]);
}

double TableStore::real(std::size_t row, std::size_t column) const
{
    double value = 0.0;
    std::memcpy(&value, &m_cells[row * m_columns.size() + column], sizeof value);
    return value;
}

// Ranks of the non-Null values of a numeric column, by sorting (value, row)
// pairs: equal values share a rank, the smallest value has rank 1.
template<typename T, typename Get>
void TableStore::denseRanks(std::size_t column, std::vector<std::uint32_t> &rankOfRow, Get value) const
{
    std::vector<std::pair<T, std::uint32_t>> pairs;
    pairs.reserve(m_rows);
    for (std::size_t r = 0; r < m_rows; ++r)
        if (kind(r, column) != Kind::Null)
            pairs.emplace_back(value(r), std::uint32_t(r));
    std::sort(pairs.begin(), pairs.end());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k == 0 || pairs[k - 1].first < pairs[k].first)
            ++rank;
        rankOfRow[pairs[k].second] = rank;
    }
}

// Dense ranks of a column: Null is 0, equal values share a rank, and ranks
// follow the SQL order (texts by compareJetText, so case and trailing blanks
// do not count). Each distinct text is compared only while sorting the
// distinct texts, never once per row.
const std::vector<std::uint32_t> &TableStore::ranks(std::size_t column)
{
    if (auto found = m_ranks.find(column); found != m_ranks.end())
        return found->second;

    std::vector<std::uint32_t> rankOfRow(m_rows, 0);
    const jet::ColumnType type = m_columns[column].type;
    if (type == jet::ColumnType::Text || type == jet::ColumnType::Binary) {
        std::vector<std::string_view> distinct;
        {
            CellIds ids;
            const std::size_t columns = m_columns.size();
            for (std::size_t r = 0; r < m_rows; ++r)
                if (kind(r, column) != Kind::Null)
                    rankOfRow[r] = ids.idOf(m_cells[r * columns + column], text(r, column), distinct);
        }
        auto compare = [binary = type == jet::ColumnType::Binary](std::string_view a, std::string_view b) {
            if (!binary)
                return compareJetText(a, b);
            const int cmp = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
            return cmp != 0 ? cmp : threeWay(a.size(), b.size());
        };
        std::vector<std::uint32_t> byOrder(distinct.size());
        std::iota(byOrder.begin(), byOrder.end(), 0u);
        std::sort(byOrder.begin(), byOrder.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return compare(distinct[a], distinct[b]) < 0; });
        std::vector<std::uint32_t> rankOfId(distinct.size() + 1, 0);
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < byOrder.size(); ++k) {
            if (k == 0 || compare(distinct[byOrder[k - 1]], distinct[byOrder[k]]) != 0)
                ++rank;
            rankOfId[byOrder[k] + 1] = rank;
        }
        for (auto &id : rankOfRow)
            id = rankOfId[id];
    } else if (type != jet::ColumnType::Real) {
        // Integers: when their range is small (positions, sizes, flags) the
        // value itself gives the rank, with no sorting at all.
        std::int64_t low = 0, high = 0;
        bool any = false;
        for (std::size_t r = 0; r < m_rows; ++r) {
            if (kind(r, column) == Kind::Null)
                continue;
            const std::int64_t v = integer(r, column);
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        if (any && std::uint64_t(high) - std::uint64_t(low) < (std::uint64_t(1) << 24)) {
            for (std::size_t r = 0; r < m_rows; ++r)
                if (kind(r, column) != Kind::Null)
                    rankOfRow[r] = std::uint32_t(integer(r, column) - low) + 1;
        } else if (any) {
            denseRanks<std::int64_t>(column, rankOfRow, [&](std::size_t r) { return integer(r, column); });
        }
    } else {
        denseRanks<double>(column, rankOfRow, [&](std::size_t r) { return real(r, column); });
    }
    return m_ranks.emplace(column, std::move(rankOfRow)).first->second;
}

const std::vector<std::uint32_t> &TableStore::ordering(const std::vector<SortKey> &keys)
{
    std::string signature;
    for (const SortKey &key : keys)
        signature += (key.descending ? '-' : '+') + std::to_string(key.column) + ',';
    if (auto found = m_orderings.find(signature); found != m_orderings.end())
        return found->second;

    // Every key becomes a dense rank (the stored position is its own rank);
    // a descending key counts its ranks backwards.
    struct Key
    {
        const std::uint32_t *ranks;   // null: the stored position
        std::uint32_t top;            // largest rank
        bool descending;
    };
    std::vector<Key> plan;
    unsigned bits = 0;
    for (const SortKey &key : keys) {
        if (key.column >= int(m_columns.size()))
            continue;
        Key k{nullptr, std::uint32_t(m_rows), key.descending};
        if (key.column >= 0) {
            const auto &r = ranks(std::size_t(key.column));
            k.ranks = r.data();
            k.top = r.empty() ? 0 : *std::max_element(r.begin(), r.end());
        }
        plan.push_back(k);
        bits += unsigned(std::bit_width(k.top));
    }
    auto rankOf = [](const Key &key, std::uint32_t row) {
        const std::uint32_t rank = key.ranks ? key.ranks[row] : row;
        return key.descending ? key.top - rank : rank;
    };

    std::vector<std::uint32_t> rows(m_rows);
    if (bits <= 64) {
        // All ranks fit in one 64-bit word: a least-significant-digit radix
        // sort of the words, stable, so rows that tie keep their order.
        std::vector<std::uint64_t> words(m_rows), otherWords(m_rows);
        std::vector<std::uint32_t> otherRows(m_rows);
        for (std::uint32_t r = 0; r < m_rows; ++r) {
            std::uint64_t word = 0;
            for (const Key &key : plan)
                word = (word << std::bit_width(key.top)) | rankOf(key, r);
            words[r] = word;
            rows[r] = r;
        }
        constexpr unsigned digitBits = 11;
        constexpr std::size_t buckets = std::size_t(1) << digitBits;
        std::vector<std::uint32_t> counts(buckets);
        for (unsigned shift = 0; shift < bits; shift += digitBits) {
            std::fill(counts.begin(), counts.end(), 0u);
            for (const std::uint64_t w : words)
                ++counts[(w >> shift) & (buckets - 1)];
            std::uint32_t sum = 0;
            for (auto &c : counts)
                sum += std::exchange(c, sum);
            for (std::size_t k = 0; k < m_rows; ++k) {
                const std::uint32_t at = counts[(words[k] >> shift) & (buckets - 1)]++;
                otherWords[at] = words[k];
                otherRows[at] = rows[k];
            }
            words.swap(otherWords);
            rows.swap(otherRows);
        }
    } else {
        std::iota(rows.begin(), rows.end(), 0u);
        std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const Key &key : plan) {
                const std::uint32_t x = rankOf(key, a), y = rankOf(key, b);
                if (x != y)
                    return x < y;
            }
            return false;
        });
    }
    return m_orderings.emplace(signature, std::move(rows)).first->second;
}

}   // namespace tolvex::provider

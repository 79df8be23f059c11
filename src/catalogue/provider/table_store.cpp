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
    std::uint32_t idOf(std::uint32_t cell, std::string_view text, std::vector<std::string_view> &distinct)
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
        std::uint32_t cell = 0;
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

// Whether a column of `type` holds values of `kind`: numbers of their own
// sort, texts (Binary too, as bytes), or Null. A read never makes others.
bool fitsColumn(jet::ColumnType type, jet::ValueKind kind)
{
    using jet::ColumnType;
    switch (kind) {
    case jet::ValueKind::Null:
        return true;
    case jet::ValueKind::Integer:
        return type == ColumnType::Boolean || type == ColumnType::Integer;
    case jet::ValueKind::Real:
        return type == ColumnType::Real;
    case jet::ValueKind::Text:
        return type == ColumnType::Text || type == ColumnType::Binary;
    }
    return false;
}

// What every non-Null value of a column of `type` is.
TableStore::Kind kindOf(jet::ColumnType type)
{
    switch (type) {
    case jet::ColumnType::Boolean:
    case jet::ColumnType::Integer:
        return TableStore::Kind::Integer;
    case jet::ColumnType::Real:
        return TableStore::Kind::Real;
    case jet::ColumnType::Text:
        break;
    case jet::ColumnType::Binary:
        return TableStore::Kind::Blob;
    }
    return TableStore::Kind::Text;
}

}   // namespace

TableStore::TableStore(std::string name, std::size_t textBytesHint) : m_name(std::move(name))
{
    // Untouched reserved memory costs nothing but address space.
    try {
        m_text.reserve(std::min<std::size_t>(textBytesHint, std::size_t(1) << 30));
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(m_text.data(), m_text.capacity());
    m_text.push_back('\0');   // the empty text, at 0; a kept text is never there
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

    std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(1024);   // cells in the arena; 0 is empty
    std::size_t count = 0;
    RepeatTrial trial;
};

TableStore::~TableStore() = default;

void TableStore::columns(const std::vector<jet::ColumnInfo> &columns)
{
    m_columns = columns;
    m_columnKinds.clear();
    for (const jet::ColumnInfo &column : columns)
        m_columnKinds.push_back(kindOf(column.type));
    m_kept.clear();
    m_kept.resize(columns.size());
}

std::uint32_t TableStore::appendText(std::size_t column, std::string_view text)
{
    if (text.empty())
        return 0;
    if (column >= m_kept.size())
        m_kept.resize(column + 1);
    std::unique_ptr<KeptTexts> &kept = m_kept[column];
    std::uint32_t *slot = nullptr;
    if (text.size() <= KeptTexts::MaxBytes && (kept == nullptr || !kept->trial.off())) {
        if (kept == nullptr)
            kept = std::make_unique<KeptTexts>();
        kept->trial.lookedUp();
        const std::size_t mask = kept->slots.size() - 1;
        for (std::size_t i = hashTextEnds(text) & mask;; i = (i + 1) & mask) {
            const std::uint32_t seen = kept->slots[i];
            if (seen == 0) {
                slot = &kept->slots[i];
                break;
            }
            if (arenaText(seen) == text) {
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
    unsigned char length[10];
    std::size_t lengthBytes = 0;
    for (std::size_t rest = text.size();; rest >>= 7) {
        length[lengthBytes++] = static_cast<unsigned char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
        if (rest <= 0x7F)
            break;
    }
    if (m_text.size() + lengthBytes + text.size() > maxTextArena)
        throw Failure(errors::OutOfMemory, "La tabla " + m_name + " tiene demasiado texto para cargarla.");
    const auto cell = std::uint32_t(m_text.size());
    m_text.append(reinterpret_cast<const char *>(length), lengthBytes);
    m_text.append(text);
    if (slot != nullptr) {
        *slot = cell;
        if (++kept->count * 2 > kept->slots.size())
            keepMore(*kept);
    }
    return cell;
}

std::string_view TableStore::longArenaText(std::uint32_t at) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data()) + at;
    std::size_t size = 0;
    unsigned shift = 0;
    do
        size |= std::size_t(*bytes & 0x7F) << shift, shift += 7;
    while (*bytes++ & 0x80);
    return {reinterpret_cast<const char *>(bytes), size};
}

// Doubles a column's table of kept texts, placing each again by its bytes.
void TableStore::keepMore(KeptTexts &kept) const
{
    std::vector<std::uint32_t> slots(kept.slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint32_t cell : kept.slots) {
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
        m_nulls.reserve(cells / 64 + 1);
    } catch (const std::bad_alloc &) {
    }
    adviseHugePages(m_cells.data(), m_cells.capacity() * sizeof(std::uint32_t));
}

void TableStore::row(const std::vector<jet::RawValue> &values)
{
    const std::size_t columns = m_columns.size();
    const std::size_t at = m_cells.size();
    // The sorts rank a column by its type: a value of another kind would be
    // read as what it is not.
    for (std::size_t c = 0; c < columns && c < values.size(); ++c)
        if (!fitsColumn(m_columns[c].type, values[c].kind))
            throw Failure(errors::ProviderFailure,
                          "La tabla " + m_name + " tiene un valor de otro tipo que su columna.");
    m_cells.resize(at + columns);
    m_nulls.resize((at + columns + 63) / 64);
    if (!m_wideIntegers.empty())
        m_wideIntegers.resize(m_nulls.size());
    std::uint32_t *cells = m_cells.data() + at;
    const auto keepWide = [&](std::size_t c, std::uint64_t bits) {
        if (m_wide.size() > 0xFFFFFFFFu)
            throw Failure(errors::OutOfMemory, "La tabla " + m_name + " tiene demasiados números para cargarla.");
        cells[c] = std::uint32_t(m_wide.size());
        m_wide.push_back(bits);
    };
    for (std::size_t c = 0; c < columns; ++c) {
        if (c >= values.size()) {
            setBit(m_nulls, at + c);
            continue;
        }
        const jet::RawValue &v = values[c];
        switch (v.kind) {
        case jet::RawValue::Kind::Null:
            setBit(m_nulls, at + c);
            break;
        case jet::RawValue::Kind::Integer:
            if (v.integer == std::int64_t(std::int32_t(v.integer))) {
                cells[c] = std::uint32_t(v.integer);
            } else {
                keepWide(c, std::uint64_t(v.integer));
                m_wideIntegers.resize(m_nulls.size());
                setBit(m_wideIntegers, at + c);
            }
            break;
        case jet::RawValue::Kind::Real:
            if (std::isnan(v.real))   // SQL has no NaN: it would be Null there
                setBit(m_nulls, at + c);
            else
                keepWide(c, std::bit_cast<std::uint64_t>(v.real));
            break;
        case jet::RawValue::Kind::Text:
            cells[c] = appendText(c, v.text);
            break;
        }
    }
    ++m_rows;
}

std::int64_t TableStore::integer(std::size_t row, std::size_t column) const
{
    const std::size_t cell = row * m_columns.size() + column;
    if (!m_wideIntegers.empty() && bit(m_wideIntegers, cell))
        return std::int64_t(m_wide[m_cells[cell]]);
    return std::int32_t(m_cells[cell]);
}

double TableStore::real(std::size_t row, std::size_t column) const
{
    return std::bit_cast<double>(m_wide[m_cells[row * m_columns.size() + column]]);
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

// All of a row's ranks in one word, the first key's highest: a
// least-significant-digit radix sort of the words, stable, so rows that tie
// keep their order. The words are as narrow as the ranks allow: fewer bytes
// to move and less fresh memory.
template<typename Word>
void TableStore::radixSort(const std::vector<OrderKey> &plan, unsigned bits, std::vector<std::uint32_t> &rows) const
{
    const std::size_t count = m_rows;
    // Scratch that every pass overwrites whole: not cleared first.
    std::unique_ptr<Word[]> words(new Word[count]), otherWords(new Word[count]);
    std::unique_ptr<std::uint32_t[]> otherRows(new std::uint32_t[count]);
    for (std::uint32_t r = 0; r < count; ++r) {
        Word word = 0;
        for (const OrderKey &key : plan)
            word = Word(std::uint64_t(word) << std::bit_width(key.top) | key.rankOf(r));
        words[r] = word;
        rows[r] = r;
    }
    constexpr unsigned digitBits = 11;
    constexpr std::size_t buckets = std::size_t(1) << digitBits;
    std::vector<std::uint32_t> counts(buckets);
    std::uint32_t *from = rows.data(), *to = otherRows.get();
    for (unsigned shift = 0; shift < bits; shift += digitBits) {
        std::fill(counts.begin(), counts.end(), 0u);
        for (std::size_t k = 0; k < count; ++k)
            ++counts[(words[k] >> shift) & (buckets - 1)];
        std::uint32_t sum = 0;
        for (auto &c : counts)
            sum += std::exchange(c, sum);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t at = counts[(words[k] >> shift) & (buckets - 1)]++;
            otherWords[at] = words[k];
            to[at] = from[k];
        }
        words.swap(otherWords);
        std::swap(from, to);
    }
    if (from != rows.data())
        std::copy(from, from + count, rows.data());
}

std::vector<TableStore::OrderKey> TableStore::orderKeys(const std::vector<SortKey> &keys)
{
    std::vector<OrderKey> plan;
    for (const SortKey &key : keys) {
        if (key.column >= int(m_columns.size()))
            continue;
        OrderKey k{nullptr, std::uint32_t(m_rows), key.descending};
        if (key.column >= 0) {
            const auto &r = ranks(std::size_t(key.column));
            k.ranks = r.data();
            k.top = r.empty() ? 0 : *std::max_element(r.begin(), r.end());
        }
        plan.push_back(k);
    }
    return plan;
}

bool TableStore::before(const std::vector<OrderKey> &plan, std::uint32_t a, std::uint32_t b)
{
    for (const OrderKey &key : plan) {
        const std::uint32_t x = key.rankOf(a), y = key.rankOf(b);
        if (x != y)
            return x < y;
    }
    return false;
}

// `rows` is in order by `first`, ties in stored order; sorts each run of
// ties by `rest`, stably, so that it is in order by both.
void TableStore::refine(std::vector<std::uint32_t> &rows, const std::vector<OrderKey> &first,
                        const std::vector<OrderKey> &rest)
{
    const auto tie = [&](std::uint32_t a, std::uint32_t b) { return !before(first, a, b) && !before(first, b, a); };
    const auto byRest = [&](std::uint32_t a, std::uint32_t b) { return before(rest, a, b); };
    for (std::size_t from = 0; from < rows.size();) {
        std::size_t to = from + 1;
        while (to < rows.size() && tie(rows[from], rows[to]))
            ++to;
        // A table's fields are mostly stored in their order already.
        if (to - from > 1
            && !std::is_sorted(rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(to), byRest))
            std::stable_sort(rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(to), byRest);
        from = to;
    }
}

const std::vector<std::uint32_t> &TableStore::ordering(const std::vector<SortKey> &keys)
{
    std::string signature;
    std::vector<std::size_t> prefixEnds;   // where each key's part of the signature ends
    for (const SortKey &key : keys) {
        signature += (key.descending ? '-' : '+') + std::to_string(key.column) + ',';
        prefixEnds.push_back(signature.size());
    }
    if (auto found = m_orderings.find(signature); found != m_orderings.end())
        return found->second;
    // An ordering by the first of these keys made already (a grouping by
    // them, before a sort by them and more) only needs each of its runs of
    // ties sorted by the rest.
    for (std::size_t n = keys.size(); n-- > 1;) {
        if (auto found = m_orderings.find(signature.substr(0, prefixEnds[n - 1])); found != m_orderings.end()) {
            std::vector<std::uint32_t> rows = found->second;
            refine(rows, orderKeys({keys.begin(), keys.begin() + std::ptrdiff_t(n)}),
                   orderKeys({keys.begin() + std::ptrdiff_t(n), keys.end()}));
            return m_orderings.emplace(signature, std::move(rows)).first->second;
        }
    }

    const std::vector<OrderKey> plan = orderKeys(keys);
    unsigned bits = 0;
    for (const OrderKey &key : plan)
        bits += unsigned(std::bit_width(key.top));

    std::vector<std::uint32_t> rows(m_rows);
    if (bits <= 32) {
        radixSort<std::uint32_t>(plan, bits, rows);
    } else if (bits <= 64) {
        radixSort<std::uint64_t>(plan, bits, rows);
    } else {
        std::iota(rows.begin(), rows.end(), 0u);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return before(plan, a, b); });
    }
    return m_orderings.emplace(signature, std::move(rows)).first->second;
}

}   // namespace tolvex::provider

#pragma once

#include "jet/raw_table.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::provider {

// The rows of one Jet table held in memory, in stored order: a cell of 4
// bytes and a bit per value and a single arena for all texts, so a
// catalogue of 300,000 rows costs tens of megabytes, not hundreds. A cell
// holds an integer that fits it, or where its text is in the arena (each
// text kept there after its length), or where its number is among the few
// wider ones.
class TableStore final : public jet::RowSink
{
public:
    ~TableStore() override;
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };

    // textBytesHint: room to reserve for texts (the file size is a fair bound).
    explicit TableStore(std::string name, std::size_t textBytesHint = 0);

    void columns(const std::vector<jet::ColumnInfo> &columns) override;
    void expectRows(std::size_t count) override;
    void row(const std::vector<jet::RawValue> &values) override;

    const std::string &name() const { return m_name; }
    const std::vector<jet::ColumnInfo> &columnInfo() const { return m_columns; }
    std::size_t columnCount() const { return m_columns.size(); }
    std::size_t rowCount() const { return m_rows; }

    // A column holds Null and one kind of value, the one its type says: a
    // row with a value of another kind is refused.
    Kind kind(std::size_t row, std::size_t column) const
    {
        return bit(m_nulls, row * m_columns.size() + column) ? Kind::Null : m_columnKinds[column];
    }
    // Where a row's cells and Null bits are, for prefetching: rows read in a
    // sorted order come from all over memory. (A helper that only
    // prefetched would count as pure and its calls be optimised away.)
    const void *cellsOf(std::size_t row) const { return m_cells.data() + row * m_columns.size(); }
    const void *nullsOf(std::size_t row) const { return m_nulls.data() + (row * m_columns.size() >> 6); }
    std::int64_t integer(std::size_t row, std::size_t column) const;
    double real(std::size_t row, std::size_t column) const;
    // Text and Blob.
    std::string_view text(std::size_t row, std::size_t column) const
    {
        return arenaText(m_cells[row * m_columns.size() + column]);
    }
    // Where a Text or Blob cell's text is kept, for prefetching: unlike
    // text(), it reads nothing of the arena.
    const char *textPlace(std::size_t row, std::size_t column) const
    {
        return m_text.data() + m_cells[row * m_columns.size() + column];
    }
    // All texts, one after another: text() views point into it, and it does
    // not move once the rows are in.
    std::string_view textArena() const { return m_text; }
    // Keeps the texts alone (not the cells) for as long as it is held, so a
    // reader may keep views into them after the store is gone.
    std::shared_ptr<const void> textOwner() const { return m_textOwner; }

    // One key of an ordering; column -1 stands for the stored position.
    struct SortKey
    {
        int column = -1;
        bool descending = false;
    };
    // Row numbers sorted by the keys: Null first, texts by compareJetText,
    // numbers by value, blobs bytewise; rows that tie keep their stored order. Each
    // ordering is computed once and kept; the reference stays valid as long
    // as the store.
    const std::vector<std::uint32_t> &ordering(const std::vector<SortKey> &keys);

private:
    // A key of an ordering as dense ranks (the stored position is its own
    // rank); a descending key counts its ranks backwards.
    struct OrderKey
    {
        const std::uint32_t *ranks;   // null: the stored position
        std::uint32_t top;            // largest rank
        bool descending;
        std::uint32_t rankOf(std::uint32_t row) const
        {
            const std::uint32_t rank = ranks ? ranks[row] : row;
            return descending ? top - rank : rank;
        }
    };
    std::vector<OrderKey> orderKeys(const std::vector<SortKey> &keys);
    // Whether row a comes before row b by the keys.
    static bool before(const std::vector<OrderKey> &plan, std::uint32_t a, std::uint32_t b);
    static void refine(std::vector<std::uint32_t> &rows, const std::vector<OrderKey> &first,
                       const std::vector<OrderKey> &rest);
    template<typename Word>
    void radixSort(const std::vector<OrderKey> &plan, unsigned bits, std::vector<std::uint32_t> &rows) const;
    const std::vector<std::uint32_t> &ranks(std::size_t column);
    template<typename T, typename Get>
    void denseRanks(std::size_t column, std::vector<std::uint32_t> &rankOfRow, Get value) const;
    // The cell of a text of column `column`: where it already is in the
    // arena, or where it is appended.
    std::uint32_t appendText(std::size_t column, std::string_view text);
    struct KeptTexts;
    void keepMore(KeptTexts &kept) const;
    // A text's length goes before it in the arena, seven bits a byte, low
    // bits first, the top bit telling that more follow.
    std::string_view arenaText(std::uint32_t at) const
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data()) + at;
        if (bytes[0] < 0x80)
            return {reinterpret_cast<const char *>(bytes) + 1, bytes[0]};
        return longArenaText(at);
    }
    std::string_view longArenaText(std::uint32_t at) const;
    // A bit for each cell, row by row.
    static bool bit(const std::vector<std::uint64_t> &bits, std::size_t cell)
    {
        return (bits[cell >> 6] >> (cell & 63)) & 1;
    }
    static void setBit(std::vector<std::uint64_t> &bits, std::size_t cell)
    {
        bits[cell >> 6] |= std::uint64_t(1) << (cell & 63);
    }

    std::string m_name;
    std::vector<jet::ColumnInfo> m_columns;
    std::size_t m_rows = 0;
    // A cell holds an integer that fits it, or where its text is in the
    // arena, or where its number is in m_wide: every real, and an integer
    // whose bit is set in m_wideIntegers (made with the first of them).
    std::vector<std::uint32_t> m_cells;
    std::vector<Kind> m_columnKinds;
    std::vector<std::uint64_t> m_nulls;   // a bit a cell: set for Null
    std::vector<std::uint64_t> m_wide;
    std::vector<std::uint64_t> m_wideIntegers;
    // The texts live apart from the cells, in a block of their own: see textOwner.
    std::shared_ptr<std::string> m_textOwner = std::make_shared<std::string>();
    std::string &m_text = *m_textOwner;
    // A column's texts kept so far, so that one it repeats (a name, a type,
    // a format) is kept in the arena once; see appendText.
    std::vector<std::unique_ptr<KeptTexts>> m_kept;              // by column
    std::map<std::size_t, std::vector<std::uint32_t>> m_ranks;   // per column, see ranks()
    std::map<std::string, std::vector<std::uint32_t>> m_orderings;
};

}   // namespace tolvex::provider

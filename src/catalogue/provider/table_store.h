#pragma once

#include "catalogue/jet/raw_table.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::provider {

// The rows of one Jet table held in memory, in stored order: one fixed-size
// cell (8 bytes and a kind byte) per value and a single arena for all texts,
// so a catalogue of 300,000 rows costs tens of megabytes, not hundreds.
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

    Kind kind(std::size_t row, std::size_t column) const { return m_kinds[row * m_columns.size() + column]; }
    // Where a row's cells and kinds are, for prefetching: rows read in a
    // sorted order come from all over memory. (A helper that only
    // prefetched would count as pure and its calls be optimised away.)
    const void *cellsOf(std::size_t row) const { return m_cells.data() + row * m_columns.size(); }
    const void *kindsOf(std::size_t row) const { return m_kinds.data() + row * m_columns.size(); }
    std::int64_t integer(std::size_t row, std::size_t column) const;
    double real(std::size_t row, std::size_t column) const;
    // Text and Blob.
    std::string_view text(std::size_t row, std::size_t column) const
    {
        return arenaText(m_cells[row * m_columns.size() + column]);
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
    const std::vector<std::uint32_t> &ranks(std::size_t column);
    template<typename T, typename Get>
    void denseRanks(std::size_t column, std::vector<std::uint32_t> &rankOfRow, Get value) const;
    // The cell of a text of column `column`: where it already is in the
    // arena, or where it is appended.
    std::uint64_t appendText(std::size_t column, std::string_view text);
    struct KeptTexts;
    void keepMore(KeptTexts &kept) const;
    std::string_view arenaText(std::uint64_t cell) const
    {
        return std::string_view(m_text.data() + (cell >> 32), std::size_t(cell & 0xFFFFFFFFu));
    }

    std::string m_name;
    std::vector<jet::ColumnInfo> m_columns;
    std::size_t m_rows = 0;
    std::vector<std::uint64_t> m_cells;   // integer, double bits, or text offset << 32 | length
    std::vector<Kind> m_kinds;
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

#pragma once

#include <QAnyStringView>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/hash.h"
#include "controls/control_errors.h"
#include "controls/shared_text.h"
#include "controls/stable_array.h"

// An invisible table of texts, addressed by row and column from 0. Row 0 is a
// row like any other; Rows counts it. Cells outside Rows x Cols fail with
// errors::SubscriptOutOfRange.
//
// A catalogue fills it with hundreds of thousands of rows whose cells mostly
// repeat a few texts, so a cell is a number into a table of the texts it
// holds: a text that the caller shares (the same QString set again and
// again, which its caller keeps too: controls/shared_text.h), or that a
// column's cells set from UTF-8 repeat, is kept once, however many cells
// show it. A text nobody shares (a description, one per row) is kept one
// byte a character when it is Latin-1, as nearly every catalogue text is:
// about half what the same QString would take; or, when the caller has it
// in memory that stays, it is not copied at all (setTextMatrixUtf8 with an
// owner).
class TextGrid
{
public:
    using Index = std::uint32_t;   // into the texts; 0 is the empty cell

    // The cells of one column, row by row, in blocks that never move: a
    // column grows a row at a time without copying what it holds, and a
    // big load touches its memory once.
    using Column = StableArray<Index>;

    TextGrid(int rows = 2, int cols = 2);
    ~TextGrid();
    TextGrid(const TextGrid &) = delete;
    TextGrid &operator=(const TextGrid &) = delete;

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void setRows(int rows);   // keeps the cells of the rows that remain
    void setCols(int cols);   // keeps the cells of the columns that remain
    void Clear();             // empties every cell, keeps Rows and Cols

    QString TextMatrix(int row, int col) const { return entryText(cellEntry(row, col)); }
    void setTextMatrix(int row, int col, const QString &text)
    {
        if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
            throwOutOfRange();
        Index &cell = m_columns[std::size_t(col)][std::size_t(row)];
        // Take the new entry first: `text` may be the cell's own.
        const Index index = take(text);
        release(cell);
        cell = index;
    }

    // Sets a cell from UTF-8 text, as setTextMatrix does with the same text
    // as a QString. A column that repeats its texts (names, types) finds one
    // it holds already by its bytes, so a load decodes each distinct text
    // once; a text nobody repeats goes in one byte a character straight
    // from the bytes when it is Latin-1.
    void setTextMatrixUtf8(int row, int col, std::string_view text);
    using TextOwner = tolvex::TextOwner;
    // The same, for bytes `owner` keeps: a text nobody repeats stays where
    // it is instead of being copied, and the grid holds `owner` until
    // Clear(). An empty owner gives the above.
    void setTextMatrixUtf8(int row, int col, std::string_view text, const TextOwner &owner);

    // The table of texts, for work done once per distinct text instead of
    // once per cell (a search). Entries run from 0 to entryCount() - 1; an
    // entry no cell uses holds the null text.
    Index entryCount() const { return m_textCount; }
    // The cell's entry; fails as TextMatrix does. (Inline: a filter reads
    // every row of a big cache.)
    Index cellEntry(int row, int col) const
    {
        if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
            throwOutOfRange();
        return m_columns[std::size_t(col)][std::size_t(row)];
    }
    QString entryText(Index index) const
    {
        const std::uint64_t where = m_where[index];
        if ((where & NarrowTag) != 0)
            return QString::fromLatin1(narrowText(where));
        if ((where & BorrowTag) != 0)
            return QString::fromUtf8(borrowedText(where));
        return slot(where);
    }
    // The entry's characters without a copy, Latin-1, UTF-16 or (a text the
    // grid did not copy) UTF-8; valid until the grid changes.
    QAnyStringView entryView(Index index) const
    {
        const std::uint64_t where = m_where[index];
        if ((where & NarrowTag) != 0)
            return narrowText(where);
        if ((where & BorrowTag) != 0)
            return borrowedText(where);
        return slot(where);
    }
    // Each cell of column `col` as its entry, row by row (Rows() of them).
    const Column &columnEntries(int col) const
    {
        if (col < 0 || col >= m_cols)
            throwOutOfRange();
        return m_columns[std::size_t(col)];
    }
    // Changes whenever an entry loses its text, so that the entry may come
    // to hold another one; entries only added since keep their texts.
    std::uint64_t entryGeneration() const { return m_generation; }

private:
    // Each entry says where its text is (m_where): a slot holding a QString,
    // or, tagged, a place among the one-byte texts or the address and size
    // of UTF-8 bytes an owner keeps. Slot 0 holds the null text, for the
    // empty cell and for entries no cell uses. Slots live in blocks that
    // never move, so references to them stay valid as more are added.
    static constexpr std::uint64_t NarrowTag = std::uint64_t(1) << 63;
    static constexpr std::uint64_t BorrowTag = std::uint64_t(1) << 62;
    static bool isSlot(std::uint64_t where) { return (where & (NarrowTag | BorrowTag)) == 0; }
    static constexpr unsigned BlockBits = 10;
    static constexpr std::uint64_t BlockSize = std::uint64_t(1) << BlockBits;

    const QString &slot(std::uint64_t at) const { return m_blocks[at >> BlockBits][at & (BlockSize - 1)]; }
    QString &slot(std::uint64_t at) { return m_blocks[at >> BlockBits][at & (BlockSize - 1)]; }
    // An entry holding `text`, with one more cell using it. (Inline: a load
    // sets every cell of hundreds of thousands of rows.)
    Index take(const QString &text)
    {
        if (text.isNull())
            return 0;
        // A text nobody else holds cannot come again: it gets an entry of its
        // own and is not remembered.
        if (!tolvex::isSharedText(text))
            return addOwn(text);
        // A shared text is known by its key as long as the entry holds it.
        const QChar *key = tolvex::sharedTextKey(text);
        Recent &recent = m_recent[recentSlot(key)];
        if (recent.index != 0 && recent.data == key && isSlot(m_where[recent.index])) {
            const QString &held = slot(m_where[recent.index]);
            if (!held.isNull() && tolvex::sharedTextKey(held) == key && held.size() == text.size()) {
                ++m_uses[recent.index];
                return recent.index;
            }
        }
        const Index index = add(text);
        recent = {key, index};
        return index;
    }
    // A new entry holding `text`, used by one cell.
    Index add(const QString &text);
    // The same for a text nobody else holds: one byte a character when it
    // can be.
    Index addOwn(const QString &text);
    Index newEntry();
    std::uint64_t newSlot();
    // One cell less uses the entry; an entry no cell uses is freed.
    void release(Index index)
    {
        if (index != 0 && --m_uses[index] == 0)
            freeEntry(index);
    }
    void freeEntry(Index index);

    // An entry holding UTF-8 `text`, used by one more cell; see
    // setTextMatrixUtf8.
    Index takeUtf8(std::size_t col, std::string_view text, const TextOwner &owner);
    Index addUtf8(std::string_view text, const TextOwner &owner);
    // A text kept where `owner` has it: its address below 2^47 (as every
    // user-space address of today's 64-bit systems) and its size fit the
    // entry's place beside the tag.
    static constexpr unsigned BorrowLengthBits = 15;
    static constexpr std::uint64_t BorrowLengthMask = (std::uint64_t(1) << BorrowLengthBits) - 1;
    static constexpr std::uint64_t BorrowAddressLimit = std::uint64_t(1) << 47;
    static bool borrows(std::string_view text, const TextOwner &owner)
    {
        return owner && text.size() <= BorrowLengthMask
               && std::uint64_t(reinterpret_cast<std::uintptr_t>(text.data())) < BorrowAddressLimit;
    }
    Index borrow(std::string_view text, const TextOwner &owner);
    static QUtf8StringView borrowedText(std::uint64_t where)
    {
        const auto address = std::uintptr_t((where & ~BorrowTag) >> BorrowLengthBits);
        return {reinterpret_cast<const char *>(address), qsizetype(where & BorrowLengthMask)};
    }
    std::vector<TextOwner> m_owners;   // of the texts borrowed, until Clear
    struct Utf8Memo;
    std::vector<std::unique_ptr<Utf8Memo>> m_utf8;   // by column, made on first use

    // Latin-1 texts, one after another in chunks that never move; an entry
    // holding one has its place and length in m_where, tagged. Freed texts
    // leave gaps, closed up once they outweigh the live texts.
    static constexpr unsigned ChunkBits = 20;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;
    static constexpr unsigned LengthBits = 16;
    static constexpr std::uint64_t LengthMask = (std::uint64_t(1) << LengthBits) - 1;
    static constexpr qsizetype MostNarrow = qsizetype(LengthMask);
    QLatin1StringView narrowText(std::uint64_t where) const
    {
        const std::uint64_t at = (where & ~NarrowTag) >> LengthBits;
        return {m_chunks[at >> ChunkBits].get() + (at & (ChunkSize - 1)), qsizetype(where & LengthMask)};
    }
    std::size_t narrowRoom(std::size_t size);
    std::uint64_t storeNarrow(QStringView text);
    void dropNarrow(Index index);
    void closeNarrowGaps();
    static std::size_t recentSlot(const QChar *data)
    {
        return tolvex::fibonacciSlot(std::uint64_t(reinterpret_cast<std::uintptr_t>(data)), RecentBits);
    }
    void resetTexts();

    int m_rows;
    int m_cols;
    // The cells, column by column: a filter over one column reads only
    // that column's memory.
    std::vector<Column> m_columns;
    Index m_textCount = 0;                // entries in use or free, from 0
    StableArray<std::uint64_t> m_where;   // where each entry's text is
    StableArray<Index> m_uses;            // cells using each entry
    std::vector<Index> m_free;            // entries no cell uses, for reuse
    std::uint64_t m_generation = 0;
    std::vector<std::unique_ptr<QString[]>> m_blocks;
    std::uint64_t m_slotCount = 0;
    std::vector<std::uint64_t> m_freeSlots;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_narrowEnd = 0;     // where the next text goes, over all chunks
    std::size_t m_narrowLive = 0;    // characters of texts in use
    std::size_t m_narrowTexts = 0;   // texts in use

    // Entries made lately for shared texts, by the address of their
    // characters: a text set again is found here.
    struct Recent
    {
        const QChar *data = nullptr;
        Index index = 0;
    };
    static constexpr int RecentBits = 12;
    static constexpr std::size_t RecentCount = std::size_t(1) << RecentBits;
    std::array<Recent, RecentCount> m_recent;
};

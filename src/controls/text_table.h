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
#include "controls/shared_text.h"
#include "controls/stable_array.h"

namespace tolvex {

// The texts of a table of cells (TextGrid), each kept once however many
// cells show it: a cell holds the number of its text's entry. Entries are
// counted: take gives an entry holding a text with one more use, release
// takes a use away, and an entry nobody uses is freed for another text.
//
// A text its source shares, or that a source's UTF-8 texts repeat, is found
// again (controls/shared_text.h says how the two sides agree on that). A
// text nobody shares (a description, one per row) is kept one byte a
// character when it is Latin-1, as nearly every catalogue text is: about
// half what the same QString would take; or, when its bytes come with an
// owner, it is not copied at all.
//
// Readers do their work once per distinct text instead of once per cell (a
// search, a filter): entries run from 0 to count() - 1, and an entry keeps
// its text while generation() stays the same.
class TextTable
{
public:
    using Index = std::uint32_t;   // 0: the null text, the empty cell's

    TextTable();
    ~TextTable();
    TextTable(const TextTable &) = delete;
    TextTable &operator=(const TextTable &) = delete;

    // Entries in use or free; an entry nobody uses holds the null text.
    Index count() const { return m_textCount; }
    QString text(Index index) const
    {
        const std::uint64_t where = m_where[index];
        if ((where & NarrowTag) != 0)
            return QString::fromLatin1(narrowText(where));
        if ((where & BorrowTag) != 0)
            return QString::fromUtf8(borrowedText(where));
        return slot(where);
    }
    // The entry's characters without a copy, Latin-1, UTF-16 or (a text the
    // table did not copy) UTF-8; valid until the table changes.
    QAnyStringView view(Index index) const
    {
        const std::uint64_t where = m_where[index];
        if ((where & NarrowTag) != 0)
            return narrowText(where);
        if ((where & BorrowTag) != 0)
            return borrowedText(where);
        return slot(where);
    }
    // Changes whenever an entry loses its text, so that the entry may come
    // to hold another one; entries only added since keep their texts.
    std::uint64_t generation() const { return m_generation; }

    // An entry holding `text`, with one more use. (Inline: a load sets every
    // cell of hundreds of thousands of rows.)
    Index take(const QString &text)
    {
        if (text.isNull())
            return 0;
        // A text nobody else holds cannot come again: it gets an entry of its
        // own and is not remembered.
        if (!isSharedText(text))
            return addOwn(text);
        // A shared text is known by its key as long as the entry holds it.
        const QChar *key = sharedTextKey(text);
        Recent &recent = m_recent[recentSlot(key)];
        if (recent.index != 0 && recent.data == key && isSlot(m_where[recent.index])) {
            const QString &held = slot(m_where[recent.index]);
            if (!held.isNull() && sharedTextKey(held) == key && held.size() == text.size()) {
                ++m_uses[recent.index];
                return recent.index;
            }
        }
        const Index index = add(text);
        recent = {key, index};
        return index;
    }
    // The same for UTF-8 `text`, as take has it for the same text as a
    // QString. The texts of one `source` (a column) that repeat (names,
    // types) are found by their bytes, so a load decodes each distinct text
    // once; a text nobody repeats goes in one byte a character straight from
    // the bytes when it is Latin-1, or, with an `owner`, stays where it is:
    // the table then holds `owner` until clear().
    Index takeUtf8(std::size_t source, std::string_view text, const TextOwner &owner);
    // One use less; an entry nobody uses is freed.
    void release(Index index)
    {
        if (index != 0 && --m_uses[index] == 0)
            freeEntry(index);
    }
    // Frees every entry but 0, the null text, and lets go of the owners.
    void clear();

private:
    // Each entry says where its text is (m_where): a slot holding a QString,
    // or, tagged, a place among the one-byte texts or the address and size
    // of UTF-8 bytes an owner keeps. Slot 0 holds the null text, for the
    // empty cell and for entries nobody uses. Slots live in blocks that
    // never move, so references to them stay valid as more are added.
    static constexpr std::uint64_t NarrowTag = std::uint64_t(1) << 63;
    static constexpr std::uint64_t BorrowTag = std::uint64_t(1) << 62;
    static bool isSlot(std::uint64_t where) { return (where & (NarrowTag | BorrowTag)) == 0; }
    static constexpr unsigned BlockBits = 10;
    static constexpr std::uint64_t BlockSize = std::uint64_t(1) << BlockBits;

    const QString &slot(std::uint64_t at) const { return m_blocks[at >> BlockBits][at & (BlockSize - 1)]; }
    QString &slot(std::uint64_t at) { return m_blocks[at >> BlockBits][at & (BlockSize - 1)]; }
    // A new entry holding `text`, with one use.
    Index add(const QString &text);
    // The same for a text nobody else holds: one byte a character when it
    // can be.
    Index addOwn(const QString &text);
    Index newEntry();
    std::uint64_t newSlot();
    void freeEntry(Index index);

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
    std::vector<TextOwner> m_owners;   // of the texts borrowed, until clear
    struct Utf8Memo;
    std::vector<std::unique_ptr<Utf8Memo>> m_utf8;   // by source, made on first use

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
        return fibonacciSlot(std::uint64_t(reinterpret_cast<std::uintptr_t>(data)), RecentBits);
    }

    Index m_textCount = 0;                // entries in use or free, from 0
    StableArray<std::uint64_t> m_where;   // where each entry's text is
    StableArray<Index> m_uses;            // uses of each entry
    std::vector<Index> m_free;            // entries nobody uses, for reuse
    std::uint64_t m_generation = 0;
    std::vector<std::unique_ptr<QString[]>> m_blocks;
    std::uint64_t m_slotCount = 0;
    std::vector<std::uint64_t> m_freeSlots;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_narrowEnd = 0;     // where the next text goes, over all chunks
    std::size_t m_narrowLive = 0;    // characters of texts in use
    std::size_t m_narrowTexts = 0;   // texts in use

    // Entries made lately for shared texts, by their key: a text set again
    // is found here.
    struct Recent
    {
        const QChar *data = nullptr;
        Index index = 0;
    };
    static constexpr int RecentBits = 12;
    static constexpr std::size_t RecentCount = std::size_t(1) << RecentBits;
    std::array<Recent, RecentCount> m_recent;
};

}   // namespace tolvex

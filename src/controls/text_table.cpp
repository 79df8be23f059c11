/*
 * Manages entries and their storage: m_where maps an entry to a QString slot, a Latin-1 run in the
 * narrow chunks or borrowed bytes, and m_uses counts its cells. Freed entries and slots go on free
 * lists that are used before new ones, and each freeing bumps the generation, as an entry number
 * may then come to name another text. clear() leaves entry 0 and slot 0 holding the null text,
 * which newEntry and text() rely on.
 */
#include "controls/text_table.h"

#include <algorithm>

#include "controls/text_table_utf8_memo.h"

namespace tolvex {

TextTable::TextTable()
{
    clear();
}

void TextTable::clear()
{
    m_blocks.clear();
    m_blocks.push_back(std::make_unique<QString[]>(BlockSize));
    m_slotCount = 1;   // slot 0: the null text
    m_freeSlots.clear();
    m_textCount = 1;   // entry 0: the empty cell
    m_uses.clear();
    m_uses.push_back(0);
    m_where.clear();
    m_where.push_back(0);
    m_chunks.clear();
    m_narrowEnd = m_narrowLive = m_narrowTexts = 0;
    m_free.clear();
    // Cached keys and memos hold entry numbers that no longer exist, so both are dropped.
    m_recent.fill({});
    m_utf8.clear();
    m_owners.clear();
    ++m_generation;
}

TextTable::Index TextTable::newEntry()
{
    if (!m_free.empty()) {
        const Index index = m_free.back();
        m_free.pop_back();
        m_uses[index] = 1;
        return index;
    }
    const Index index = m_textCount++;
    m_uses.push_back(1);
    m_where.push_back(0);
    return index;
}

std::uint64_t TextTable::newSlot()
{
    if (!m_freeSlots.empty()) {
        const std::uint64_t at = m_freeSlots.back();
        m_freeSlots.pop_back();
        return at;
    }
    const std::uint64_t at = m_slotCount++;
    // A block is added only when the new slot crosses into it: slot 1024, with 1024 slots a block,
    // is the first of block 1.
    if ((at >> BlockBits) == m_blocks.size())
        m_blocks.push_back(std::make_unique<QString[]>(BlockSize));
    return at;
}

TextTable::Index TextTable::add(const QString &text)
{
    const Index index = newEntry();
    const std::uint64_t at = newSlot();
    slot(at) = text;
    m_where[index] = at;
    return index;
}

TextTable::Index TextTable::addOwn(const QString &text)
{
    // MostNarrow, 65535, is the most the 16 length bits can hold.
    if (text.isEmpty() || text.size() > MostNarrow || !QtPrivate::isLatin1(text))
        return add(text);
    const Index index = newEntry();
    m_where[index] = NarrowTag | storeNarrow(text);
    ++m_narrowTexts;
    m_narrowLive += std::size_t(text.size());
    return index;
}

std::size_t TextTable::narrowRoom(std::size_t size)
{
    // A text never spans two chunks.
    if ((m_narrowEnd & (ChunkSize - 1)) + size > ChunkSize)
        m_narrowEnd = ((m_narrowEnd >> ChunkBits) + 1) << ChunkBits;
    if ((m_narrowEnd >> ChunkBits) == m_chunks.size())
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(ChunkSize));
    const std::size_t at = m_narrowEnd;
    m_narrowEnd += size;
    return at;
}

std::uint64_t TextTable::storeNarrow(QStringView text)
{
    const auto size = std::size_t(text.size());
    const std::size_t at = narrowRoom(size);
    char *out = m_chunks[at >> ChunkBits].get() + (at & (ChunkSize - 1));
    const char16_t *in = text.utf16();
    for (std::size_t i = 0; i < size; ++i)
        out[i] = char(in[i]);
    return (std::uint64_t(at) << LengthBits) | size;
}

void TextTable::dropNarrow(Index index)
{
    m_narrowLive -= std::size_t(m_where[index] & LengthMask);
    m_where[index] = 0;
    if (--m_narrowTexts == 0) {
        // Nothing left: start again at the first chunk, keep it.
        m_chunks.resize(std::min<std::size_t>(m_chunks.size(), 1));
        m_narrowEnd = 0;
    } else if (m_narrowEnd > 2 * m_narrowLive + ChunkSize) {
        closeNarrowGaps();
    }
}

void TextTable::closeNarrowGaps()
{
    std::vector<std::unique_ptr<char[]>> old;
    old.swap(m_chunks);
    m_narrowEnd = 0;
    // Free entries have m_where 0 and are skipped with the slots and borrowed texts; survivors are
    // packed in entry order.
    for (Index index = 1; index < m_textCount; ++index) {
        const std::uint64_t where = m_where[index];
        if ((where & NarrowTag) == 0)
            continue;
        const std::uint64_t at = (where & ~NarrowTag) >> LengthBits;
        const auto size = std::size_t(where & LengthMask);
        const char *from = old[at >> ChunkBits].get() + (at & (ChunkSize - 1));
        const std::size_t to = narrowRoom(size);
        std::copy_n(from, size, m_chunks[to >> ChunkBits].get() + (to & (ChunkSize - 1)));
        m_where[index] = NarrowTag | (std::uint64_t(to) << LengthBits) | size;
    }
}

void TextTable::freeEntry(Index index)
{
    const std::uint64_t where = m_where[index];
    if ((where & NarrowTag) != 0) {
        dropNarrow(index);
    } else if ((where & BorrowTag) != 0) {
        m_where[index] = 0;   // its owner is held until Clear
    } else {
        // Emptying the slot lets its text's storage go before the slot waits on the free list.
        slot(where) = QString();
        m_freeSlots.push_back(where);
        m_where[index] = 0;
    }
    m_free.push_back(index);
    ++m_generation;
}

}   // namespace tolvex

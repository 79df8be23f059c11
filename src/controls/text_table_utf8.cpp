// Texts set from UTF-8 bytes: what a load takes by the hundred thousand.

#include <algorithm>
#include <cstring>

#include "common/hash.h"
#include "controls/text_table.h"
#include "controls/text_table_utf8_memo.h"

namespace tolvex {

TextTable::~TextTable() = default;

TextTable::Index TextTable::takeUtf8(std::size_t source, std::string_view text, const TextOwner &owner)
{
    if (text.empty())   // one entry for every empty text, as take has it
        return take(QString::fromUtf8(text.data(), 0));
    if (text.size() > Utf8Memo::MaxBytes)
        return addUtf8(text, owner);
    if (source >= m_utf8.size())
        m_utf8.resize(source + 1);
    std::unique_ptr<Utf8Memo> &memo = m_utf8[source];
    if (!memo) {
        memo = std::make_unique<Utf8Memo>();
        memo->generation = m_generation;
    }
    if (memo->trial.off())
        return addUtf8(text, owner);
    if (memo->generation != m_generation)
        memo->forget(m_generation);

    memo->trial.lookedUp();
    // Bytes an owner keeps do not change while the table holds it: a text at
    // the address of one found lately is that text (borrowed bytes, in
    // controls/shared_text.h).
    Utf8Memo::Seen *seen = nullptr;
    if (owner) {
        seen = &memo->seen[fibonacciSlot(std::uint64_t(reinterpret_cast<std::uintptr_t>(text.data())),
                                         Utf8Memo::SeenBits)];
        if (seen->data == text.data() && seen->size == text.size()) {
            memo->trial.found();
            ++m_uses[seen->index];
            return seen->index;
        }
    }
    const std::size_t mask = memo->table.size() - 1;
    std::size_t i = hashTextEnds(text) & mask;
    for (; memo->table[i].index != 0; i = (i + 1) & mask) {
        const Utf8Memo::Slot &slot = memo->table[i];
        if (slot.size == text.size() && std::memcmp(memo->bytes.data() + slot.at, text.data(), text.size()) == 0) {
            memo->trial.found();
            ++m_uses[slot.index];
            if (seen)
                *seen = {text.data(), text.size(), slot.index};
            return slot.index;
        }
    }
    const bool givenUp = memo->trial.givenUp();
    if (givenUp || memo->count >= Utf8Memo::MostTexts) {
        if (givenUp) {
            memo->table = {};
            memo->bytes = {};
        }
        return addUtf8(text, owner);
    }
    // A text that comes again is read again too (the list, the search): it
    // is kept as a QString, handed out without a conversion.
    const Index index = add(QString::fromUtf8(text.data(), qsizetype(text.size())));
    memo->table[i] = {std::uint32_t(memo->bytes.size()), std::uint32_t(text.size()), index};
    if (seen)
        *seen = {text.data(), text.size(), index};
    memo->bytes.append(text);
    if (++memo->count * 2 > memo->table.size())
        memo->grow();
    return index;
}

TextTable::Index TextTable::borrow(std::string_view text, const TextOwner &owner)
{
    // A load borrows from one owner: each is held once.
    if (std::find(m_owners.begin(), m_owners.end(), owner) == m_owners.end())
        m_owners.push_back(owner);
    const Index index = newEntry();
    m_where[index] = BorrowTag | (std::uint64_t(reinterpret_cast<std::uintptr_t>(text.data())) << BorrowLengthBits)
                     | std::uint64_t(text.size());
    return index;
}

TextTable::Index TextTable::addUtf8(std::string_view text, const TextOwner &owner)
{
    if (borrows(text, owner))
        return borrow(text, owner);
    // Latin-1 goes in one byte a character, decoded straight into place;
    // anything else (wider characters, bytes that are not UTF-8, the empty
    // text) goes in as the same text as a QString of its own would.
    if (text.empty() || text.size() > std::size_t(MostNarrow))
        return addOwn(QString::fromUtf8(text.data(), qsizetype(text.size())));
    const std::size_t at = narrowRoom(text.size());
    char *out = m_chunks[at >> ChunkBits].get() + (at & (ChunkSize - 1));
    std::size_t size = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Mostly plain ASCII: eight bytes at a time while it lasts.
        while (k + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, in + k, 8);
            if ((word & 0x8080808080808080u) != 0)
                break;
            std::memcpy(out + size, &word, 8);
            size += 8;
            k += 8;
        }
        if (k == text.size())
            break;
        const unsigned char b = in[k];
        if (b < 0x80) {
            out[size++] = char(b);
        } else if ((b == 0xC2 || b == 0xC3) && k + 1 < text.size() && (in[k + 1] & 0xC0) == 0x80) {
            out[size++] = char(((b & 0x1F) << 6) | (in[++k] & 0x3F));
        } else {
            m_narrowEnd = at;   // give the room back
            return addOwn(QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
    }
    m_narrowEnd = at + size;
    const Index index = newEntry();
    m_where[index] = NarrowTag | (std::uint64_t(at) << LengthBits) | size;
    ++m_narrowTexts;
    m_narrowLive += size;
    return index;
}

}   // namespace tolvex

#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/hash.h"
#include "common/repeat_trial.h"

// How a load hands its texts to the structure cache's table of texts
// (TextTable) so that a text shown in many cells is neither converted nor
// kept once per cell. The source of the texts and the table each keep their
// half of two rules; both halves are here.
//
// Shared strings. A source hands out a text that comes again as the same
// QString each time, and holds that string itself for as long as it may
// hand it out again (SharedTexts). While a table holds the string too, its
// characters can neither move nor change (a QString copies them before it
// writes), so the table knows a text it holds by their address
// (sharedTextKey) without comparing them. A string that nobody but its
// caller holds (isSharedText false) is one of a kind: the table keeps its
// characters, not the string, and does not look for it again.
//
// Borrowed bytes. A source whose UTF-8 texts stay where they are hands out
// a TextOwner with them (Recordset::textOwner): while a table holds the
// owner, the bytes stay valid and unchanged, so the table may keep their
// address instead of a copy, and bytes at an address it has seen are the
// text it saw there. A source that keeps a repeated text once (the table
// store) gives its repeats one address.

namespace tolvex {

// Keeps the bytes handed out with it valid and unchanged while it is held.
using TextOwner = std::shared_ptr<const void>;

// The table's side of shared strings: whether `text` may come again as the
// same string (somebody besides the caller holds it), and what it is known
// by while the table holds it.
inline bool isSharedText(const QString &text)
{
    return !text.isDetached();
}
inline const QChar *sharedTextKey(const QString &text)
{
    return text.constData();
}

// The source's side of shared strings, for one column of a load: a text read
// again is handed out as the same QString, which costs no conversion and no
// memory of its own. The texts seen lately are kept by their bytes in a
// direct-mapped table, so a lookup is a hash of a short text and one
// comparison; a column whose texts seldom repeat (descriptions) soon stops
// being looked up at all.
class SharedTexts
{
public:
    // The text of UTF-8 `bytes`.
    QString text(std::string_view bytes)
    {
        if (m_trial.off() || bytes.size() > MaxBytes)
            return convert(bytes);
        if (!m_slots)   // made on first use: most columns are never read as QStrings
            m_slots = std::make_unique<Slot[]>(SlotCount);
        Slot &slot = m_slots[hashTextEnds(bytes) & (SlotCount - 1)];
        m_trial.lookedUp();
        if (slot.key.size() == bytes.size() && !slot.text.isNull() && slot.key == bytes) {
            m_trial.found();
            return slot.text;
        }
        QString text = convert(bytes);
        slot.key.assign(bytes);
        slot.text = text;
        if (m_trial.givenUp())
            m_slots.reset();
        return text;
    }

    // The decimal text of `n`; small numbers (sizes) are shared.
    QString number(std::int64_t n)
    {
        if (n < 0 || n >= std::int64_t(m_numbers.size()))
            return QString::number(n);
        QString &text = m_numbers[std::size_t(n)];
        if (text.isNull())
            text = QString::number(n);
        return text;
    }

private:
    static constexpr std::size_t MaxBytes = 64;
    static constexpr std::size_t SlotCount = 1024;

    struct Slot
    {
        std::string key;
        QString text;
    };

    static QString convert(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

    std::unique_ptr<Slot[]> m_slots;
    std::array<QString, 256> m_numbers;
    RepeatTrial m_trial;
};

}   // namespace tolvex

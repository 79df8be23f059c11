#pragma once

// Inside TextTable only: its memory of the texts taken from UTF-8.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/hash.h"
#include "common/repeat_trial.h"
#include "controls/text_table.h"

namespace tolvex {

// The texts of one source (a column) taken lately from UTF-8, by their
// bytes: an open-addressing table of entries, each with a copy of the bytes
// it was found by. The memo is good while no entry has lost its text (the
// table's generation). A source whose texts seldom repeat (descriptions)
// soon stops being looked up at all.
struct TextTable::Utf8Memo
{
    static constexpr std::size_t MaxBytes = 64;
    static constexpr std::size_t MostTexts = std::size_t(1) << 16;

    struct Slot
    {
        std::uint32_t at = 0;   // bytes[at, at + size)
        std::uint32_t size = 0;
        Index index = 0;   // 0: empty slot
    };

    std::vector<Slot> table = std::vector<Slot>(1024);
    // The entries of texts found lately by their address, for texts whose
    // owner keeps them (see takeUtf8).
    struct Seen
    {
        const char *data = nullptr;
        std::size_t size = 0;
        Index index = 0;
    };
    static constexpr int SeenBits = 8;
    std::array<Seen, std::size_t(1) << SeenBits> seen{};
    std::string bytes;
    std::size_t count = 0;
    std::uint64_t generation = 0;
    RepeatTrial trial;

    std::string_view key(const Slot &slot) const { return std::string_view(bytes).substr(slot.at, slot.size); }

    void forget(std::uint64_t now)
    {
        table.assign(1024, Slot{});
        seen.fill({});
        bytes.clear();
        count = 0;
        generation = now;
    }

    void grow()
    {
        std::vector<Slot> more(table.size() * 2);
        const std::size_t mask = more.size() - 1;
        for (const Slot &slot : table) {
            if (slot.index == 0)
                continue;
            std::size_t i = hashTextEnds(key(slot)) & mask;
            while (more[i].index != 0)
                i = (i + 1) & mask;
            more[i] = slot;
        }
        table.swap(more);
    }
};

}   // namespace tolvex

#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

class TextGrid;

// Finds the structure cache's rows whose field name or description holds a
// text, ignoring letter case and accents (see searchFold).
//
// The cache keeps each distinct text once and its cells as numbers into
// that table of texts. The index folds every distinct text once, into one
// buffer that it extends as the cache gains texts, and searches that buffer;
// the rows then follow from their cells' numbers.
class FieldIndex
{
public:
    explicit FieldIndex(const TextGrid &cache);

    struct Matches
    {
        std::vector<int> rows;   // cache rows from 1, in the cache's order
        int tables = 0;          // distinct database and table pairs among them
    };

    // Blanks around `text` do not count; an empty text finds nothing.
    Matches find(QStringView text);

private:
    // Folds the texts the cache gained since the last search (all of them
    // when it may have changed one it had).
    void update();

    const TextGrid &m_cache;
    std::uint64_t m_generation = 0;
    bool m_built = false;
    // Every text of the cache folded, each followed by a 0 so that no match
    // spans two texts; m_starts[i] is where text i begins.
    std::vector<char16_t> m_folded;
    std::vector<std::uint32_t> m_starts;
    std::vector<std::uint8_t> m_hit;   // per text, during a search
};

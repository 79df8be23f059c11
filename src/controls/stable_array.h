#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tolvex {

// An array whose elements never move: they live in blocks of 2^BlockBits, so
// growing copies nothing and touches no memory past the last element (a
// vector that doubles copies what it holds into fresh memory each time).
// Blocks are made without clearing them: only the elements in use are
// written.
template<typename T, unsigned BlockBits = 14>
class StableArray
{
public:
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockBits;

    std::size_t size() const { return m_size; }
    T &operator[](std::size_t i) { return m_blocks[i >> BlockBits][i & (BlockSize - 1)]; }
    const T &operator[](std::size_t i) const { return m_blocks[i >> BlockBits][i & (BlockSize - 1)]; }
    void push_back(const T &value)
    {
        if (m_size == m_blocks.size() << BlockBits)
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(BlockSize));
        (*this)[m_size++] = value;
    }
    // Empties it, keeping the blocks for the next fill.
    void clear() { m_size = 0; }
    // Elements from the old size up to `size` are T{}; when it shrinks, the
    // blocks past the new end are freed. Growing an element at a time
    // mostly finds room already.
    void resize(std::size_t size)
    {
        if (size < m_size)
            m_blocks.resize((size + BlockSize - 1) >> BlockBits);
        while (m_blocks.size() << BlockBits < size)
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(BlockSize));
        for (std::size_t i = m_size; i < size; ++i)
            (*this)[i] = T{};
        m_size = size;
    }
    void fill(const T &value)
    {
        for (std::size_t b = 0; b < m_blocks.size() && (b << BlockBits) < m_size; ++b)
            std::fill_n(m_blocks[b].get(), std::min(BlockSize, m_size - (b << BlockBits)), value);
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

}   // namespace tolvex

#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// An array that grows at its end and whose elements never move: they live in
// blocks of 2^BlockBits, so growing copies nothing and touches no memory
// past the last element (a vector that doubles copies what it holds into
// fresh memory each time). clear() keeps the blocks for the next fill.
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
    void clear() { m_size = 0; }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

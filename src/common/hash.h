#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Hashes for the tables that hand out repeated texts once: cheap, well
// mixed, not meant to resist anyone choosing the input.
namespace tolvex {

// Spreads every bit of x over the whole word (MurmurHash3's finaliser).
constexpr std::uint64_t mixBits(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDu;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53u;
    return x ^ (x >> 33);
}

// Fibonacci hashing: the top `bits` bits of x times 2^64 / phi, for keys
// whose low bits say little (addresses).
constexpr std::size_t fibonacciSlot(std::uint64_t x, int bits)
{
    return std::size_t((x * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

// Every byte of the text, eight at a time.
inline std::uint64_t hashText(std::string_view text)
{
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, 8);
        h = (h ^ chunk) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    h = (h ^ tail) * 0x94D049BB133111EBu;
    return h ^ (h >> 32);
}

// The first and last eight bytes and the length: enough to tell apart the
// texts of a column (which often differ only at the end), at a fixed cost
// whatever the length.
inline std::uint64_t hashTextEnds(std::string_view text)
{
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(text.size(), 8);
    if (n != 0) {
        std::memcpy(&head, text.data(), n);
        std::memcpy(&tail, text.data() + text.size() - n, n);
    }
    return mixBits(head ^ mixBits(tail ^ text.size()));
}

}   // namespace tolvex

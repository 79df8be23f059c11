#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvex::jet {

// Unsigned numbers stored least significant byte first, as in Jet files
// and in the reader program's stream.
template<std::size_t Bytes>
std::uint64_t readLittleEndian(const unsigned char *p)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < Bytes; ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

inline std::uint32_t le16(const unsigned char *p)
{
    return std::uint32_t(readLittleEndian<2>(p));
}
inline std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(readLittleEndian<4>(p));
}
inline std::uint64_t le64(const unsigned char *p)
{
    return readLittleEndian<8>(p);
}

// Writes `v` at `out` and returns the place after it.
template<std::size_t Bytes>
unsigned char *putLittleEndian(unsigned char *out, std::uint64_t v)
{
    for (std::size_t i = 0; i < Bytes; ++i)
        out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
    return out + Bytes;
}

template<std::size_t Bytes>
void appendLittleEndian(std::string &out, std::uint64_t v)
{
    unsigned char bytes[Bytes];
    putLittleEndian<Bytes>(bytes, v);
    out.append(reinterpret_cast<const char *>(bytes), Bytes);
}

}   // namespace tolvex::jet

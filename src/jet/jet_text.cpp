#include "jet/jet_text.h"
#include "jet/little_endian.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tolvex::jet {

namespace {

char *putCodePoint(std::uint32_t c, char *out)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Copies the eight bytes at `p` to `o` (which has room for them) and returns
// how many of them, from the first, are ASCII (and not zero, with
// `stopAtZero`): the lowest byte the mask flags is the first that is not.
template<bool stopAtZero>
int copyAsciiRun(const unsigned char *p, char *o)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    std::uint64_t flags = word;
    if constexpr (stopAtZero)
        flags |= word - 0x0101010101010101u;
    flags &= 0x8080808080808080u;
    std::memcpy(o, &word, sizeof word);
    return flags ? std::countr_zero(flags) / 8 : 8;
}

}   // namespace

void appendJetText(const unsigned char *bytes, std::size_t size, std::string &out)
{
    const unsigned char *p = bytes;
    const unsigned char *const end = bytes + size;
    bool compressed = false;
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        compressed = true;
        p += 2;
    }

    // One input byte never gives more than two bytes of UTF-8.
    const std::size_t base = out.size();
    out.resize(base + 2 * size);
    char *const first = out.data() + base;
    char *o = first;
    std::uint32_t high = 0;   // a high surrogate waiting for its low half

    auto unit = [&](std::uint32_t u) {
        if (high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                o = putCodePoint(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00), o);
                high = 0;
                return;
            }
            o = putCodePoint(0xFFFD, o);
            high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            high = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            o = putCodePoint(0xFFFD, o);
        else
            o = putCodePoint(u, o);
    };

    const bool switchable = compressed;
    while (p < end) {
        if (*p == 0 && switchable) {
            // In compressed text a zero byte where a character starts
            // switches between one-byte and two-byte characters.
            compressed = !compressed;
            ++p;
            continue;
        }
        if (!compressed) {
            if (end - p < 2)
                break;   // half a character at the end: nothing to make of it
            unit(le16(p));
            p += 2;
            continue;
        }
        if (high) {
            o = putCodePoint(0xFFFD, o);
            high = 0;
        }
        // One byte per character (U+0001..U+00FF) up to the next zero byte.
        while (p < end) {
            if (end - p >= 8) {
                // (Writing all eight is safe: the buffer has 2 * size room.)
                const int ascii = copyAsciiRun<true>(p, o);
                o += ascii;
                p += ascii;
                if (ascii == 8)
                    continue;
            }
            const unsigned byte = *p;
            if (byte - 1u < 0x7Fu) {
                *o++ = char(byte);
            } else if (byte == 0) {
                break;
            } else {
                *o++ = char(0xC0 | (byte >> 6));
                *o++ = char(0x80 | (byte & 0x3F));
            }
            ++p;
        }
    }
    if (high)
        o = putCodePoint(0xFFFD, o);
    out.resize(base + std::size_t(o - first));
}

void appendCodePageText(const unsigned char *bytes, std::size_t size, const CodePage &page, std::string &out)
{
    // One input byte never gives more than three bytes of UTF-8.
    const std::size_t base = out.size();
    out.resize(base + 3 * size);
    char *const first = out.data() + base;
    char *o = first;
    const unsigned char *p = bytes;
    const unsigned char *const end = bytes + size;
    while (p < end) {
        if (end - p >= 8) {
            const int ascii = copyAsciiRun<false>(p, o);
            o += ascii;
            p += ascii;
            if (ascii == 8)
                continue;
        }
        const unsigned byte = *p++;
        if (byte < 0x80)
            *o++ = char(byte);
        else
            o = putCodePoint(page.high[byte - 0x80], o);
    }
    out.resize(base + std::size_t(o - first));
}

}   // namespace tolvex::jet

#include "browser/folded_texts.h"

#include <algorithm>
#include <bit>
#include <span>
#include <type_traits>

#include "browser/search_fold.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TOLVEX_SEARCH_SSE2
#endif

namespace tolvex {

namespace {

#ifdef TOLVEX_SEARCH_SSE2
// Positions among the next 16 bytes (8 characters) where `first` stands,
// followed `offset` characters later by `second`: one bit per byte.
template<typename Char>
unsigned pairMask(const Char *here, qsizetype offset, Char first, Char second)
{
    const auto load = [](const Char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    if constexpr (sizeof(Char) == 1) {
        const __m128i a = _mm_cmpeq_epi8(load(here), _mm_set1_epi8(char(first)));
        const __m128i b = _mm_cmpeq_epi8(load(here + offset), _mm_set1_epi8(char(second)));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(a, b)));
    } else {
        const __m128i a = _mm_cmpeq_epi16(load(here), _mm_set1_epi16(short(first)));
        const __m128i b = _mm_cmpeq_epi16(load(here + offset), _mm_set1_epi16(short(second)));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(a, b)));
    }
}
#endif

// Where `needle` first occurs in `text` at or after `from`; -1 if nowhere.
// The first two characters of the needle are compared at many positions at
// once where the processor allows; the rest only where those two match.
template<typename Char>
qsizetype findFrom(std::span<const Char> text, qsizetype from, std::span<const Char> needle)
{
    const auto size = qsizetype(text.size());
    const auto length = qsizetype(needle.size());
    const qsizetype last = size - length;   // the last place a match can begin
    const qsizetype checked = std::min<qsizetype>(length, 2);
    const auto restMatches = [&](qsizetype at) {
        return std::equal(needle.begin() + checked, needle.end(), text.begin() + at + checked);
    };
    qsizetype at = from;
#ifdef TOLVEX_SEARCH_SSE2
    constexpr qsizetype Lanes = 16 / sizeof(Char);
    const qsizetype offset = checked - 1;
    for (; at + Lanes + offset <= size && at <= last; at += Lanes) {
        unsigned mask = pairMask(text.data() + at, offset, needle[0], needle[std::size_t(offset)]);
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            const qsizetype candidate = at + bit / qsizetype(sizeof(Char));
            if (candidate <= last && restMatches(candidate))
                return candidate;
            mask &= ~(((1u << sizeof(Char)) - 1) << bit);   // this character's bits
        }
    }
#endif
    for (; at <= last; ++at)
        if (text[std::size_t(at)] == needle[0] && (length < 2 || text[std::size_t(at) + 1] == needle[1])
            && restMatches(at))
            return at;
    return -1;
}

// The place of the text that holds position `at`, looking forward from
// `place`: matches are mostly near each other, so it gallops ahead before
// it halves.
std::size_t placeOf(const std::vector<std::uint32_t> &starts, std::size_t place, std::uint32_t at)
{
    std::size_t low = place;
    std::size_t high = place + 1;
    for (std::size_t step = 1; high < starts.size() && starts[high] <= at; step *= 2) {
        low = high;
        high += step;
    }
    high = std::min(high, starts.size());
    return std::size_t(std::upper_bound(starts.begin() + qsizetype(low), starts.begin() + qsizetype(high), at)
                       - starts.begin())
           - 1;
}

// Marks in `hit` the number of each text of `buffer` (texts beginning at
// `starts`; `numbers` gives their numbers, or they are 0, 1, 2, ...) that
// holds `needle`.
template<typename Char>
void markTexts(std::span<const Char> buffer, const std::vector<std::uint32_t> &starts,
               const std::vector<std::uint32_t> *numbers, std::span<const Char> needle, std::vector<std::uint8_t> &hit)
{
    qsizetype from = 0;
    std::size_t place = 0;
    for (;;) {
        const qsizetype at = findFrom(buffer, from, needle);
        if (at < 0)
            return;
        // The text holding the match, then on to the next text.
        place = placeOf(starts, place, std::uint32_t(at));
        hit[numbers != nullptr ? (*numbers)[place] : place] = 1;
        if (place + 1 >= starts.size())
            return;
        from = qsizetype(starts[place + 1]);
    }
}

}   // namespace

void FoldedTexts::clear()
{
    m_narrow.clear();
    m_narrowStarts.clear();
    m_wide.clear();
    m_wideStarts.clear();
    m_wideTexts.clear();
}

void FoldedTexts::reserve(std::size_t texts, std::size_t characters)
{
    m_narrowStarts.reserve(m_narrowStarts.size() + texts);
    m_narrow.reserve(m_narrow.size() + characters + texts);
}

void FoldedTexts::append(QAnyStringView text)
{
    m_folding.clear();
    text.visit([this](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>) {
            appendSearchFold(view, m_folding);
        } else {
            // UTF-8 (a text the grid did not copy): decoded into scratch
            // room, as QString::fromUtf8 would, without a string per text.
            m_decoded.resize(std::size_t(view.size()));   // never more units than bytes
            auto *start = reinterpret_cast<QChar *>(m_decoded.data());
            const QChar *end = m_fromUtf8.appendToBuffer(start, QByteArrayView(view.data(), view.size()));
            appendSearchFold(QStringView(start, end), m_folding);
        }
    });
    const auto number = std::uint32_t(m_narrowStarts.size());
    const std::size_t start = m_narrow.size();
    m_narrowStarts.push_back(std::uint32_t(start));
    m_narrow.resize(start + m_folding.size() + 1);
    unsigned char *narrow = m_narrow.data() + start;
    bool wide = false;
    for (const char16_t c : m_folding) {
        wide = wide || c > 0xFF;
        *narrow++ = c <= 0xFF ? static_cast<unsigned char>(c) : 0;
    }
    *narrow = 0;
    if (wide) {
        m_wideTexts.push_back(number);
        m_wideStarts.push_back(std::uint32_t(m_wide.size()));
        m_wide.insert(m_wide.end(), m_folding.begin(), m_folding.end());
        m_wide.push_back(0);
    }
}

void FoldedTexts::mark(QStringView needle, std::vector<std::uint8_t> &hit) const
{
    const bool wide = std::any_of(needle.begin(), needle.end(), [](QChar c) { return c.unicode() > 0xFF; });
    if (wide) {
        const std::span<const char16_t> wanted(reinterpret_cast<const char16_t *>(needle.utf16()),
                                               std::size_t(needle.size()));
        markTexts<char16_t>(m_wide, m_wideStarts, &m_wideTexts, wanted, hit);
        return;
    }
    std::vector<unsigned char> wanted;
    for (const QChar c : needle)
        wanted.push_back(static_cast<unsigned char>(c.unicode()));
    markTexts<unsigned char>(m_narrow, m_narrowStarts, nullptr, wanted, hit);
}

}   // namespace tolvex

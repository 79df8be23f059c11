#pragma once

#include <QAnyStringView>
#include <QStringDecoder>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace tolvex {

// Texts folded for searching (see searchFold), numbered from 0 in the order
// they were added, and a search for the texts that hold a folded needle.
//
// Folded, nearly every character fits in one byte (accents are gone, ñ is
// Latin-1), so all texts are kept one byte a character, which halves what a
// search reads; the rare texts with wider characters are kept a second time
// in full, for needles that hold such characters.
class FoldedTexts
{
public:
    std::size_t size() const { return m_narrowStarts.size(); }
    void clear();
    // Room for `texts` more texts of `characters` in all, so that a big
    // index is made without growing (and copying) its buffers.
    void reserve(std::size_t texts, std::size_t characters);
    void append(QAnyStringView text);   // Latin-1, UTF-16 or UTF-8
    // Sets hit[i] for each text i that holds `needle` (folded, not empty);
    // `hit` has size() places.
    void mark(QStringView needle, std::vector<std::uint8_t> &hit) const;

private:
    // Each text followed by a 0, so no match spans two texts; characters
    // beyond one byte are 0 here as well.
    std::vector<unsigned char> m_narrow;
    std::vector<std::uint32_t> m_narrowStarts;
    // The texts with wider characters, whole, and their numbers.
    std::vector<char16_t> m_wide;
    std::vector<std::uint32_t> m_wideStarts;
    std::vector<std::uint32_t> m_wideTexts;
    std::vector<char16_t> m_folding;   // scratch
    std::vector<char16_t> m_decoded;   // scratch: a UTF-8 text, decoded
    QStringDecoder m_fromUtf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

}   // namespace tolvex

#pragma once

#include <cstddef>
#include <string>

namespace tolvex::jet {

// Text as Jet 4 and ACE files store it: UCS-2LE, or, when it starts with the
// bytes FF FE, "compressed": one byte per character (U+0001..U+00FF) with a
// zero byte switching to two-byte characters and back (as libmdb reads it). Appends the UTF-8
// form to `out` (surrogate pairs are joined; a lone surrogate becomes U+FFFD).
void appendJetText(const unsigned char *bytes, std::size_t size, std::string &out);

// A single-byte code page, as Jet 3 files store text: `high[b - 0x80]` is
// the character of byte b >= 0x80 (U+FFFD where the code page has none);
// bytes below 0x80 are ASCII.
struct CodePage
{
    int number;
    const char16_t *high;
};

// The code page with that Windows number (874, 1250..1258), or nullptr when
// this reader has no table for it.
const CodePage *findCodePage(int number);

// Appends the UTF-8 form of text in `page` to `out`.
void appendCodePageText(const unsigned char *bytes, std::size_t size, const CodePage &page, std::string &out);

}   // namespace tolvex::jet

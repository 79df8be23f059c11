#pragma once

#include <cstddef>
#include <string>

namespace tolvex::jet {

// Text as Jet 4 and ACE files store it: UCS-2LE, or, when it starts with the
// bytes FF FE, "compressed": one byte per character (U+0001..U+00FF) with a
// zero byte switching to two-byte characters and back (as libmdb reads it). Appends the UTF-8
// form to `out` (surrogate pairs are joined; a lone surrogate becomes U+FFFD).
void appendJetText(const unsigned char *bytes, std::size_t size, std::string &out);

} // namespace tolvex::jet

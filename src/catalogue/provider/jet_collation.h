#pragma once

#include <string_view>

struct sqlite3;

namespace tolvex::provider {

// Text comparison as the Jet engine does it for a Spanish catalogue: letter
// case and trailing blanks do not count; accents do, an accented letter
// sorting right after its base letter and ñ after n.
// Returns <0, 0 or >0.
int compareJetText(std::string_view a, std::string_view b);

// Registers that comparison in a SQLite connection as the collation "JET".
void registerJetCollation(sqlite3 *db);

}   // namespace tolvex::provider

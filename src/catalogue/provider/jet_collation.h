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
// The comparison's tables may still be in the making: requireJetCollation()
// before a statement runs.
void registerJetCollation(sqlite3 *db);

// Starts making the comparison's tables (ICU's collator and a rank table, a
// few tens of milliseconds) on a thread of its own, so that they are ready
// by the time a statement needs them; returns at once.
void prepareJetCollation();
// Waits until the comparison is ready; throws tolvex::Failure when ICU cannot
// provide it.
void requireJetCollation();

}   // namespace tolvex::provider

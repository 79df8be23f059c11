#pragma once

#include <string_view>
#include <thread>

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

// Makes the comparison's tables (ICU's collator and a rank table, a few
// tens of milliseconds) on a thread of its own while it lives, so that they
// are ready by the time a statement needs them; waits for that thread when
// it goes. (A thread left to the end of the program could not be waited
// for there on Windows: the C library's exit holds locks it needs.)
class JetCollationWarmUp
{
public:
    JetCollationWarmUp();
    ~JetCollationWarmUp();
    JetCollationWarmUp(const JetCollationWarmUp &) = delete;
    JetCollationWarmUp &operator=(const JetCollationWarmUp &) = delete;

private:
    std::thread m_thread;
};
// Waits until the comparison is ready; throws tolvex::Failure when ICU cannot
// provide it.
void requireJetCollation();

}   // namespace tolvex::provider

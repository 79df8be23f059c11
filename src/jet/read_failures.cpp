/*
 * Builds the Spanish failure texts the Jet readers share: names in guillemets, and damaged()
 * always throwing ProviderFailure with the file and optional table.
 */
#include "jet/read_failures.h"

#include "common/failure.h"

namespace tolvex::jet {

std::string quoted(const std::string &text)
{
    return "«" + text + "»";
}

void damaged(const std::string &path, const std::string &table, const std::string &detail)
{
    std::string text = "El archivo " + quoted(path) + " está dañado";
    if (!table.empty())
        text += " (tabla " + quoted(table) + ")";
    throw Failure(errors::ProviderFailure, text + ": " + detail + ".");
}

}   // namespace tolvex::jet

#pragma once

namespace tolvex {

// Gives back what only the loads needed, once the structure cache and the
// tree hold the catalogue: the rows the provider kept from the file for the
// next connection to it (tens of megabytes on a big catalogue; no connection
// follows the start-up's two), and memory freed meanwhile that the allocator
// would otherwise keep.
void releaseLoadMemory();

}   // namespace tolvex

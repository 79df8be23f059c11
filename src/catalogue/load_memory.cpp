#include "catalogue/load_memory.h"

#include "catalogue/provider/catalogue_data.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolvex {

void releaseLoadMemory()
{
    tolvex::provider::forgetDecodedFiles();
#if defined(__GLIBC__)
    // The C library returns freed memory at the top of its heaps only; the
    // loads free big blocks all over them.
    malloc_trim(0);
#endif
}

}   // namespace tolvex

#include "main/for_bds.h"

#include "browser/field_search.h"
#include "catalogue/load_memory.h"

namespace tolvex {

// The start-up sequence: the tree, then the structure cache, then the
// working caption and size. It runs once; activations that arrive while it
// runs (its loads yield to the events) are ignored.
void ForBds::Form_Activate()
{
    if (Cargado || m_starting || m_closing)
        return;
    m_starting = true;
    setMousePointer(vbHourglass);
    setCaption(QStringLiteral("Cargando..."));
    CargaBases();
    if (!m_closing && Tw1->Visible())
        CargaEstructuras();
    releaseLoadMemory();
    m_starting = false;
    if (m_closing)
        return;
    setCaption(QStringLiteral("Base de datos de Tolvex 30"));
    setMousePointer(vbDefault);
    setHeight(7500);
    setWidth(10200);
    m_fieldSearch->foldAhead();
}

}   // namespace tolvex

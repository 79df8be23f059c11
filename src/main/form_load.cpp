#include "main/for_bds.h"

#include <QDir>

#include "controls/host.h"

namespace tolvex {

void ForBds::Form_Load()
{
    Cargado = false;
    // In the system's own spelling: "C:\Datos\" on Windows.
    RutaApp = QDir::toNativeSeparators(host().programFolder());
    if (!RutaApp.endsWith(QDir::separator()))
        RutaApp += QDir::separator();
}

}   // namespace tolvex

#include "main/for_bds.h"

#include <QDir>

#include "controls/host.h"

void ForBds::Form_Load()
{
    Cargado = false;
    RutaApp = host().programFolder();
    if (!RutaApp.endsWith(QDir::separator()))
        RutaApp += QDir::separator();
}

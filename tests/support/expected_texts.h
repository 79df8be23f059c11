#pragma once

#include <QString>

// What the window shows, written once for every test that checks it.
namespace expected {

// The caption while the window is at work on nothing.
inline const QString WorkingCaption = QStringLiteral("Base de datos de Tolvex 30");
// The caption from the start of a load to its first row.
inline const QString LoadingCaption = QStringLiteral("Cargando...");

// Message box styles, as the program passes them to its host.
constexpr int ErrorBoxStyle = 18;     // critical icon; Abort, Retry, Ignore
constexpr int WarningBoxStyle = 48;   // exclamation icon; OK

}   // namespace expected

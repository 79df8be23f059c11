/*
 * Starts the viewer: points the Jet reading at the reader program beside this executable, makes
 * the one window, runs Form_Load before showing it, then serves events.
 */
#include <QApplication>

#include "jet/read_table.h"
#include "controls/qt_host.h"
#include "main/for_bds.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvex-bds"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVEX_VERSION_TEXT));
    tolvex::jet::setReaderProgram(tolvex::jet::readerProgramIn(QCoreApplication::applicationDirPath().toStdString()));

    tolvex::QtHost host;
    tolvex::ForBds window(host);
    host.setDialogParent(&window);
    // Form_Load runs once, before show(), so RutaApp is set before the first activation starts the
    // loads.
    window.Form_Load();
    window.show();
    window.activateWindow();
    return QApplication::exec();
}

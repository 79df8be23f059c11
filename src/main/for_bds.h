#pragma once

#include <QPoint>
#include <QString>

#include "controls/form_window.h"
#include "controls/image_list.h"
#include "controls/text_grid.h"
#include "controls/tree_view.h"

class FindFieldDialog;
class ListView;
namespace tolvex::jet { class Connection; class Recordset; }
namespace tolvex { template<typename T> class ObjectVar; }
class MenuArray;
class QMenu;

// The program's one window: a tree of the catalogue's databases and tables on
// the left, the fields of the selected one on the right. It holds the state
// shared by its routines; each routine lives in the folder of its subsystem:
//
//   main/for_bds.cpp              constructor (controls), yieldToEvents, closeEvent
//   main/form_load.cpp            Form_Load
//   main/form_activate.cpp        Form_Activate (the start-up sequence)
//   main/form_resize.cpp          Form_Resize (the layout)
//   catalogue/abre_catalogo.cpp   AbreConexion, AbreConsulta
//   catalogue/carga_bases.cpp     CargaBases (the tree load)
//   catalogue/carga_estructuras.cpp  CargaEstructuras (the structure cache)
//   browser/muestra_campos.cpp    Tw1_NodeClick, Tw1_Expand, Tw1_Collapse,
//                                 FiltrosDeNodo, MuestraCampos (the field list)
//   browser/view_menu.cpp         Lw1_MouseDown, MnuVis_Click (the view menu)
class ForBds : public FormWindow
{
public:
    explicit ForBds(Host &host, QWidget *parent = nullptr);
    ~ForBds() override;

    // Form fields.
    QString RutaApp;     // program folder, ending in the folder separator
    QString Cadena;      // a load's connection string, then its SQL text
    qint32 Resp = 0;     // reply of the last step error dialog
    qint64 Fila = 0;     // cache row being written by the structure load
    bool Cargado = false;
    QString NomBas;      // database filter of the last selection
    QString NomTab;      // table filter of the last selection

    // Controls.
    TreeView *Tw1;
    ListView *Lw1;
    TextGrid MhDat;
    ImageList Img1;
    QMenu *Mnu00;
    MenuArray *MnuVis;

    // Events.
    void Form_Load();
    void Form_Activate() override;
    void Form_Resize() override;
    void Tw1_NodeClick(const TreeNode &node);
    void Tw1_Expand(const TreeNode &node);
    void Tw1_Collapse(const TreeNode &node);
    void Lw1_MouseDown(int button, int shift, float x, float y);
    // The view menu from the keyboard, at `at` (screen coordinates).
    void Lw1_MenuKey(QPoint at);
    void MnuVis_Click(int index);

    // Routines.
    bool CargaBases();
    bool CargaEstructuras();
    void FiltrosDeNodo(const TreeNode &node);
    // An exact filter passes only its own name, even when that name is empty.
    bool MuestraCampos(const QString &Base, const QString &Tabla, bool BaseExacta = false,
                       bool TablaExacta = false);

    // Finding a field (Ctrl+F): opens the dialog once the tree is there.
    void openFindField();
    // Selects the table of a cache row in the tree, lists it as a click on
    // its node does, and selects the row's field in the list.
    void showCacheRow(int row);
    FindFieldDialog *findFieldDialog() const { return m_findField; }

    // True while the start-up sequence runs (its loads yield to the events).
    bool isStarting() const { return m_starting; }
    // True once the window was closed; loads stop at their next yield.
    bool isClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // Opens a connection to the catalogue at `path`; its connection string
    // is left in Cadena.
    void AbreConexion(tolvex::ObjectVar<tolvex::jet::Connection> &cn, const QString &path);
    // Makes a new recordset in `rs` and opens on it the read-only result of
    // `sql` (left in Cadena); the window serves its events while the query runs.
    void AbreConsulta(tolvex::ObjectVar<tolvex::jet::Recordset> &rs,
                      tolvex::ObjectVar<tolvex::jet::Connection> &cn, const QString &sql);
    // Serves pending events during a load; false once the window is closing.
    bool yieldToEvents();

    bool m_starting = false;
    bool m_closing = false;
    FindFieldDialog *m_findField = nullptr;
};

#pragma once

#include <QPoint>
#include <QString>
#include <memory>

#include "controls/form_window.h"
#include "controls/image_list.h"
#include "controls/list_view.h"
#include "controls/menu_array.h"
#include "controls/text_grid.h"
#include "controls/tree_view.h"

class QMenu;

namespace tolvex {

class FieldSearch;
template<typename T>
class ObjectVar;
namespace provider {
class Connection;
class Recordset;
}   // namespace provider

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
//   browser/view_menu.cpp         Lw1_MouseDown, Lw1_MenuKey, MnuVis_Click (the view menu)
//   browser/field_search.cpp      FieldSearch: the search (Ctrl+F) for databases,
//                                 tables and fields, a unit of its own that the
//                                 window makes and starts
//
// Who calls the events:
//
//   Form_Load       main(), once, before the window is shown.
//   Form_Activate   FormWindow::event, on the first activation after the
//                   window is shown. The whole start-up runs inside that
//                   event: the loads re-enter the event loop once per row
//                   (yieldToEvents), so every other event below may arrive
//                   while it runs, and a second activation meanwhile is
//                   ignored.
//   Form_Resize     FormWindow, on each resize and change of window state
//                   (resizeEvent, changeEvent), also those it causes itself.
//   Tw1_NodeClick, Tw1_Expand, Tw1_Collapse
//                   the tree's signals NodeClick, Expand and Collapse (a
//                   click, the keyboard, opening or closing a database);
//                   FieldSearch calls Tw1_NodeClick to show what it found.
//   Lw1_MouseDown, Lw1_MenuKey
//                   the list's signals MouseDown and MenuKey.
//   MnuVis_Click    the view menu's signal Click.
//
// How to read a routine: its statements run under a StepRunner `s`
// (controls/step_runner.h). `s.step(...)` is one statement: when it fails,
// the error box asks; Reintentar runs it again, Omitir goes on after it,
// Anular leaves the routine. `s.test(...)` is the test of an if or a while:
// a failing test that is passed over counts as true, so the branch or the
// loop body runs. A loop over a recordset's rows is a `RowLoop`, which also
// ends when neither its test nor its advance can work. `s.leave()` leaves
// without a box. What a routine creates (connection, recordset, list item)
// lives in an ObjectVar: a statement that uses an object never made
// fails in turn (error 91) instead of touching it.
class ForBds final : public tolvex::FormWindow
{
public:
    explicit ForBds(tolvex::Host &host, QWidget *parent = nullptr);
    ~ForBds() override;
    ForBds(const ForBds &) = delete;
    ForBds &operator=(const ForBds &) = delete;

    // Form fields, shared by the routines.
    QString RutaApp;        // the program's folder, ending in the folder separator
    QString Cadena;         // a load's connection string, then its SQL text
    qint32 Resp = 0;        // the reply of the last error box
    qint64 Fila = 0;        // the cache row the structure load is writing
    bool Cargado = false;   // the structure load reached its end: no start-up again
    QString NomBas;         // database filter of the last selection
    QString NomTab;         // table filter of the last selection

    // Controls.
    tolvex::TreeView *Tw1;       // the tree of databases and their tables
    tolvex::ListView *Lw1;       // the fields of the selected node, in four view modes
    tolvex::TextGrid MhDat;      // the structure cache: every catalogue row as the list's texts
    tolvex::ImageList Img1;      // the four pictures of the tree and the list
    QMenu *Mnu00;                // the popup menu "Vista" of the list
    tolvex::MenuArray *MnuVis;   // its four items, one per view mode

    // Events.
    void Form_Load();
    void Form_Activate() override;
    void Form_Resize() override;
    void Tw1_NodeClick(const tolvex::TreeNode &node);
    void Tw1_Expand(const tolvex::TreeNode &node);
    void Tw1_Collapse(const tolvex::TreeNode &node);
    void Lw1_MouseDown(int button, int shift, float x, float y);
    // The view menu from the keyboard, at `at` (screen coordinates).
    void Lw1_MenuKey(QPoint at);
    void MnuVis_Click(int index);

    // Routines.
    bool CargaBases();
    bool CargaEstructuras();
    void FiltrosDeNodo(const tolvex::TreeNode &node);
    // An exact filter passes only its own name, even when that name is empty.
    bool MuestraCampos(const QString &Base, const QString &Tabla, bool BaseExacta = false, bool TablaExacta = false);

    // The search for databases, tables and fields (Ctrl+F).
    FieldSearch &fieldSearch() { return *m_fieldSearch; }

    // True while the start-up sequence runs (its loads yield to the events).
    // Only tests and benchmarks read these two, to tell a start-up that is
    // still running from one that ended or was closed.
    bool isStarting() const { return m_starting; }
    // True once the window was closed; loads stop at their next yield.
    bool isClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // Opens a connection to the catalogue at `path`; its connection string
    // is left in Cadena.
    void AbreConexion(ObjectVar<provider::Connection> &cn, const QString &path);
    // Makes a new recordset in `rs` and opens on it the read-only result of
    // `sql` (left in Cadena); the window serves its events while the query runs.
    void AbreConsulta(ObjectVar<provider::Recordset> &rs, ObjectVar<provider::Connection> &cn, const QString &sql);
    // Serves pending events during a load; false once the window is closing.
    bool yieldToEvents();

    bool m_starting = false;
    bool m_closing = false;
    // It uses MhDat: it goes before it.
    std::unique_ptr<FieldSearch> m_fieldSearch;
};

}   // namespace tolvex

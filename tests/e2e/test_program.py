#!/usr/bin/python3
"""End-to-end test of the built program: starts it on a private X display
beside a catalogue, drives it as a user would and reads back what it shows
through accessibility.

    /usr/bin/python3 tests/e2e/test_program.py --program build/bin/tolvex-bds \
        [--data tests/data] [--in-place] [unittest options]

Exits with 77 (a skip for CTest) when Xvfb, the session bus, the
accessibility bus, xdotool or pyatspi are missing.
"""

import argparse
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tolvex_e2e as e2e  # noqa: E402

SKIP = 77
WORKING_CAPTION = "Base de datos de Tolvex 30"
DATABASES = ["COMPRAS", "CONTABILIDAD", "INVENTARIO", "NOMINA", "VENTAS"]
HEADERS = ["Campo", "Descripción", "Tipo", "Tamaño", "Requerido", "Longitud Cero",
           "Valor Predeterminado", "Indice Primario", "Formato", "Id"]
VIEW_MODES = ["Iconos Grandes", "Iconos Pequeños", "Lista", "Detalle"]

options = None  # parsed command line
desktop = None  # shared by every case of a run


def setUpModule():
    global desktop
    # Room for the window at 200 %.
    desktop = e2e.Desktop(width=1600, height=1200).__enter__()


def tearDownModule():
    global desktop
    if desktop is not None:
        desktop.close()
        desktop = None


# -- what the sample catalogue should show -----------------------------------

def _unescape(text):
    if text == "\\N":
        return None
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def read_catalogue_tsv(path):
    """The rows of a catalogue's TSV dump, as dicts by column name."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    header = lines[0].split("\t")
    return [dict(zip(header, map(_unescape, line.split("\t")))) for line in lines[1:] if line]


def shown_texts(row):
    """The ten texts a catalogue row shows in the report view."""

    def flag(column):
        return row[column] not in (None, "0")

    def text(column):
        return row[column] if row[column] is not None else ""

    return [
        text("TAB_CAM"),
        text("TAB_DES"),
        text("TAB_TIP"),
        row["TAB_LON"] if row["TAB_LON"] is not None else "0",
        "No" if flag("TAB_NUL") else "Si",
        "Si" if flag("TAB_CER") else "No",
        text("TAB_VAL"),
        "Si" if flag("TAB_IND") else "No",
        text("TAB_FOR"),
        row["TAB_ORD"] if row["TAB_ORD"] is not None else "0",
    ]


class Expected:
    """Databases, tables and field rows of a catalogue, in the order the
    window lists them (by database, table and position)."""

    def __init__(self, rows):
        ordered = sorted(rows, key=lambda r: (r["TAB_BAS"], r["TAB_NOM"], int(r["TAB_ORD"])))
        self.databases = sorted({r["TAB_BAS"] for r in rows})
        self.tables = {db: sorted({r["TAB_NOM"] for r in rows if r["TAB_BAS"] == db}) for db in self.databases}
        self.database_rows = {db: [shown_texts(r) for r in ordered if r["TAB_BAS"] == db] for db in self.databases}
        self.table_rows = {(r["TAB_BAS"], r["TAB_NOM"]): [] for r in rows}
        for r in ordered:
            self.table_rows[(r["TAB_BAS"], r["TAB_NOM"])].append(shown_texts(r))


# -- reading and driving the window ------------------------------------------

class Window:
    """The program's window as accessibility shows it."""

    def __init__(self, program):
        self.program = program
        self.desktop = program.desktop

    @property
    def form(self):
        form = self.program.form()
        if form is None:
            raise e2e.E2EError("the program has no window with the tree")
        return form

    def tree(self):
        return e2e.find(self.form, "tree", "Bases de Datos", depth=2)

    def tree_cells(self):
        return [c for c in e2e.children(self.tree()) if c.getRoleName() == "table cell"]

    def tree_texts(self):
        return [c.name for c in self.tree_cells()]

    def tree_cell(self, text):
        for cell in self.tree_cells():
            if cell.name == text:
                return cell
        raise e2e.E2EError("no node %r in the tree (it shows %r)" % (text, self.tree_texts()))

    def list_widget(self):
        return e2e.find(self.form, "filler", "Campos", depth=2)

    def list_shown(self):
        return "showing" in e2e.states(self.list_widget())

    def item_view(self):
        """The inner view of the list that is on screen: the report view
        ("tree") or the view of the icon and list modes ("list")."""
        pane = e2e.find(self.list_widget(), "layered pane", depth=1)
        shown = [v for v in e2e.children(pane) if "showing" in e2e.states(v)]
        if len(shown) != 1:
            raise e2e.E2EError("expected one view of the list on screen, found %d" % len(shown))
        return shown[0]

    def report(self):
        """(rows, headers) of the report view."""
        view = self.item_view()
        if view.getRoleName() != "tree":
            raise e2e.E2EError("the list is not in report view (%s)" % e2e.describe(view))
        return e2e.table_rows(view)

    def item_texts(self):
        """The items' own texts in whatever view is shown."""
        table = self.item_view().queryTable()
        return [table.getAccessibleAt(r, 0).name for r in range(table.nRows)]

    def first_items(self, count):
        """The first items of the view that is shown."""
        table = self.item_view().queryTable()
        return [table.getAccessibleAt(r, 0) for r in range(min(count, table.nRows))]

    def open_view_menu(self):
        """Right-clicks the first item of the list; returns the popup menu."""
        self.desktop.clear_events()
        self.desktop.click(self.first_items(1)[0], button=3)
        return self.desktop.wait_for_showing("popup menu", "Vista")


def eventually(read, expected, timeout=e2e.STEP_TIMEOUT):
    """Reads until `read()` equals `expected`; returns the last reading (the
    caller compares it, for a readable difference on failure)."""
    deadline = time.monotonic() + timeout
    value = None
    while True:
        try:
            value = read()
        except Exception as error:  # a view rebuilt meanwhile
            value = error
        if value == expected or time.monotonic() >= deadline:
            return value
        time.sleep(e2e.POLL)


class ProgramCase(unittest.TestCase):
    maxDiff = None

    def assert_rows(self, rows, expected, what):
        """Row by row, so that a failure shows the whole row that differs."""
        if isinstance(rows, Exception):
            raise rows
        for number, (row, want) in enumerate(zip(rows, expected), start=1):
            self.assertEqual(row, want, "%s, row %d" % (what, number))
        self.assertEqual(len(rows), len(expected), "%s: number of rows" % what)

    def start(self, catalogue, env=None):
        program = e2e.Program(desktop, options.program, catalogue, in_place=options.in_place, env=env)
        self.addCleanup(program.stop)
        program.start()
        if not options.in_place:
            self.assertEqual(program.executable_folder(), program.folder,
                             "the program must run from its own temporary folder")
        return program, Window(program)

    def assert_working_after_start(self, program, window, tree_shown):
        program.wait_for_caption(WORKING_CAPTION)
        self.assertTrue(program.alive())
        self.assertEqual("showing" in e2e.states(window.tree()), tree_shown)
        self.assertFalse(window.list_shown(), "the list shows only after a node is clicked")


class SampleCatalogue(ProgramCase):
    """The sample catalogue: tree, fields of databases and tables, views."""

    @classmethod
    def setUpClass(cls):
        cls.catalogue = os.path.join(options.data, "demo.mdb")
        cls.expected = Expected(read_catalogue_tsv(os.path.join(options.data, "demo.tsv")))

    def setUp(self):
        self.program, self.window = self.start(self.catalogue)
        self.assert_working_after_start(self.program, self.window, tree_shown=True)

    def click_node(self, text):
        self.window.desktop.click(self.window.tree_cell(text))

    def assert_report(self, expected_rows, what):
        rows = eventually(lambda: self.window.report()[0], expected_rows)
        self.assert_rows(rows, expected_rows, what)
        self.assertEqual(self.window.report()[1], HEADERS)

    def test_databases_tables_and_their_fields(self):
        self.assertEqual(DATABASES, self.expected.databases)
        self.assertEqual(self.window.tree_texts(), DATABASES)
        for database in DATABASES:
            with self.subTest(database=database):
                # A click on a database lists the fields of all its tables.
                self.click_node(database)
                self.assert_report(self.expected.database_rows[database], "fields of " + database)
                # Expanding it shows its tables right below it.
                before = self.window.tree_texts()
                at = before.index(database)
                self.window.desktop.key("Right")
                tables = self.expected.tables[database]
                texts = eventually(self.window.tree_texts, before[:at + 1] + tables + before[at + 1:])
                self.assertEqual(texts[at + 1:at + 1 + len(tables)], tables)
                self.window.desktop.key("Left")
                self.assertEqual(eventually(self.window.tree_texts, before), before)

    def test_table_nodes(self):
        # Every table's rows come from the dump; three rows of CLIENTES are
        # also written out by hand (a key field, a quoted default, a Memo
        # without size), so a slip in turning the dump into texts shows.
        clientes_by_hand = {
            "CLI_COD": ["CLI_COD", "Código del cliente", "Texto", "6", "Si", "No", "", "Si", ">", "1"],
            "CLI_FPA": ["CLI_FPA", "Forma de pago habitual", "Texto", "3", "No", "No", '"CON"', "No", "", "10"],
            "CLI_OBS": ["CLI_OBS", "Observaciones", "Memo", "0", "No", "Si", "", "No", "", "15"],
        }
        cases = [
            ("VENTAS", "CLIENTES"),
            ("NOMINA", "AUSENCIAS"),           # a size of 0 and one without size
            ("CONTABILIDAD", "ASIENTOS"),      # an empty default and format
            ("CONTABILIDAD", "APUNTES"),       # a key of several fields
            ("INVENTARIO", "HISTORICO_PRECIOS"),  # no key field
        ]
        for database, table in cases:
            with self.subTest(table=database + "/" + table):
                self.click_node(database)
                self.window.desktop.key("Right")
                e2e.wait_for(lambda: table in self.window.tree_texts(), e2e.STEP_TIMEOUT, "table " + table)
                self.click_node(table)
                expected = self.expected.table_rows[(database, table)]
                self.assert_report(expected, "fields of %s/%s" % (database, table))
                if table == "CLIENTES":
                    by_name = {row[0]: row for row in self.window.report()[0]}
                    for name, row in clientes_by_hand.items():
                        self.assertEqual(by_name[name], row)
                # Collapse again, from the database node.
                self.click_node(database)
                self.window.desktop.key("Left")

    def test_view_menu_modes(self):
        self.click_node("VENTAS")
        names = [row[0] for row in self.expected.database_rows["VENTAS"]]
        self.assertEqual(eventually(self.window.item_texts, names), names)
        self.assertEqual(self.window.item_view().getRoleName(), "tree", "the list starts in report view")
        chosen = None
        for mode in VIEW_MODES + [None]:
            menu = self.window.open_view_menu()
            items = e2e.children(menu)
            self.assertEqual([i.name for i in items], VIEW_MODES)
            checked = [i.name for i in items if "checked" in e2e.states(i)]
            self.assertEqual(checked, [chosen] if chosen else [])
            if mode is None:
                self.window.desktop.key("Escape")
                break
            with self.subTest(mode=mode):
                self.window.desktop.click(next(i for i in items if i.name == mode))
                chosen = mode
                role = "tree" if mode == "Detalle" else "list"
                e2e.wait_for(lambda: self.window.item_view().getRoleName() == role, e2e.STEP_TIMEOUT,
                             "the %s view" % role)
                self.assertEqual(self.window.item_texts(), names, "every field in " + mode)
                self.assert_layout(mode, self.window.first_items(2))

    def assert_layout(self, mode, items):
        """Where the first items stand tells the mode apart."""
        (x0, y0, w0, h0), (x1, y1, _, _) = e2e.extents(items[0]), e2e.extents(items[1])
        if mode == "Iconos Grandes":
            self.assertGreaterEqual(h0, 32 + 8, "a large picture above the text")
            self.assertEqual(y1, y0)
            self.assertGreater(x1, x0)
        elif mode == "Iconos Pequeños":
            self.assertLess(h0, 32)
            self.assertEqual(y1, y0, "small icons run left to right")
            self.assertGreater(x1, x0)
        elif mode == "Lista":
            self.assertLess(h0, 32)
            self.assertEqual(x1, x0, "a list runs top to bottom")
            self.assertGreater(y1, y0)
        else:
            rows, headers = self.window.report()
            self.assertEqual(headers, HEADERS)
            self.assert_rows(rows, self.expected.database_rows["VENTAS"], "fields of VENTAS")


class ScreenReaderKeyboardSearchCopy(ProgramCase):
    """What a screen reader is told, and the viewer driven by the keyboard:
    Tab, the view menu's keys, the arrows, finding a field, copying."""

    @classmethod
    def setUpClass(cls):
        cls.expected = Expected(read_catalogue_tsv(os.path.join(options.data, "demo.tsv")))

    def setUp(self):
        self.program, self.window = self.start(os.path.join(options.data, "demo.mdb"))
        self.assert_working_after_start(self.program, self.window, tree_shown=True)

    def show_fields(self, rows, what):
        got = eventually(lambda: self.window.report()[0], rows)
        self.assert_rows(got, rows, what)

    def focused(self, accessible):
        return "focused" in e2e.states(accessible)

    def test_screen_reader_reads_window_tree_and_report_cells(self):
        form = self.window.form
        self.assertEqual((form.getRoleName(), form.name), ("frame", WORKING_CAPTION))
        columns = [c.name for c in e2e.children(self.window.tree()) if c.getRoleName() == "table column header"]
        self.assertEqual(columns, ["Bases de Datos"], "the hidden header is not a column named by a number")

        desktop.click(self.window.tree_cell("VENTAS"))
        self.show_fields(self.expected.database_rows["VENTAS"], "fields of VENTAS")
        view = self.window.item_view()
        table = view.queryTable()
        for row in (0, table.nRows - 1):
            cells = [table.getAccessibleAt(row, c) for c in range(table.nColumns)]
            self.assertEqual([c.name for c in cells], self.expected.database_rows["VENTAS"][row])
            self.assertEqual([c.description for c in cells], HEADERS, "each cell tells its column, row %d" % row)

    def test_keyboard_tab_view_menu_and_arrows(self):
        desktop.click(self.window.tree_cell("VENTAS"))
        self.show_fields(self.expected.database_rows["VENTAS"], "fields of VENTAS")
        tree = self.window.tree()
        e2e.wait_for(lambda: self.focused(tree), e2e.STEP_TIMEOUT, "the tree to have the focus")

        desktop.key("Tab")
        e2e.wait_for(lambda: self.focused(self.window.item_view()), e2e.STEP_TIMEOUT, "Tab to reach the list")
        # The tree's node stays chosen but no longer tells it has the focus.
        ventas = e2e.states(self.window.tree_cell("VENTAS"))
        self.assertEqual(ventas & {"selected", "focused"}, {"selected"}, "the VENTAS node after Tab")
        for keys in ("shift+F10", "Menu"):
            with self.subTest(keys=keys):
                desktop.clear_events()
                desktop.key(keys)
                menu = desktop.wait_for_showing("popup menu", "Vista")
                self.assertEqual([i.name for i in e2e.children(menu)], VIEW_MODES)
                desktop.key("Escape")
                e2e.wait_for(lambda: "showing" not in e2e.states(menu), e2e.STEP_TIMEOUT, "the menu to close")

        desktop.key("shift+Tab")
        e2e.wait_for(lambda: self.focused(self.window.tree()), e2e.STEP_TIMEOUT, "Shift+Tab back to the tree")
        self.assertTrue(self.focused(self.window.tree_cell("VENTAS")), "the VENTAS node has the focus again")
        # Moving the current node with the keys fills the list as a click.
        desktop.key("Up")
        self.show_fields(self.expected.database_rows["NOMINA"], "fields of NOMINA after Up")
        desktop.key("Home")
        self.show_fields(self.expected.database_rows["COMPRAS"], "fields of COMPRAS after Home")

    def test_find_a_field_then_copy_items(self):
        desktop.click(self.window.tree_cell("VENTAS"))
        desktop.key("ctrl+f")
        dialog = self.program.wait_for_dialog(title="Buscar en el catálogo")
        text = e2e.find(dialog, "text", "Texto a buscar")
        matches = e2e.find(dialog, "table", "Encontrados")
        count = next((label for label in e2e.descendants(dialog, "label")
                      if label.description == "Resultado de la búsqueda"), None)
        for what, accessible in (("text box", text), ("match list", matches), ("count line", count)):
            self.assertIsNotNone(accessible, "the search dialog's %s by its name" % what)

        def count_line():
            return count.name

        # A table found by its name: its own row, first, which a screen
        # reader calls a table; Enter shows its node as a click does.
        desktop.key("ctrl+a")
        desktop.xdotool("type", "--delay", 30, "empleados")
        eventually(lambda: count_line().startswith("1 tabla"), True)
        self.assertTrue(count_line().startswith("1 tabla"), count_line())
        self.assertEqual(e2e.table_rows(matches)[0][0], ["Tabla", "", "NOMINA", "EMPLEADOS"])
        desktop.key("Return")
        self.show_fields(self.expected.table_rows[("NOMINA", "EMPLEADOS")], "fields of NOMINA/EMPLEADOS")
        e2e.wait_for(lambda: next((c for c in self.window.tree_cells()
                                   if c.name == "EMPLEADOS" and "selected" in e2e.states(c)), None),
                     e2e.STEP_TIMEOUT, "node EMPLEADOS selected")

        desktop.key("ctrl+a")
        desktop.xdotool("type", "--delay", 30, "nif")
        self.assertEqual(eventually(count_line, "3 campos en 3 tablas"), "3 campos en 3 tablas")
        self.assertEqual([row[0] for row in e2e.table_rows(matches)[0]], ["PRV_NIF", "EMP_NIF", "CLI_NIF"])

        # Enter takes the first match, then a narrower text another one;
        # the dialog stays open in between.
        for typed, database, table, field in (None, "COMPRAS", "PROVEEDORES", "PRV_NIF"), \
                                             ("cli_nif", "VENTAS", "CLIENTES", "CLI_NIF"):
            with self.subTest(field=field):
                if typed is not None:
                    desktop.key("ctrl+a")
                    desktop.xdotool("type", "--delay", 30, typed)
                    self.assertEqual(eventually(count_line, "1 campo en 1 tabla"), "1 campo en 1 tabla")
                desktop.key("Return")
                rows = self.expected.table_rows[(database, table)]
                self.show_fields(rows, "fields of %s/%s" % (database, table))
                node = e2e.wait_for(lambda: next((c for c in self.window.tree_cells()
                                                  if c.name == table and "selected" in e2e.states(c)), None),
                                    e2e.STEP_TIMEOUT, "node %s selected" % table)
                self.assertIn(database, self.window.tree_texts())
                self.assertEqual(node.name, table)
                view = self.window.item_view().queryTable()
                selected = eventually(lambda: [view.getAccessibleAt(r, 0).name for r in view.getSelectedRows()],
                                      [field])
                self.assertEqual(selected, [field])
                self.assertIsNotNone(self.program.dialog(title="Buscar en el catálogo"), "the dialog stays open")

        desktop.key("Escape")

        def closed():
            box = self.program.dialog(title="Buscar en el catálogo")
            return box is None or "showing" not in e2e.states(box)

        e2e.wait_for(closed, e2e.STEP_TIMEOUT, "Escape to close the dialog")

        # Copy: the first three fields of CLIENTES, chosen with the mouse
        # and Shift, then Ctrl+C.
        rows = self.expected.table_rows[("VENTAS", "CLIENTES")]
        first, third = self.window.first_items(3)[0], self.window.first_items(3)[2]
        desktop.click(first)
        desktop.xdotool("keydown", "shift")
        try:
            desktop.click(third)
        finally:
            desktop.xdotool("keyup", "shift")
        desktop.key("ctrl+c")
        want = "".join("\t".join(cells) + "\n" for cells in [HEADERS] + rows[:3])
        self.assertEqual(eventually(desktop.clipboard, want), want)
        html = desktop.clipboard("text/html")
        self.assertIsNotNone(html, "the copy also offers an HTML table")
        self.assertIn("<th>Descripción</th>", html)
        self.assertIn("<td>%s</td>" % rows[2][1], html)


class HighDpi(ProgramCase):
    """At 200 % (Qt's scale factor 2) the window keeps its size in twips,
    so twice the screen pixels, and every row keeps its height in the
    program's own pixels: no text is cut."""

    def measure(self, scale):
        program, window = self.start(os.path.join(options.data, "demo.mdb"),
                                     env={"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None)
        program.wait_for_caption(WORKING_CAPTION)
        desktop.click(window.tree_cell("VENTAS"))
        e2e.wait_for(lambda: window.list_shown() and window.item_view().queryTable().nRows > 0,
                     e2e.STEP_TIMEOUT, "the fields of VENTAS")
        form = e2e.extents(window.form)
        rows = [e2e.extents(c)[3] for c in window.tree_cells()]
        rows += [e2e.extents(c)[3] for c in window.first_items(3)]
        on_screen = desktop.window_size(WORKING_CAPTION)
        program.stop()
        return form[2:], rows, on_screen

    def test_window_and_rows_at_200_percent(self):
        size, rows, on_screen = self.measure(1)
        self.assertEqual(on_screen, size)
        size2, rows2, on_screen2 = self.measure(2)
        self.assertEqual(size2, size, "the same size in the program's pixels, so in twips")
        self.assertEqual(on_screen2, (2 * size[0], 2 * size[1]))
        self.assertEqual(rows2, rows, "rows as tall as at 100 %")


class OtherFormats(ProgramCase):
    """The sample's rows in the other file formats read the same."""

    def test_same_tree_and_fields(self):
        for name, dump in [("demo-2003.mdb", "demo-2003.tsv"), ("demo.accdb", "demo.accdb.tsv")]:
            with self.subTest(catalogue=name):
                expected = Expected(read_catalogue_tsv(os.path.join(options.data, dump)))
                program, window = self.start(os.path.join(options.data, name))
                self.assert_working_after_start(program, window, tree_shown=True)
                self.assertEqual(window.tree_texts(), expected.databases)
                for database in ("CONTABILIDAD", "VENTAS"):
                    desktop.click(window.tree_cell(database))
                    rows = eventually(lambda: window.report()[0], expected.database_rows[database])
                    self.assert_rows(rows, expected.database_rows[database], "fields of " + database)
                program.stop()


class MissingCatalogue(ProgramCase):
    def test_warns_and_goes_on(self):
        program, window = self.start(None)
        box = program.wait_for_dialog(title="Cargando datos")
        # A screen reader announces an alert and reads its text.
        self.assertEqual(box.getRoleName(), "alert")
        self.assertEqual(e2e.dialog_text(box), "No existe la base  de datos  de las estructuras de tablas!")
        buttons = e2e.dialog_buttons(box)
        self.assertEqual(sorted(buttons), ["Aceptar"])
        self.assertEqual(program.caption(), "Cargando...")
        program.desktop.click(buttons["Aceptar"])
        self.assert_working_after_start(program, window, tree_shown=False)
        self.assertIsNone(program.dialog(title="Cargando datos"))


class DamagedCatalogue(ProgramCase):
    def test_step_error_retry_then_abort(self):
        with open(os.path.join(options.data, "demo.mdb"), "rb") as f:
            damaged = f.read(4096)
        program, window = self.start(damaged)
        box = program.wait_for_dialog(title_prefix="Error No. ")
        self.assertEqual(program.caption(), "Cargando...")
        text = e2e.dialog_text(box)
        self.assertTrue(text.startswith("Ocurrió un error"), text)
        self.assertIn(os.path.join(program.folder, "DBTAB.MDB"), text, "names the catalogue beside the program")
        buttons = e2e.dialog_buttons(box)
        self.assertEqual(sorted(buttons), ["Anular", "Omitir", "Reintentar"])
        # In Windows' order, from left to right; Escape is no answer.
        self.assertEqual(sorted(buttons, key=lambda name: desktop.on_screen(buttons[name])[0]),
                         ["Anular", "Reintentar", "Omitir"])
        desktop.key("Escape")
        time.sleep(1)
        self.assertIsNotNone(program.dialog(title_prefix="Error No. "), "Escape closed the step error dialog")

        # Retry runs the failing step again: the same error comes back.
        title = box.name
        desktop.clear_events()
        desktop.click(buttons["Reintentar"])
        box = desktop.wait_for_showing("alert", name_prefix="Error No. ")
        self.assertEqual(box.name, title)
        self.assertEqual(e2e.dialog_text(box), text)

        # Abort leaves the load (and any later step that fails too); the
        # program stays up and finishes its start-up.
        for _ in range(5):
            desktop.clear_events()
            desktop.click(e2e.dialog_buttons(box)["Anular"])
            outcome = e2e.wait_for(lambda: program.caption() == WORKING_CAPTION
                                   or desktop.shown("alert", name_prefix="Error No. "),
                                   e2e.STEP_TIMEOUT, "the working caption or another error")
            if outcome is True:
                break
            box = outcome[0]
        self.assert_working_after_start(program, window, tree_shown=False)


class WrongShapeCatalogue(ProgramCase):
    # Statements of both loads that can fail once each; a catalogue without
    # TABLAS fails each of them at most once, whatever the rows.
    MOST_DIALOGS = 60

    def test_omitir_to_every_dialog_goes_on_to_a_working_window(self):
        # A catalogue without the table TABLAS: the loads' queries fail, and
        # every statement that uses their recordset after them fails too.
        program, window = self.start(os.path.join(options.data, "notablas.mdb"))
        box = program.wait_for_dialog(title_prefix="Error No. ")
        first = e2e.dialog_text(box)
        self.assertTrue(first.startswith("Ocurrió un error"), first)
        self.assertIn("TABLAS", first)
        dialogs = 0
        while True:
            buttons = e2e.dialog_buttons(box)
            self.assertEqual(sorted(buttons), ["Anular", "Omitir", "Reintentar"], e2e.dialog_text(box))
            dialogs += 1
            self.assertLessEqual(dialogs, self.MOST_DIALOGS, "an error dialog that keeps coming back")
            desktop.clear_events()
            desktop.click(buttons["Omitir"])
            outcome = e2e.wait_for(lambda: not program.alive() or program.caption() == WORKING_CAPTION
                                   or desktop.shown("alert", name_prefix="Error No. "),
                                   e2e.STEP_TIMEOUT, "the working caption or another error")
            self.assertTrue(program.alive(), "the program ended after Omitir to dialog %d" % dialogs)
            if outcome is True:
                break
            box = outcome[0]
        print("\n  %d error dialogs answered Omitir" % dialogs, file=sys.stderr)
        self.assertGreaterEqual(dialogs, 2, "the failures after the query's ask too")
        # The loads went through every statement, so the tree was shown; it
        # holds the one node that the failed reads left without a name.
        self.assert_working_after_start(program, window, tree_shown=True)
        self.assertEqual(window.tree_texts(), [""])
        desktop.click(window.tree_cells()[0])
        e2e.wait_for(window.list_shown, e2e.STEP_TIMEOUT, "the list after a click on the node")
        self.assertTrue(program.alive())
        self.assertEqual(program.caption(), WORKING_CAPTION)
        self.assertIsNone(program.dialog(title_prefix="Error No. "), "a click asks nothing")


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the program to start (its file is copied)")
    parser.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"),
                        help="folder of the test catalogues")
    parser.add_argument("--in-place", action="store_true",
                        help="start the program where it is, with the catalogue put beside its real file")
    options, rest = parser.parse_known_args()
    missing = e2e.missing_prerequisites()
    if missing:
        print("SKIP: the end-to-end test needs: " + "; ".join(missing))
        print("      install them with scripts/install-deps.sh --tests")
        return SKIP
    if not os.access(options.program, os.X_OK):
        print("no program at %s" % options.program)
        return 2
    started = time.monotonic()
    e2e.stop_on_sigterm()
    # A runner of our own keeps the warning filters set by the harness.
    runner = unittest.TextTestRunner(verbosity=2, warnings=None)
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, testRunner=runner).result
    finally:
        tearDownModule()  # again, for an interrupted run; closing twice is harmless
    print("end-to-end run took %.1f s" % (time.monotonic() - started))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

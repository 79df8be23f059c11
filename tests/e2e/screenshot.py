#!/usr/bin/python3
"""Takes the README's screenshot: the window on the sample catalogue, in
report view, with a table selected; --scale 2 takes it as on a screen at
200 %. With --search TEXT, the search dialog (Ctrl+F) with TEXT typed,
beside the window.

    /usr/bin/python3 tests/e2e/screenshot.py --program build/bin/tolvex-bds \
        --catalogue tests/data/demo.mdb --out docs/screenshot.png [--scale 2] [--search TEXT]
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tolvex_e2e as e2e  # noqa: E402

DATABASE = "VENTAS"
TABLE = "CLIENTES"


def union(a, b):
    """The smallest (x, y, width, height) box that holds boxes a and b."""
    left, top = min(a[0], b[0]), min(a[1], b[1])
    right, bottom = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return left, top, right - left, bottom - top


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scale", type=int, default=1, help="Qt's scale factor (2 for 200 %%)")
    parser.add_argument("--search", help="a text to find in the search dialog, shown with the window")
    args = parser.parse_args()
    missing = e2e.missing_prerequisites()
    if missing:
        sys.exit("the screenshot needs: " + "; ".join(missing) + " (scripts/install-deps.sh --tests)")
    e2e.stop_on_sigterm()

    scale = {"QT_SCALE_FACTOR": str(args.scale)} if args.scale != 1 else {}
    with e2e.Desktop(width=1024 * args.scale, height=768 * args.scale) as desktop, \
            e2e.Program(desktop, args.program, args.catalogue, env=scale) as program:
        program.wait_for_caption("Base de datos de Tolvex 30")
        form = program.form()
        tree = e2e.find(form, "tree", "Bases de Datos", depth=2)

        def node(text):
            return next(c for c in e2e.children(tree) if c.getRoleName() == "table cell" and c.name == text)

        desktop.click(node(DATABASE))
        desktop.key("Right")
        e2e.wait_for(lambda: node(TABLE), e2e.STEP_TIMEOUT, "table " + TABLE)
        desktop.click(node(TABLE))
        report = e2e.find(e2e.find(form, "filler", "Campos", depth=2), "tree", depth=3)
        e2e.wait_for(lambda: "showing" in e2e.states(report) and report.queryTable().nRows > 0,
                     e2e.STEP_TIMEOUT, "the fields of " + TABLE)
        box = desktop.on_screen(form)
        if args.search:
            desktop.key("ctrl+f")
            dialog = program.wait_for_dialog(title="Buscar en el catálogo")
            desktop.xdotool("type", "--delay", 30, args.search)
            matches = e2e.find(dialog, "table", "Encontrados")
            e2e.wait_for(lambda: matches.queryTable().nRows > 0, e2e.STEP_TIMEOUT, "the matches of " + args.search)
            box = union(box, desktop.on_screen(dialog))
        # Park the pointer off the window (and off the dialog, which may
        # take the screen's corner), and let the last paint land.
        corner = (1024 * args.scale - 1, 768 * args.scale - 1) if args.search else (0, 0)
        desktop.xdotool("mousemove", *corner)
        time.sleep(0.8)
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        desktop.screenshot(args.out, box)
    print("wrote " + args.out)


if __name__ == "__main__":
    main()

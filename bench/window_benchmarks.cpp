// The benchmarks themselves. Every figure is wall time; the runner repeats
// each one and reports the median.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QCoreApplication>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "bench_support.h"
#include "browser/field_search.h"
#include "browser/find_field_dialog.h"
#include "jet/read_table.h"
#include "jet/mdb.h"
#include "common/failure.h"
#include "controls/list_view.h"
#include "controls/twips.h"

using namespace tolvex;

namespace bench {

namespace {

constexpr int Repetitions = 5;
constexpr int ViewModeItems = 30000;

// StartUp/<fixture>: a fresh window from Load until the working caption,
// with the structure cache complete; the file is read as by a fresh process.
void startUp(benchmark::State &state, const Fixture &f)
{
    for (auto _ : state) {
        forgetDecodedFiles();
        Program program(f.path);
        const auto start = Clock::now();
        const bool ok = program.startUp();
        state.SetIterationTime(secondsSince(start));
        if (!ok) {
            state.SkipWithError("the start-up did not complete");
            break;
        }
        state.counters["rows"] = double(program.window->MhDat.Rows() - 1);
    }
}

// RawRead/<fixture>: every row of TABLAS through libmdb and nothing else.
void rawRead(benchmark::State &state, const Fixture &f)
{
    const QByteArray path = f.path.toLocal8Bit();
    for (auto _ : state) {
        const auto start = Clock::now();
        long rows = -1;
        if (MdbHandle *mdb = mdb_open(path.constData(), MDB_NOFLAGS)) {
            if (mdb_read_catalog(mdb, MDB_TABLE)) {
                if (MdbTableDef *table = mdb_read_table_by_name(mdb, const_cast<char *>("TABLAS"), MDB_TABLE)) {
                    mdb_read_columns(table);
                    mdb_rewind_table(table);
                    std::vector<std::vector<char>> values(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
                    std::vector<int> lengths(table->num_cols);
                    for (unsigned i = 0; i < table->num_cols; ++i)
                        mdb_bind_column(table, int(i) + 1, values[i].data(), &lengths[i]);
                    rows = 0;
                    while (mdb_fetch_row(table))
                        ++rows;
                    mdb_free_tabledef(table);
                }
            }
            mdb_close(mdb);
        }
        state.SetIterationTime(secondsSince(start));
        if (rows < 0) {
            state.SkipWithError("libmdb cannot read TABLAS");
            break;
        }
        state.counters["rows"] = double(rows);
    }
}

// ReadTable/<fixture>: the program's own read of TABLAS (what a load asks of
// the file before any SQL), for comparison: through the reader program, as a
// load reads it, whichever benchmarks ran before.
void readTable(benchmark::State &state, const Fixture &f)
{
#ifdef TOLVEX_JET_READER
    tolvex::jet::setReaderProgram(TOLVEX_JET_READER);
#endif
    struct Count : tolvex::jet::RowSink
    {
        std::size_t rows = 0;
        void columns(const std::vector<tolvex::jet::ColumnInfo> &) override {}
        void row(const std::vector<tolvex::jet::RawValue> &) override { ++rows; }
    };
    const std::string path = f.path.toStdString();
    for (auto _ : state) {
        Count sink;
        const auto start = Clock::now();
        try {
            tolvex::jet::readTable(path, "TABLAS", sink);
        } catch (const tolvex::Failure &failure) {
            state.SkipWithError(failure.what());
            break;
        }
        state.SetIterationTime(secondsSince(start));
        state.counters["rows"] = double(sink.rows);
    }
}

// One started window on the biggest fixture, shared by the field list and
// view mode benchmarks.
std::unique_ptr<Program> sharedProgram;
bool tried = false;

Program *bigWindow()
{
    if (!tried) {
        tried = true;
        const Fixture *f = fixture(QStringLiteral("big-300000"));
        if (f == nullptr)
            return nullptr;
        sharedProgram = std::make_unique<Program>(f->path);
        if (!sharedProgram->startUp())
            sharedProgram.reset();
    }
    return sharedProgram.get();
}

// FieldList/<node>: a click on a node (or a fill with both filters empty),
// until the list is shown again with its new items. The counter painted_ms
// goes on until the list has also been painted.
void fieldList(benchmark::State &state, int kind)
{
    Program *program = bigWindow();
    if (program == nullptr) {
        state.SkipWithError("big-300000 is absent or did not start");
        return;
    }
    ForBds &w = *program->window;
    QTreeWidgetItem *database = w.Tw1->topLevelItem(0);
    const tolvex::TreeNode databaseNode(database);
    const tolvex::TreeNode tableNode(database->child(0));
    double painted = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        switch (kind) {
        case 0:
            w.Tw1_NodeClick(tableNode);
            break;
        case 1:
            w.Tw1_NodeClick(databaseNode);
            break;
        default:
            w.MuestraCampos(QString(), QString());
            break;
        }
        state.SetIterationTime(secondsSince(start));
        if (!w.Lw1->Visible()) {
            state.SkipWithError("the list was not shown");
            break;
        }
        waitForPaint(w.Lw1->currentView()->viewport());
        painted += secondsSince(start);
        state.counters["items"] = double(w.Lw1->ListItems.Count());
    }
    state.counters["painted_ms"] = benchmark::Counter(painted * 1e3, benchmark::Counter::kAvgIterations);
}

// A list of 30,000 items from the biggest catalogue's cache, on screen.
struct ModeList
{
    ModeList(const tolvex::TextGrid &cache, const tolvex::Twips &twips, const tolvex::ImageList &images) : view(twips)
    {
        view.setIcons(&images);
        view.setSmallIcons(&images);
        static const char16_t *headers[] = {u"Campo",
                                            u"Descripción",
                                            u"Tipo",
                                            u"Tamaño",
                                            u"Requerido",
                                            u"Longitud Cero",
                                            u"Valor Predeterminado",
                                            u"Indice Primario",
                                            u"Formato",
                                            u"Id"};
        for (const char16_t *h : headers)
            view.ColumnHeaders.Add(QString::fromUtf16(h), 1100);
        view.setVisible(false);
        for (int r = 1; r <= ViewModeItems && r < cache.Rows(); ++r) {
            tolvex::ListItem item = view.ListItems.Add(cache.TextMatrix(r, 2));
            item.setToolTipText(cache.TextMatrix(r, 3));
            for (int i = 1; i <= 9; ++i)
                item.setSubItems(i, cache.TextMatrix(r, i + 2));
            const int picture = cache.TextMatrix(r, 9) == u"Si" ? tolvex::ImageList::KeyField
                                                                : tolvex::ImageList::Field;
            item.setIcon(picture);
            item.setSmallIcon(picture);
        }
        view.resize(700, 500);
        view.setVisible(true);
        waitForPaint(view.currentView()->viewport());
    }
    tolvex::ListView view;
};

std::unique_ptr<ModeList> sharedList;

// ViewMode/<mode>: from the mode before it to this one, until the list has
// been laid out and painted.
void viewMode(benchmark::State &state, int mode)
{
    Program *program = bigWindow();
    if (program == nullptr) {
        state.SkipWithError("big-300000 is absent or did not start");
        return;
    }
    if (!sharedList)
        sharedList = std::make_unique<ModeList>(program->window->MhDat, program->window->twips(),
                                                program->window->Img1);
    tolvex::ListView &view = sharedList->view;
    for (auto _ : state) {
        view.setView((mode + 3) % 4);
        waitForPaint(view.currentView()->viewport());
        const auto start = Clock::now();
        view.setView(mode);
        const bool painted = waitForPaint(view.currentView()->viewport());
        state.SetIterationTime(secondsSince(start));
        if (!painted) {
            state.SkipWithError("the list was not painted");
            break;
        }
        state.counters["items"] = double(view.ListItems.Count());
    }
}

// Types `text`'s last character into a search dialog that holds the rest
// of it (its matches painted); true once the new matches are painted too.
// `searched` gets the time until the list and count were set.
bool typeLastKey(FindFieldDialog &dialog, const QString &text, double &seconds, double &searched)
{
    QWidget *viewport = dialog.matchList()->viewport();
    dialog.textBox()->setText(text.chopped(1));
    viewport->update();
    waitForPaint(viewport);
    const QChar last = text.back();
    QKeyEvent press(QEvent::KeyPress, Qt::Key(last.toUpper().unicode()), Qt::NoModifier, QString(last));
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(last));
    const auto start = Clock::now();
    QCoreApplication::sendEvent(dialog.textBox(), &press);
    searched += secondsSince(start);
    const bool painted = waitForPaint(viewport);
    seconds = secondsSince(start);
    QCoreApplication::sendEvent(dialog.textBox(), &release);
    return painted && dialog.textBox()->text() == text;
}

// FindField/<text>: the last key of `text` typed into the open search
// dialog, until its matches are painted (search_ms: until they are set,
// before painting). FindField/<text>-first: the same in a new dialog, the
// first search after a start-up: the window folded the cache's texts ahead
// while it was idle (fold_ms, not in the time: no search waits for it),
// and a search before that fold ended does the rest of it.
void findField(benchmark::State &state, const QString &text, bool first)
{
    Program *program = bigWindow();
    if (program == nullptr) {
        state.SkipWithError("big-300000 is absent or did not start");
        return;
    }
    ForBds &w = *program->window;
    w.fieldSearch().open();
    if (w.findChild<FindFieldDialog *>() == nullptr) {
        state.SkipWithError("Ctrl+F opened no dialog");
        return;
    }
    double searched = 0.0;
    double folded = 0.0;
    for (auto _ : state) {
        std::unique_ptr<FieldIndex> index;
        std::unique_ptr<FindFieldDialog> fresh;
        if (first) {
            index = std::make_unique<FieldIndex>(w.MhDat, *w.Tw1);
            const auto start = Clock::now();
            while (!index->foldAhead(8192)) {
            }
            folded += secondsSince(start);
            fresh = std::make_unique<FindFieldDialog>(w.MhDat, *index, &w);
            fresh->show();
        }
        FindFieldDialog &dialog = first ? *fresh : *w.findChild<FindFieldDialog *>();
        double seconds = 0.0;
        const bool shown = typeLastKey(dialog, text, seconds, searched);
        state.SetIterationTime(seconds);
        if (!shown) {
            state.SkipWithError("the matches were not painted");
            break;
        }
        state.counters["matches"] = double(dialog.matchList()->model()->rowCount());
    }
    state.counters["search_ms"] = benchmark::Counter(searched * 1e3, benchmark::Counter::kAvgIterations);
    if (first)
        state.counters["fold_ms"] = benchmark::Counter(folded * 1e3, benchmark::Counter::kAvgIterations);
}

template<typename Function>
void add(const std::string &name, Function function)
{
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true);
}

}   // namespace

void releaseSharedWindows()
{
    sharedList.reset();
    sharedProgram.reset();
}

void registerWindowBenchmarks()
{
    for (const Fixture &f : fixtures()) {
        const std::string name = f.name.toStdString();
        add("StartUp/" + name, [f](benchmark::State &s) { startUp(s, f); });
        add("RawRead/" + name, [f](benchmark::State &s) { rawRead(s, f); });
        add("ReadTable/" + name, [f](benchmark::State &s) { readTable(s, f); });
    }
    if (fixture(QStringLiteral("big-300000")) == nullptr) {
        std::fprintf(stderr, "skipped: FieldList/*, ViewMode/* and FindField/* need big-300000.mdb\n");
        return;
    }
    add("FieldList/table", [](benchmark::State &s) { fieldList(s, 0); });
    add("FieldList/database", [](benchmark::State &s) { fieldList(s, 1); });
    add("FieldList/all", [](benchmark::State &s) { fieldList(s, 2); });
    static const char *modes[] = {"IconosGrandes", "IconosPequenos", "Lista", "Detalle"};
    for (int mode = 0; mode < 4; ++mode)
        add(std::string("ViewMode/") + modes[mode], [mode](benchmark::State &s) { viewMode(s, mode); });
    for (const char *text : {"cio", "a"}) {
        const QString typed = QString::fromLatin1(text);
        add(std::string("FindField/") + text, [typed](benchmark::State &s) { findField(s, typed, false); });
    }
    add("FindField/a-first", [](benchmark::State &s) { findField(s, QStringLiteral("a"), true); });
}

}   // namespace bench

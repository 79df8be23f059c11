// Every answer to the step error dialog, on catalogues of the wrong shape and
// damaged ones: whatever the user answers, each start-up ends, asks no more
// than its statements (and, for a failure met on every row, its rows) can
// ask, and leaves a window that works on what was loaded.

#include <algorithm>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTableView>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <functional>
#include <ostream>

#include "browser/find_field_dialog.h"
#include "controls/list_items.h"
#include "controls/list_view.h"
#include "support/damaged_files.h"
#include "support/expected_texts.h"
#include "support/list_contents.h"
#include "support/window_fixture.h"

using namespace tolvex;

namespace {

// How the user answers: the n-th error box (from 0) gets answer(n).
struct Policy
{
    const char *name;
    std::function<int(int)> answer;
    int boxesPerFailure;   // boxes one failing statement can show
    bool abandons;         // the first failure ends the routine
};

const Policy Policies[] = {
    {"Anular", [](int) { return tolvex::Host::Abort; }, 1, true},
    {"Omitir always", [](int) { return tolvex::Host::Ignore; }, 1, false},
    // A retry of these failures fails again, so the boxes alternate.
    {"Reintentar then Omitir", [](int n) { return n % 2 == 0 ? tolvex::Host::Retry : tolvex::Host::Ignore; }, 2, false},
    {"Reintentar three times then Anular", [](int n) { return n < 3 ? tolvex::Host::Retry : tolvex::Host::Abort; }, 4,
     true},
};

struct Catalogue
{
    const char *name;
    std::function<QByteArray()> bytes;
    int rows;             // catalogue rows
    int failuresPerRow;   // statements of the structure load that fail on every row
};

QByteArray data(const char *relativePath)
{
    return QByteArray::fromStdString(damaged::loadData(relativePath));
}

QByteArray demo()
{
    return data("demo.mdb");
}

const Catalogue Catalogues[] = {
    {"no TABLAS", [] { return data("notablas.mdb"); }, 0, 0},
    {"the tree's query names a missing column", [] { return data("shapes/no-tab-cam.patch"); }, 260, 2},
    {"the structure query names a missing column", [] { return data("shapes/no-tab-ord.patch"); }, 260, 0},
    {"a column missing from every row", [] { return data("missingcol.mdb"); }, 14, 1},
    {"zero bytes", [] { return QByteArray(); }, 0, 0},
    {"a text file", [] { return QByteArrayLiteral("TAB_BAS;TAB_NOM\r\nVENTAS;CLIENTES\r\n"); }, 0, 0},
    {"cut in half", [] { return demo().left(demo().size() / 2 / 4096 * 4096); }, 0, 0},
    {"a damaged page", [] { return data("damaged/page-chain-loop.patch"); }, 0, 0},
};

// Statements of both loads that can fail once each, whatever the rows: far
// more than a closed recordset makes them fail (about 30).
constexpr int BoxesOutsideTheRows = 60;

struct StartUpRun
{
    const Policy &policy;
    const Catalogue &catalogue;
};

void PrintTo(const StartUpRun &run, std::ostream *os)
{
    *os << run.policy.name << " on " << run.catalogue.name;
}

std::vector<StartUpRun> allRuns()
{
    std::vector<StartUpRun> runs;
    for (const Policy &p : Policies)
        for (const Catalogue &c : Catalogues)
            runs.push_back({p, c});
    return runs;
}

// The error boxes a run may show at most.
int mostBoxes(const StartUpRun &run)
{
    if (run.policy.abandons)
        return 2 * run.policy.boxesPerFailure;   // each load gives up at its first failure
    return run.policy.boxesPerFailure * (BoxesOutsideTheRows + run.catalogue.rows * run.catalogue.failuresPerRow);
}

void writeCatalogue(const WindowFixture &f, const QByteArray &bytes)
{
    QFile out(f.folder.catalogue());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// Every node of the tree, databases first then their tables.
std::vector<QTreeWidgetItem *> allNodes(const tolvex::TreeView &tree)
{
    std::vector<QTreeWidgetItem *> nodes;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *database = tree.topLevelItem(i);
        nodes.push_back(database);
        for (int j = 0; j < database->childCount(); ++j)
            nodes.push_back(database->child(j));
    }
    return nodes;
}

// Field names of the cache rows, for what the list may show.
QStringList cachedFields(const ForBds &w)
{
    QStringList fields;
    if (w.MhDat.Cols() < 3)
        return fields;   // the structure load never ran
    for (int r = 1; r < w.MhDat.Rows(); ++r)
        fields << w.MhDat.TextMatrix(r, 2);
    return fields;
}

// Cache rows whose field name or description holds `text`.
int rowsHolding(const ForBds &w, const QString &text)
{
    int rows = 0;
    for (int r = 1; r < w.MhDat.Rows(); ++r)
        rows += w.MhDat.TextMatrix(r, 2).contains(text) || w.MhDat.TextMatrix(r, 3).contains(text);
    return rows;
}

class EveryAnswer : public ::testing::TestWithParam<StartUpRun>
{
};

TEST_P(EveryAnswer, EndsAndLeavesAWorkingWindow)
{
    const StartUpRun &run = GetParam();
    WindowFixture f;
    writeCatalogue(f, run.catalogue.bytes());
    const int limit = mostBoxes(run);
    int boxes = 0;
    bool overrun = false;
    f.host.answer = [&](const FakeHost::Message &) {
        // Past the limit the test stops the routine, so that it ends and fails.
        if (++boxes > limit) {
            overrun = true;
            return int(tolvex::Host::Abort);
        }
        return run.policy.answer(boxes - 1);
    };

    f.startUp();

    ASSERT_FALSE(overrun) << "more than " << limit << " error boxes";
    EXPECT_GE(boxes, 1);
    for (const FakeHost::Message &m : f.host.messages) {
        EXPECT_EQ(m.style, expected::ErrorBoxStyle) << m.prompt.toStdString();
        EXPECT_TRUE(m.title.startsWith(QStringLiteral("Error No. "))) << m.title.toStdString();
        EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("Ocurrió un error"))) << m.prompt.toStdString();
    }
    ForBds &w = *f.window;
    // What the run ended with, for the test report (--gtest_output).
    RecordProperty("errorBoxes", boxes);
    RecordProperty("treeNodes", w.Tw1->Nodes.Count());
    RecordProperty("treeVisible", w.Tw1->Visible());
    RecordProperty("cacheRows", w.MhDat.Rows() - 1);
    RecordProperty("loaded", w.Cargado);
    EXPECT_EQ(w.windowTitle(), expected::WorkingCaption);
    EXPECT_EQ(w.Width(), 10200);
    EXPECT_EQ(w.Height(), 7500);
    EXPECT_GE(w.MhDat.Rows(), 2);

    // The window works on what was loaded; no answer is needed any more.
    f.host.messages.clear();
    const QStringList fields = cachedFields(w);
    for (QTreeWidgetItem *node : allNodes(*w.Tw1)) {
        w.Tw1_NodeClick(tolvex::TreeNode(node));
        EXPECT_TRUE(w.Lw1->Visible());
        for (int i = 0; i < listModel(*w.Lw1).itemCount(); ++i)
            EXPECT_TRUE(fields.contains(listModel(*w.Lw1).item(i).text));
        for (int view = 0; view < 4; ++view)
            w.MnuVis_Click(view);
    }
    if (w.Tw1->Visible()) {
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        FindFieldDialog *dialog = w.findChild<FindFieldDialog *>();
        ASSERT_NE(dialog, nullptr);
        dialog->textBox()->setText(QStringLiteral("_"));
        dialog->search();
        // The tree's nodes found by their names, then the fields.
        const auto nodes = allNodes(*w.Tw1);
        const auto named = std::count_if(nodes.begin(), nodes.end(),
                                         [](QTreeWidgetItem *node) { return node->text(0).contains(u'_'); });
        EXPECT_EQ(dialog->matchList()->model()->rowCount(), int(named) + rowsHolding(w, QStringLiteral("_")));
    }
    EXPECT_TRUE(f.host.messages.isEmpty()) << f.host.messages.front().prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllPoliciesAndCatalogues, EveryAnswer, ::testing::ValuesIn(allRuns()),
                         [](const ::testing::TestParamInfo<StartUpRun> &info) {
                             std::string name = std::string(info.param.policy.name) + "_on_"
                                                + info.param.catalogue.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Reintentar after the cause is mended (a good catalogue put in place while
// the dialog is open) runs the failing statement again, and the load goes
// on from there to the end.
TEST(EveryAnswerRetry, RetryAfterTheFileIsMendedLoadsEverything)
{
    WindowFixture f;
    writeCatalogue(f, QByteArray());
    f.host.answer = [&](const FakeHost::Message &) {
        writeCatalogue(f, demo());
        return int(tolvex::Host::Retry);
    };
    f.startUp();
    ASSERT_EQ(f.host.messages.size(), 1);
    EXPECT_TRUE(f.host.messages[0].prompt.contains(QStringLiteral("está vacío")))
        << f.host.messages[0].prompt.toStdString();
    EXPECT_TRUE(f.window->Cargado);
    EXPECT_EQ(f.window->Tw1->topLevelItemCount(), 5);
    EXPECT_EQ(f.window->MhDat.Rows(), 261);
    EXPECT_EQ(f.window->windowTitle(), expected::WorkingCaption);
}

// A start-up that runs again (the one before was abandoned) on a catalogue
// that has gone bad keeps nothing of the first: not a node, not a cache row.
TEST(EveryAnswerRetry, NothingOfAnAbandonedLoadSurvivesTheNextOne)
{
    WindowFixture f;
    writeCatalogue(f, data("shapes/no-tab-ord.patch"));
    f.host.defaultReply = tolvex::Host::Abort;
    f.startUp();   // the tree loads, the structure load is abandoned
    ASSERT_FALSE(f.window->Cargado);
    ASSERT_EQ(f.window->Tw1->topLevelItemCount(), 5);

    writeCatalogue(f, QByteArray());
    f.host.defaultReply = tolvex::Host::Ignore;
    f.activateAgain();
    ForBds &w = *f.window;
    for (QTreeWidgetItem *node : allNodes(*w.Tw1)) {
        EXPECT_TRUE(node->text(0).isEmpty()) << node->text(0).toStdString();
        w.Tw1_NodeClick(tolvex::TreeNode(node));
        for (int i = 0; i < listModel(*w.Lw1).itemCount(); ++i)
            EXPECT_TRUE(listModel(*w.Lw1).item(i).text.isEmpty());
    }
    for (int r = 1; r < w.MhDat.Rows(); ++r)
        for (int c : {0, 1, 2, 3})
            EXPECT_TRUE(w.MhDat.TextMatrix(r, c).isEmpty()) << r << "," << c;
    EXPECT_EQ(w.windowTitle(), expected::WorkingCaption);
}

}   // namespace

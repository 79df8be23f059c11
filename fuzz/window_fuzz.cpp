// Coverage-guided fuzzing of the window's routines with the user's answers:
// the input chooses how every step error dialog is answered and what the
// catalogue file holds. The real window starts up on the catalogue, in
// process (no reader program), on Qt's offscreen platform; then every node
// of the tree is clicked and the four views are chosen, and the window is
// destroyed. A crash, a sanitizer report, a start-up that does not end at
// the working caption, or more dialogs than the routines can ask (a hang)
// is a fault.
//
// Input: byte 0 gives the number of answers n = 1 + (byte 0 & 3); bytes
// 1..n are the answers (each taken modulo 3: Anular, Reintentar, Omitir),
// used in turn, over and over, for every error box; the rest is the file
// DBTAB.MDB. A list of nothing but Reintentar ends in Omitir: a user who
// retries a failure that cannot pass for ever is asked for ever, by design.
//
// Built and run by fuzz/run.sh window.

#include "catalogue/provider/catalogue_data.h"
#include "catalogue/catalogue_schema.h"
#include "catalogue/provider/connection.h"
#include "catalogue/provider/connection_string.h"
#include "catalogue/provider/recordset.h"
#include "common/failure.h"
#include "controls/host.h"
#include "controls/tree_view.h"
#include "main/for_bds.h"

#include <QApplication>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tolvex;

namespace {

const QString WorkingCaption = QStringLiteral("Base de datos de Tolvex 30");

// Statements of the two loads that can fail once each, whatever the rows
// (about 30 when every one of them fails), with room to spare.
constexpr long BoxesOutsideTheRows = 100;
// Statements run for each catalogue row: the tree load at most 8 (the
// loops' tests, the name reads, the node adds, the advance), the structure
// load 23 (caption, row count, twelve cells, the advance, the tests).
constexpr long StatementsPerRow = 31;

std::string baseFolder()
{
    if (const char *dir = std::getenv("TOLVEX_FUZZ_DIR"))
        return dir;
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

[[noreturn]] void fault(const char *what)
{
    // stderr may be closed (-close_fd_mask); abort() is what libFuzzer sees.
    std::fprintf(stderr, "window_fuzz: %s\n", what);
    std::abort();
}

// Rows either load's query gives for the file (0 when it does not open).
long catalogueRows(const std::string &path)
{
    long rows = 0;
    for (const char *query : {tolvex::schema::GroupedQuery, tolvex::schema::FullQuery}) {
        try {
            tolvex::provider::Connection connection;
            connection.open(tolvex::provider::buildConnectionString(tolvex::schema::ProviderName, path));
            tolvex::provider::Recordset rs;
            rs.open(query, connection);
            rows = std::max<long>(rows, rs.recordCount());
        } catch (const tolvex::Failure &) {
        }
    }
    return rows;
}

// Answers the error boxes from the input's list, in turn; the warning boxes
// with OK. Counts the boxes and stops the process when they pass what the
// routines can ask.
class FuzzHost : public tolvex::Host
{
public:
    FuzzHost(std::string folder, std::vector<int> answers) : m_folder(std::move(folder)), m_answers(std::move(answers))
    {
        // Boxes one failing statement can show: the longest run of retries
        // (the list is used round and round) and the answer that ends it.
        int longest = 0;
        for (std::size_t start = 0; start < m_answers.size(); ++start) {
            int run = 0;
            while (run < int(m_answers.size()) && m_answers[(start + run) % m_answers.size()] == tolvex::Host::Retry)
                ++run;
            longest = std::max(longest, run);
        }
        m_perFailure = longest + 1;
    }

    // Once the start-up has ended, the window works on what it loaded and
    // asks nothing more.
    void startedUp() { m_startedUp = true; }

    int msgBox(const QString &, int style, const QString &) override
    {
        if (style != tolvex::Host::CriticalAbortRetryIgnore)
            return tolvex::Host::Ok;
        if (m_startedUp)
            fault("an error box after the start-up");
        ++m_boxes;
        if (m_boxes > m_perFailure * BoxesOutsideTheRows) {
            if (m_rows < 0)
                m_rows = catalogueRows(m_folder + tolvex::schema::FileName);
            if (m_boxes > m_perFailure * (BoxesOutsideTheRows + StatementsPerRow * m_rows))
                fault("more error boxes than the routines can ask: a loop that does not end");
        }
        return m_answers[m_next++ % m_answers.size()];
    }

    void yield() override { QCoreApplication::processEvents(); }
    QString programFolder() const override { return QString::fromStdString(m_folder); }
    QSize screenTwips() const override { return {1024 * 15, 768 * 15}; }
    double twipsPerPixelX() const override { return 15.0; }
    double twipsPerPixelY() const override { return 15.0; }

private:
    std::string m_folder;   // ends with '/'
    std::vector<int> m_answers;
    std::size_t m_next = 0;
    int m_perFailure = 1;
    int m_boxes = 0;
    bool m_startedUp = false;
    long m_rows = -1;   // counted when first needed
};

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

void run(const std::string &folder, std::vector<int> answers)
{
    FuzzHost host(folder, std::move(answers));
    auto window = std::make_unique<ForBds>(host);
    window->Form_Load();
    window->show();
    window->activateWindow();
    // The start-up runs inside the activation event, as in the program.
    for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    if (!window->isActiveWindow())
        window->Form_Activate();
    QCoreApplication::processEvents();
    if (window->Caption() != WorkingCaption)
        fault("the start-up did not end at the working caption");
    if (window->Width() != 10200 || window->Height() != 7500)
        fault("the start-up did not end at the working size");

    host.startedUp();
    for (QTreeWidgetItem *node : allNodes(*window->Tw1))
        window->Tw1_NodeClick(tolvex::TreeNode(node));
    for (int view = 0; view < 4; ++view)
        window->MnuVis_Click(view);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "window_fuzz";
    static char *argv[] = {name, nullptr};
    // One application for the process; it lives until the process ends.
    new QApplication(argc, argv);
    // Fonts, styles and the platform keep what they set up on first use
    // (fontconfig some of it out of reach): set them up before the inputs,
    // so that a leak found after an input is the input's.
    FuzzHost host(baseFolder() + "/", {tolvex::Host::Abort});
    ForBds window(host);
    window.show();
    QCoreApplication::processEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t count = 1 + (data[0] & 3);
    if (size < 1 + count)
        return 0;
    static const int Answers[] = {tolvex::Host::Abort, tolvex::Host::Retry, tolvex::Host::Ignore};
    std::vector<int> answers;
    for (std::size_t i = 0; i < count; ++i)
        answers.push_back(Answers[data[1 + i] % 3]);
    if (std::all_of(answers.begin(), answers.end(), [](int a) { return a == tolvex::Host::Retry; }))
        answers.back() = tolvex::Host::Ignore;

    // A new folder for every input: nothing may take a file for one read before.
    static unsigned long serial = 0;
    const std::string folder = baseFolder() + "/tolvex-wfuzz-" + std::to_string(getpid()) + "-"
                               + std::to_string(serial++) + "/";
    const std::string path = folder + tolvex::schema::FileName;
    if (mkdir(folder.c_str(), 0700) != 0)
        std::abort();
    if (FILE *file = std::fopen(path.c_str(), "wb")) {
        if (size > 1 + count)
            std::fwrite(data + 1 + count, 1, size - 1 - count, file);
        std::fclose(file);
    } else {
        std::abort();
    }
    run(folder, std::move(answers));
    tolvex::provider::forgetDecodedFiles();
    std::remove(path.c_str());
    rmdir(folder.c_str());
    return 0;
}

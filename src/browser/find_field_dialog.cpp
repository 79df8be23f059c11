/*
 * A non-modal search dialog over a field index. Each change to the text box runs search, which
 * asks the index for matches, moves the node numbers and cache rows into the model, and updates
 * the count line and its accessible name. Enter in the box or the list, or a double click, runs
 * choose, which raises nodeChosen for a database or table row and fieldChosen for a field row. The
 * event filter on the box and the list sends arrow and page keys from the box to the list, and
 * takes Enter and Copy. bringUp places a hidden dialog with leastCoveringPlace before showing it.
 */
#include "browser/find_field_dialog.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QScreen>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "browser/find_field_model.h"
#include "controls/copy_format.h"

namespace tolvex {

namespace {

// Numbers use the Spanish locale's digit grouping; the singular is used only for exactly 1, so 0
// takes the plural.
QString count(int n, const char *one, const char *many)
{
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    return spanish.toString(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

bool isEnter(const QKeyEvent &key)
{
    // Both the main Return key and the keypad Enter count.
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Keys of the text box that move through the matches instead.
bool movesInList(const QKeyEvent &key)
{
    // Modifiers are not checked, so Shift+Down is sent on too and extends the list's selection.
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

}   // namespace

// An empty text wins over any counts. Example: 1 database, 2 tables and 3 fields in 2 tables give
// "1 base de datos, 2 tablas y 3 campos en 2 tablas".
QString matchCountText(bool emptyText, int databases, int tables, int fields, int fieldTables)
{
    if (emptyText)
        return QStringLiteral("Escriba parte de un nombre o de la descripción de un campo");
    QStringList parts;
    if (databases > 0)
        parts << count(databases, "base de datos", "bases de datos");
    if (tables > 0)
        parts << count(tables, "tabla", "tablas");
    if (fields > 0)
        parts << count(fields, "campo", "campos") + QStringLiteral(" en ") + count(fieldTables, "tabla", "tablas");
    if (parts.isEmpty())
        return QStringLiteral("Ningún nombre ni descripción contiene ese texto");
    const QString last = parts.takeLast();
    // A single part stands alone; otherwise the last part is joined with "y" and the rest with
    // commas.
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last;
}

QPoint leastCoveringPlace(const QSize &size, const QRect &screen, const QRect &beside, const QRect &avoid)
{
    const int w = size.width();
    const int h = size.height();
    // Beside the window and beside the area on each side, and the screen's corners.
    const QPoint candidates[] = {
        {beside.right() + 1, beside.top()},
        {beside.left() - w, beside.top()},
        {beside.left(), beside.bottom() + 1},
        {beside.left(), beside.top() - h},
        {avoid.left() - w, avoid.top()},
        {avoid.left(), avoid.bottom() + 1},
        {avoid.left(), avoid.top() - h},
        {avoid.right() + 1, avoid.top()},
        screen.topLeft(),
        {screen.right() - w + 1, screen.top()},
        {screen.left(), screen.bottom() - h + 1},
        {screen.right() - w + 1, screen.bottom() - h + 1},
    };
    // Distances are measured from the middle of the window's right edge.
    const QPoint side(beside.right(), beside.center().y());
    QPoint best;
    // -1 means nothing is chosen yet, so the first candidate always wins its comparison.
    qint64 bestCover = -1;
    qint64 bestDistance = 0;
    for (const QPoint &candidate : candidates) {
        // Kept on the screen, its top left first when it is too big.
        const int x = std::max(screen.left(), std::min(candidate.x(), screen.right() - w + 1));
        // Example: a screen from 0 to 1079 high and h 400 clamp a candidate y of 900 to min(900,
        // 680) = 680.
        const int y = std::max(screen.top(), std::min(candidate.y(), screen.bottom() - h + 1));
        const QRect place(QPoint(x, y), size);
        const QRect covered = place.intersected(avoid);
        // Area in pixels, in 64 bits so that large rectangles cannot overflow.
        const qint64 cover = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        const QPoint offset = place.center() - side;
        // The squared distance is enough for comparing and needs no square root.
        const qint64 distance = qint64(offset.x()) * offset.x() + qint64(offset.y()) * offset.y();
        // Only a strictly better place replaces the best, so on a full tie the earlier candidate
        // wins: right of the window first.
        if (bestCover < 0 || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
            best = place.topLeft();
            bestCover = cover;
            bestDistance = distance;
        }
    }
    return best;
}

// The window hints ask for a title bar, a system menu and a close button only.
FindFieldDialog::FindFieldDialog(const tolvex::TextGrid &cache, FieldIndex &index, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_index(index), m_model(new FindFieldModel(cache, index, this)), m_text(new QLineEdit(this)),
      m_list(new QTableView(this)), m_count(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Buscar en el catálogo"));
    // Non-modal, so the owner window stays usable while matches are chosen.
    setModal(false);
    setAccessibleName(windowTitle());

    auto *prompt = new QLabel(QStringLiteral("&Nombre o descripción:"), this);
    // The & in the prompt makes Alt+N move focus to the text box.
    prompt->setBuddy(m_text);
    m_text->setAccessibleName(QStringLiteral("Texto a buscar"));
    m_text->setClearButtonEnabled(true);

    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Encontrados"));
    // A table view costs nothing per row, however many matches there are.
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: the font's height plus 4 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    // Tab leaves the list instead of moving between its cells.
    m_list->setTabKeyNavigation(false);
    // Several whole rows can be selected for copySelection.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTextElideMode(Qt::ElideRight);
    // Pixel widths in the model's column order.
    const int widths[FindFieldModel::ColumnCount] = {140, 240, 110, 120};
    for (int c = 0; c < FindFieldModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, widths[c]);

    // Its name is the count itself (a fixed name would hide it from screen
    // readers); the description says what the line is.
    m_count->setAccessibleDescription(QStringLiteral("Resultado de la búsqueda"));
    m_count->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selectable with the mouse or keyboard, but Tab never stops on it.
    m_count->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_text);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    resize(660, 380);

    // Both filters feed eventFilter below; that is how Enter, Copy and moving keys are caught.
    m_text->installEventFilter(this);
    m_list->installEventFilter(this);
    // Every edit runs a full search.
    connect(m_text, &QLineEdit::textChanged, this, &FindFieldDialog::search);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &FindFieldDialog::choose);
    // Ctrl+F and F3 here go back to the text, as they do from the window.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Find), QKeySequence(Qt::Key_F3)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
            m_text->setFocus();
            m_text->selectAll();
        });
    // Fills the count line at once; for the empty box it holds the prompt text.
    search();
}

FindFieldDialog::~FindFieldDialog() = default;

void FindFieldDialog::bringUp(const QRect &avoid)
{
    // Searching again picks up any change to the cache since the dialog was last shown.
    search();
    if (!isVisible() && avoid.isValid() && parentWidget() != nullptr) {
        const QWidget &owner = *parentWidget()->window();
        // Before it was first shown the dialog has no frame yet: the
        // window's own frame tells how much the desktop adds.
        QSize size = frameGeometry().size();
        // Equal sizes mean no frame has been measured yet; the owner's frame thickness is added
        // instead.
        if (size == this->size())
            size += owner.frameGeometry().size() - owner.size();
        // The owner may have no screen; the dialog then keeps its place.
        if (const QScreen *screen = owner.screen())
            move(leastCoveringPlace(size, screen->availableGeometry(), owner.frameGeometry(), avoid));
    }
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    // With the text selected, typing replaces the last search.
    m_text->selectAll();
}

void FindFieldDialog::search()
{
    const QString text = m_text->text();
    FieldIndex::Matches matches = m_index.find(text);
    const int databases = matches.databases;
    // Node matches list databases first, so the tables are the rest.
    const int tables = int(matches.nodes.size()) - databases;
    const int fields = int(matches.rows.size());
    // The counts are read before the vectors are moved out of matches.
    m_model->setMatches(std::move(matches.nodes), std::move(matches.rows));
    const QString count = matchCountText(text.trimmed().isEmpty(), databases, tables, fields, matches.tables);
    // Only a changed text raises the event, so screen readers do not hear the same count again.
    if (count != m_count->text()) {
        m_count->setText(count);
        // The line's name is its text: screen readers hear the new count.
        QAccessibleEvent changed(m_count, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // The first match becomes current, so Enter chooses it at once.
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));
}

void FindFieldDialog::choose(const QModelIndex &index)
{
    // Nothing is current, for example with no matches: Enter does nothing.
    if (!index.isValid())
        return;
    const int node = m_model->nodeNumber(index.row());
    const int row = m_model->cacheRow(index.row());
    // A database or table row has a node number of 0 or more; a field row has -1 and a cache row
    // above 0.
    if (node >= 0)
        Q_EMIT nodeChosen(m_index.nodes()[std::size_t(node)].key);
    else if (row > 0)
        Q_EMIT fieldChosen(row);
}

void FindFieldDialog::copySelection() const
{
    // selectedRows follows selection order; sorting puts them in list order.
    QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList titles;
    for (int column = 0; column < FindFieldModel::ColumnCount; ++column)
        titles << m_model->headerData(column, Qt::Horizontal).toString();
    std::vector<QStringList> rows;
    rows.reserve(std::size_t(selected.size()));
    for (const QModelIndex &index : selected) {
        QStringList line;
        for (int column = 0; column < FindFieldModel::ColumnCount; ++column)
            line << m_model->text(index.row(), column);
        rows.push_back(std::move(line));
    }
    copyToClipboard(titles, rows);
}

bool FindFieldDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Events other than key presses take the normal path.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (isEnter(key) && (watched == m_text || watched == m_list)) {
        choose(m_list->currentIndex());
        // The key is taken here, so the box and the dialog never get it.
        return true;
    }
    // Only in the list; in the text box Ctrl+C still copies the box's own text.
    if (watched == m_list && key.matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    if (watched == m_text && movesInList(key)) {
        // A new event with the same key, modifiers and text is sent straight to the list, which
        // moves its current row as if it had focus.
        QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text());
        QCoreApplication::sendEvent(m_list, &copy);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}   // namespace tolvex

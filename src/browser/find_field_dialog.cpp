#include "browser/find_field_dialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "browser/find_field_model.h"

namespace {

QString count(int n, const char *one, const char *many)
{
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    return spanish.toString(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

bool isEnter(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Keys of the text box that move through the matches instead.
bool movesInList(const QKeyEvent &key)
{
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

QString matchCountText(bool emptyText, int fields, int tables)
{
    if (emptyText)
        return QStringLiteral("Escriba parte del nombre o de la descripción de un campo");
    if (fields == 0)
        return QStringLiteral("Ningún campo contiene ese texto");
    return count(fields, "campo", "campos") + QStringLiteral(" en ") + count(tables, "tabla", "tablas");
}

FindFieldDialog::FindFieldDialog(const tolvex::TextGrid &cache, FieldIndex &index, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_index(index), m_model(new FindFieldModel(cache, this)), m_text(new QLineEdit(this)),
      m_list(new QTableView(this)), m_count(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Buscar campo"));
    setModal(false);
    setAccessibleName(QStringLiteral("Buscar campo"));

    auto *prompt = new QLabel(QStringLiteral("&Campo o descripción:"), this);
    prompt->setBuddy(m_text);
    m_text->setAccessibleName(QStringLiteral("Texto a buscar"));
    m_text->setClearButtonEnabled(true);

    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Campos encontrados"));
    // A table view costs nothing per row, however many matches there are.
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setTabKeyNavigation(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTextElideMode(Qt::ElideRight);
    const int widths[FindFieldModel::ColumnCount] = {140, 240, 110, 120};
    for (int c = 0; c < FindFieldModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, widths[c]);

    // Its name is the count itself (a fixed name would hide it from screen
    // readers); the description says what the line is.
    m_count->setAccessibleDescription(QStringLiteral("Resultado de la búsqueda"));
    m_count->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_count->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_text);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    resize(660, 380);

    m_text->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, &FindFieldDialog::search);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &FindFieldDialog::choose);
    // Ctrl+F and F3 here go back to the text, as they do from the window.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Find), QKeySequence(Qt::Key_F3)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
            m_text->setFocus();
            m_text->selectAll();
        });
    search();
}

FindFieldDialog::~FindFieldDialog() = default;

void FindFieldDialog::bringUp()
{
    search();
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    m_text->selectAll();
}

void FindFieldDialog::search()
{
    const QString text = m_text->text();
    FieldIndex::Matches matches = m_index.find(text);
    const int fields = int(matches.rows.size());
    m_model->setRows(std::move(matches.rows));
    m_count->setText(matchCountText(text.trimmed().isEmpty(), fields, matches.tables));
    if (fields > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));
}

void FindFieldDialog::choose(const QModelIndex &index)
{
    const int row = index.isValid() ? m_model->cacheRow(index.row()) : 0;
    if (row > 0)
        Q_EMIT fieldChosen(row);
}

bool FindFieldDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (isEnter(key) && (watched == m_text || watched == m_list)) {
        choose(m_list->currentIndex());
        return true;
    }
    if (watched == m_text && movesInList(key)) {
        QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text());
        QCoreApplication::sendEvent(m_list, &copy);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

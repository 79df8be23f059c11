#pragma once

#include <QDialog>
#include <memory>

#include "browser/field_index.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace tolvex {

class FindFieldModel;

// "Buscar en el catálogo": a text box, the tree's databases and tables whose
// name holds its text and the structure cache's fields whose name or
// description holds it, and a line with their count. Choosing a match
// (Enter or a double click) raises nodeChosen or fieldChosen and leaves the
// dialog open; Ctrl+C copies the selected matches; Escape closes it.
class FindFieldDialog : public QDialog
{
    Q_OBJECT
public:
    // `index` searches `cache`; the owner keeps both for the dialog's life.
    FindFieldDialog(const tolvex::TextGrid &cache, FieldIndex &index, QWidget *owner);
    ~FindFieldDialog() override;

    // Shows the dialog, or brings it forward, with its text selected for a
    // new one; the matches are brought up to date with the cache. A dialog
    // that was hidden opens where it covers least of `avoid` (screen
    // coordinates) that the screen allows.
    void bringUp(const QRect &avoid = {});
    // Searches the cache for the text in the box.
    void search();

    QLineEdit *textBox() const { return m_text; }
    QTableView *matchList() const { return m_list; }
    QLabel *countLine() const { return m_count; }

Q_SIGNALS:
    // A database or table match was chosen: its node's key.
    void nodeChosen(const QString &key);
    // A field match was chosen: its structure cache row.
    void fieldChosen(int cacheRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QModelIndex &index);
    // Puts the selected matches on the clipboard, titles first.
    void copySelection() const;

    FieldIndex &m_index;
    FindFieldModel *m_model;
    QLineEdit *m_text;
    QTableView *m_list;
    QLabel *m_count;
};

// The count line's text: `databases` and `tables` found by their name,
// `fields` found in `fieldTables` tables.
QString matchCountText(bool emptyText, int databases, int tables, int fields, int fieldTables);

// Where a window of `size` goes on `screen` (its available area) so that it
// covers least of `avoid`, beside `beside` (the window it belongs to) when
// it can; among places that cover as little, the one nearest `beside`'s
// right side.
QPoint leastCoveringPlace(const QSize &size, const QRect &screen, const QRect &beside, const QRect &avoid);

}   // namespace tolvex

#pragma once

#include <QDialog>
#include <memory>

#include "browser/field_index.h"

class FindFieldModel;
class QLabel;
class QLineEdit;
class QTableView;
namespace tolvex {
class TextGrid;
}

// "Buscar campo": a text box, the structure cache's fields whose name or
// description holds its text, and a line with their count. Choosing a match
// (Enter or a double click) raises fieldChosen and leaves the dialog open;
// Escape closes it.
class FindFieldDialog : public QDialog
{
    Q_OBJECT
public:
    // `index` searches `cache`; the owner keeps both for the dialog's life.
    FindFieldDialog(const tolvex::TextGrid &cache, FieldIndex &index, QWidget *owner);
    ~FindFieldDialog() override;

    // Shows the dialog, or brings it forward, with its text selected for a
    // new one; the matches are brought up to date with the cache.
    void bringUp();
    // Searches the cache for the text in the box.
    void search();

    QLineEdit *textBox() const { return m_text; }
    QTableView *matchList() const { return m_list; }
    QLabel *countLine() const { return m_count; }

Q_SIGNALS:
    // A match was chosen: its structure cache row.
    void fieldChosen(int cacheRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QModelIndex &index);

    FieldIndex &m_index;
    FindFieldModel *m_model;
    QLineEdit *m_text;
    QTableView *m_list;
    QLabel *m_count;
};

// The count line's text for `fields` matches in `tables` tables.
QString matchCountText(bool emptyText, int fields, int tables);

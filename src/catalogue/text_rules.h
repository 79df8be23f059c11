#pragma once

#include <QString>
#include <QStringView>

namespace tolvex {

// Text rules of the catalogue: only blanks (U+0020) count as outer blanks,
// and comparisons that ignore letter case ignore nothing else.
inline QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Equal up to letter case and outer blanks.
inline bool sameName(QStringView a, QStringView b)
{
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

}   // namespace tolvex

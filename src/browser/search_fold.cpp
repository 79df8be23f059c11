#include "browser/search_fold.h"

#include <array>

namespace tolvex {

namespace {

// The Latin letters have a fold of one character each, looked up in a
// table; other texts go the long way through the canonical decomposition.
constexpr char16_t TableEnd = 0x250;
constexpr char16_t Tilde = 0x0303;   // combining tilde
constexpr char16_t SmallEnye = u'ñ';

using FoldTable = std::array<char16_t, TableEnd>;

const FoldTable &foldTable()
{
    static const FoldTable table = [] {
        FoldTable t{};
        for (char16_t c = 0; c < TableEnd; ++c) {
            if (c == u'ñ' || c == u'Ñ') {
                t[c] = SmallEnye;
                continue;
            }
            QChar base(c);
            // Every Latin letter with marks decomposes into a Latin letter
            // followed by the marks.
            while (base.decompositionTag() == QChar::Canonical)
                base = base.decomposition().at(0);
            t[c] = base.toLower().unicode();
        }
        return t;
    }();
    return table;
}

void appendSlowFold(QStringView text, std::vector<char16_t> &out, std::size_t start)
{
    const FoldTable &table = foldTable();
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    for (const QChar ch : decomposed) {
        if (ch.category() == QChar::Mark_NonSpacing) {
            // The tilde over an n makes the ñ, which stays; other marks go.
            if (ch.unicode() == Tilde && out.size() > start && out.back() == u'n')
                out.back() = SmallEnye;
            continue;
        }
        out.push_back(ch.unicode() < TableEnd ? table[ch.unicode()] : ch.toLower().unicode());
    }
}

}   // namespace

void appendSearchFold(QStringView text, std::vector<char16_t> &out)
{
    const FoldTable &table = foldTable();
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()));
    char16_t *folded = out.data() + start;
    for (const QChar ch : text) {
        if (ch.unicode() >= TableEnd) {
            out.resize(start);
            appendSlowFold(text, out, start);
            return;
        }
        *folded++ = table[ch.unicode()];
    }
}

void appendSearchFold(QLatin1StringView text, std::vector<char16_t> &out)
{
    // Latin-1 lies wholly within the table.
    static_assert(TableEnd > 0xFF);
    const FoldTable &table = foldTable();
    for (const char c : text)
        out.push_back(table[static_cast<unsigned char>(c)]);
}

QString searchFold(QStringView text)
{
    std::vector<char16_t> folded;
    folded.reserve(std::size_t(text.size()));
    appendSearchFold(text, folded);
    return QString(reinterpret_cast<const QChar *>(folded.data()), qsizetype(folded.size()));
}

}   // namespace tolvex

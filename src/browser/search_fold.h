#pragma once

#include <QString>
#include <QLatin1StringView>
#include <QStringView>
#include <vector>

namespace tolvex {

// Texts as a search compares them: lower case, accents dropped (á = a,
// Ó = o), but ñ and Ñ stay ñ, a letter of its own.
QString searchFold(QStringView text);
// The same, appended to `out`.
void appendSearchFold(QStringView text, std::vector<char16_t> &out);
void appendSearchFold(QLatin1StringView text, std::vector<char16_t> &out);

}   // namespace tolvex

#include "catalogue/provider/jet_collation.h"

#include "support/reference_order.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <random>

using namespace tolvex::provider;

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

struct Case
{
    const char *a;
    const char *b;
    int expected;   // sign of compare(a, b)
};

const Case cases[] = {
    // Letter case does not count.
    {"VENTAS", "Ventas", 0},
    {"ventas", "VENTAS", 0},
    {"año", "AÑO", 0},
    {"ÁREAS", "Áreas", 0},
    // Trailing blanks do not count; leading ones do.
    {"Stock", "Stock  ", 0},
    {"Stock ", "stock", 0},
    {"", "   ", 0},
    {" Stock", "Stock", -1},
    {" Z", "A", -1},
    {"", "A", -1},
    // Accents count, an accented letter right after its base letter.
    {"AREAS", "ÁREAS", -1},
    {"ÁREAS", "AREAS_OLD", -1},
    {"ÁREAS", "AREB", -1},
    {"cafe", "café", -1},
    {"café", "cafes", -1},
    {"ÑANDU", "Ñandú", -1},
    // ñ is a letter of its own, between n and o.
    {"Anos", "Años", -1},
    {"Anz", "Añ", -1},
    {"Años", "Aoa", -1},
    {"ñ", "N", 1},
    // Other characters.
    {"A\\B", "AB", -1},
    {"DIR\\SUB", "DUPLICADOS", -1},
    {"TABLA_10", "TABLA_9", -1},
    {"DB_001", "DB_002", -1},
    {"PED_EST", "PEDIDOS", -1},
};

TEST(JetCollation, CatalogueCases)
{
    const ReferenceOrder reference;
    for (const Case &c : cases) {
        EXPECT_EQ(sign(compareJetText(c.a, c.b)), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(sign(compareJetText(c.b, c.a)), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
        EXPECT_EQ(sign(reference.compare(std::string_view(c.a), std::string_view(c.b))), c.expected)
            << "the reference disagrees with the case itself: " << c.a << " / " << c.b;
    }
}

// Short ASCII strings are compared from a rank table taken from ICU; it must
// agree with ICU everywhere, including control characters (ignorable),
// punctuation and mixed strings that have to fall back to ICU.
TEST(JetCollation, AgreesWithIcuOnEveryOneAndTwoCharacterAsciiString)
{
    std::vector<std::string> all;
    for (int a = 1; a < 128; ++a) {
        all.emplace_back(1, char(a));
        for (int b = 1; b < 128; ++b)
            all.push_back(std::string{char(a), char(b)});
    }
    const ReferenceOrder reference;
    std::stable_sort(all.begin(), all.end(), [&](const std::string &x, const std::string &y) {
        return reference.compare(std::string_view(x), std::string_view(y)) < 0;
    });
    int disagreements = 0;
    for (std::size_t i = 1; i < all.size() && disagreements < 20; ++i) {
        const int expected = sign(reference.compare(std::string_view(all[i - 1]), std::string_view(all[i])));
        const int got = sign(compareJetText(all[i - 1], all[i]));
        if (got != expected) {
            ++disagreements;
            ADD_FAILURE() << "neighbours " << int(all[i - 1][0]) << ","
                          << (all[i - 1].size() > 1 ? int(all[i - 1][1]) : -1) << " and " << int(all[i][0]) << ","
                          << (all[i].size() > 1 ? int(all[i][1]) : -1) << ": expected " << expected << ", got " << got;
        }
    }
}

TEST(JetCollation, AgreesWithIcuOnRandomStrings)
{
    // Mostly ASCII letters, digits and catalogue punctuation, with some
    // blanks, control characters, accented letters and a combining tilde.
    const std::vector<std::string> pieces = {
        "A",  "B",    "N",    "O", "S", "Z", "a", "b", "n", "o",  "s",
        "z",  "0",    "1",    "9", "_", " ", " ", "-", ".", "\\", "'",
        "\t", "\x01", "\x7f", "á", "Á", "é", "ñ", "Ñ", "ü", "ç",  "\xcc\x83" /* U+0303 */,
        "·",  "ß",    "æ"};
    std::mt19937 random(20240917);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 7);
    auto make = [&] {
        std::string s;
        for (int n = length(random); n > 0; --n)
            s += pieces[pick(random) % (random() % 4 == 0 ? pieces.size() : 20)];
        return s;
    };
    const ReferenceOrder reference;
    int disagreements = 0;
    for (int i = 0; i < 200000 && disagreements < 20; ++i) {
        const std::string a = make();
        // Half of the pairs share a prefix, so the comparison goes deep.
        const std::string b = (i % 2) ? make() : a.substr(0, a.size() / 2) + make();
        const int expected = sign(reference.compare(std::string_view(a), std::string_view(b)));
        if (sign(compareJetText(a, b)) != expected) {
            ++disagreements;
            ADD_FAILURE() << '"' << a << "\" vs \"" << b << "\": expected " << expected;
        }
    }
}

TEST(JetCollation, SqliteUsesItUnderTheNameJet)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    registerJetCollation(db);
    auto single = [&](const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::string out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = sqlite3_column_text(stmt, 0);
            out += text ? reinterpret_cast<const char *>(text) : "<null>";
            out += '|';
        }
        sqlite3_finalize(stmt);
        return out;
    };
    EXPECT_EQ(single("SELECT 'Ventas' = 'VENTAS  ' COLLATE JET"), "1|");
    EXPECT_EQ(single("SELECT x FROM (SELECT 'Años' AS x UNION ALL SELECT 'Anos' UNION ALL SELECT NULL "
                     "UNION ALL SELECT 'AOS') ORDER BY x COLLATE JET"),
              "<null>|Anos|Años|AOS|");
    sqlite3_close(db);
}

}   // namespace

// Text order of the catalogue: ICU's Spanish collation at secondary strength
// (case ignored, accents counted, ñ after n), trailing blanks ignored.
//
// Sorting and grouping call this millions of times on short, mostly ASCII
// names, so strings made only of "simple" ASCII characters are compared with
// a rank table taken from the same collator at start-up. A character is
// simple when ICU gives it exactly one collation element that is not
// ignorable, expands to nothing else, takes part in no contraction or prefix
// rule made only of ASCII characters (Spanish has "n" + U+0303, which cannot
// occur in an ASCII text), and differs at the primary level from every
// character ranked differently. For
// two strings of simple characters ICU compares the primary weights position
// by position (a shorter prefix first) and finds no secondary difference once
// those are equal, which is exactly what comparing the ranks does.

#include "catalogue/provider/jet_collation.h"

#include "common/failure.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tolvex::provider {

namespace {

class JetCollator
{
public:
    JetCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("es", &status);
        if (U_FAILURE(status) || !m_collator) {
            status = U_ZERO_ERROR;
            m_collator = ucol_open("", &status);
        }
        if (U_FAILURE(status) || !m_collator)
            throw Failure(errors::ProviderFailure, "No se puede preparar el orden alfabético del español (ICU).");
        ucol_setStrength(m_collator, UCOL_SECONDARY);
        buildRanks();
    }

    ~JetCollator()
    {
        if (m_collator)
            ucol_close(m_collator);
    }

    JetCollator(const JetCollator &) = delete;
    JetCollator &operator=(const JetCollator &) = delete;

    int compare(std::string_view a, std::string_view b) const
    {
        while (!a.empty() && a.back() == ' ')
            a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ')
            b.remove_suffix(1);

        if (a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0))
            return 0;   // the usual case when grouping sorted rows
        int fast = 0;
        if (compareSimple(a, b, fast))
            return fast;

        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = ucol_strcollUTF8(m_collator, a.empty() ? "" : a.data(), std::int32_t(a.size()),
                                                         b.empty() ? "" : b.data(), std::int32_t(b.size()), &status);
        if (U_FAILURE(status))
            return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
        return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
    }

private:
    // True when both texts are made only of simple characters; `result` then
    // holds the comparison.
    bool compareSimple(std::string_view a, std::string_view b, int &result) const
    {
        const std::size_t common = std::min(a.size(), b.size());
        std::size_t i = 0;
        int difference = 0;
        for (; i < common; ++i) {
            const unsigned ra = m_rank[static_cast<unsigned char>(a[i])];
            const unsigned rb = m_rank[static_cast<unsigned char>(b[i])];
            if (ra == 0 || rb == 0)
                return false;
            if (ra != rb) {
                difference = ra < rb ? -1 : 1;
                break;
            }
        }
        // The verdict holds only if every remaining character is simple too.
        for (std::size_t j = i; j < a.size(); ++j)
            if (m_rank[static_cast<unsigned char>(a[j])] == 0)
                return false;
        for (std::size_t j = i; j < b.size(); ++j)
            if (m_rank[static_cast<unsigned char>(b[j])] == 0)
                return false;
        if (difference == 0)
            difference = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
        result = difference;
        return true;
    }

    UCollationResult icu(const UChar *a, int la, const UChar *b, int lb) const
    {
        return ucol_strcoll(m_collator, a, la, b, lb);
    }

    void buildRanks()
    {
        std::array<bool, 128> simple{};
        for (int c = 1; c < 128; ++c) {
            const UChar ch = UChar(c);
            const UChar none = 0;
            simple[c] = icu(&ch, 1, &none, 0) != UCOL_EQUAL;   // not ignorable
        }

        // Characters that take part in contractions, expansions or prefix
        // rules are left to ICU.
        UErrorCode status = U_ZERO_ERROR;
        USet *contractions = uset_openEmpty();
        USet *expansions = uset_openEmpty();
        ucol_getContractionsAndExpansions(m_collator, contractions, expansions, true, &status);
        if (U_FAILURE(status)) {
            simple.fill(false);
        } else {
            for (USet *set : {contractions, expansions}) {
                const std::int32_t items = uset_getItemCount(set);
                for (std::int32_t k = 0; k < items; ++k) {
                    UChar32 start = 0, end = 0;
                    UChar text[64];
                    UErrorCode itemStatus = U_ZERO_ERROR;
                    const std::int32_t length = uset_getItem(set, k, &start, &end, text, 64, &itemStatus);
                    if (U_FAILURE(itemStatus)) {
                        simple.fill(false);
                        continue;
                    }
                    if (length == 0) {
                        for (UChar32 c = std::max<UChar32>(start, 0); c <= end && c < 128; ++c)
                            simple[c] = false;
                    } else if (std::all_of(text, text + std::min<std::int32_t>(length, 64),
                                           [](UChar ch) { return ch < 128; })) {
                        // Only a sequence made of ASCII characters can occur
                        // in an ASCII text ("n" + U+0303 cannot).
                        for (std::int32_t t = 0; t < length && t < 64; ++t)
                            simple[text[t]] = false;
                    }
                }
            }
        }
        uset_close(contractions);
        uset_close(expansions);

        // Characters in collation order; equal ones share a rank.
        std::vector<UChar> order;
        for (int c = 1; c < 128; ++c)
            if (simple[c])
                order.push_back(UChar(c));
        std::stable_sort(order.begin(), order.end(),
                         [this](UChar x, UChar y) { return icu(&x, 1, &y, 1) == UCOL_LESS; });

        // A difference between neighbours must be a primary one.
        UErrorCode primaryStatus = U_ZERO_ERROR;
        UCollator *primary = ucol_open("es", &primaryStatus);
        if (U_FAILURE(primaryStatus) || !primary) {
            if (primary)
                ucol_close(primary);
            return;   // no fast path at all
        }
        ucol_setStrength(primary, UCOL_PRIMARY);
        std::vector<bool> unsafe(order.size(), false);
        for (std::size_t k = 1; k < order.size(); ++k) {
            const UChar x = order[k - 1], y = order[k];
            if (icu(&x, 1, &y, 1) != UCOL_EQUAL && ucol_strcoll(primary, &x, 1, &y, 1) == UCOL_EQUAL)
                unsafe[k - 1] = unsafe[k] = true;
        }
        ucol_close(primary);

        std::uint16_t rank = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k == 0 || icu(&order[k - 1], 1, &order[k], 1) != UCOL_EQUAL)
                ++rank;
            if (!unsafe[k])
                m_rank[order[k]] = rank;
        }
    }

    UCollator *m_collator = nullptr;
    std::array<std::uint16_t, 256> m_rank{};   // 0: leave to ICU (bytes >= 0x80 always)
};

const JetCollator &collator()
{
    static const JetCollator instance;
    return instance;
}

int sqliteCompare(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    // Grouping compares each row with the group's first: a text a table
    // keeps once is then the very same bytes.
    if (a == b && lengthA == lengthB)
        return 0;
    return compareJetText(std::string_view(static_cast<const char *>(a), std::size_t(lengthA)),
                          std::string_view(static_cast<const char *>(b), std::size_t(lengthB)));
}

}   // namespace

int compareJetText(std::string_view a, std::string_view b)
{
    return collator().compare(a, b);
}

JetCollationWarmUp::JetCollationWarmUp()
{
    try {
        m_thread = std::thread([] {
            try {
                collator();
            } catch (...) {
                // requireJetCollation tries again and says why.
            }
        });
    } catch (const std::system_error &) {
        // No thread to be had: the tables are made when first needed.
    }
}

JetCollationWarmUp::~JetCollationWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

void requireJetCollation()
{
    collator();
}

void registerJetCollation(sqlite3 *db)
{
    if (sqlite3_create_collation_v2(db, "JET", SQLITE_UTF8, nullptr, &sqliteCompare, nullptr) != SQLITE_OK)
        throw Failure(errors::ProviderFailure,
                      std::string("No se puede registrar el orden alfabético en SQLite: ") + sqlite3_errmsg(db));
}

}   // namespace tolvex::provider

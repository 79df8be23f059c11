#include "catalogue/catalogue_row.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "catalogue/provider/connection_string.h"
#include "common/failure.h"

namespace catalogue {

namespace {
constexpr std::array<const char *, ColumnCount> ColumnNames = {
    "TAB_BAS", "TAB_NOM", "TAB_CAM", "TAB_DES", "TAB_TIP", "TAB_LON",
    "TAB_NUL", "TAB_CER", "TAB_VAL", "TAB_IND", "TAB_FOR", "TAB_ORD"};
}

// The texts of one column seen lately, by their bytes: a direct-mapped table,
// so a lookup is a hash of a short text and one comparison. A column whose
// texts seldom repeat (descriptions) soon stops being looked up at all.
class TextCache
{
public:
    QString text(std::string_view bytes)
    {
        if (m_off || bytes.size() > MaxBytes)
            return convert(bytes);
        Slot &slot = m_slots[hash(bytes) & (SlotCount - 1)];
        ++m_lookups;
        if (slot.key.size() == bytes.size() && !slot.text.isNull() && slot.key == bytes) {
            ++m_hits;
            return slot.text;
        }
        QString text = convert(bytes);
        slot.key.assign(bytes);
        slot.text = text;
        if (m_lookups >= TrialLookups && m_hits < m_lookups / 4) {
            m_off = true;
            m_slots.reset();
        }
        return text;
    }

    QString number(std::int64_t n)
    {
        if (n < 0 || n >= std::int64_t(m_numbers.size()))
            return QString::number(n);
        QString &text = m_numbers[std::size_t(n)];
        if (text.isNull())
            text = QString::number(n);
        return text;
    }

private:
    static constexpr std::size_t MaxBytes = 64;
    static constexpr std::size_t SlotCount = 1024;
    static constexpr unsigned TrialLookups = 4096;

    struct Slot
    {
        std::string key;
        QString text;
    };

    static QString convert(std::string_view bytes)
    {
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }

    // The first and last eight bytes and the length, well mixed: enough to
    // tell apart the texts of a column (which often differ only at the end),
    // at a fixed cost whatever the length.
    static std::size_t hash(std::string_view bytes)
    {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        const std::size_t n = std::min<std::size_t>(bytes.size(), 8);
        if (n != 0) {
            std::memcpy(&head, bytes.data(), n);
            std::memcpy(&tail, bytes.data() + bytes.size() - n, n);
        }
        return std::size_t(mix(head ^ mix(tail ^ bytes.size())));
    }

    static std::uint64_t mix(std::uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDu;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53u;
        return x ^ (x >> 33);
    }

    std::unique_ptr<Slot[]> m_slots = std::make_unique<Slot[]>(SlotCount);
    std::array<QString, 256> m_numbers;
    unsigned m_lookups = 0;
    unsigned m_hits = 0;
    bool m_off = false;
};

QString connectionString(const QString &path)
{
    return QString::fromStdString(
        tolvex::jet::buildConnectionString(ProviderName, path.toStdString()));
}

CatalogueRow::CatalogueRow(const tolvex::jet::Recordset &rs)
    : m_rs(rs), m_texts(std::make_unique<TextCache[]>(ColumnCount))
{
    for (int c = 0; c < ColumnCount; ++c)
        m_index[c] = rs.fieldIndex(ColumnNames[c]);
}

CatalogueRow::~CatalogueRow() = default;

tolvex::jet::Value CatalogueRow::value(Column c) const
{
    if (m_index[c] < 0)
        return m_rs.field(ColumnNames[c]);   // fails, naming the column
    return m_rs.field(m_index[c]);
}

QString CatalogueRow::text(Column c) const
{
    using Kind = tolvex::jet::Value::Kind;
    const tolvex::jet::Value v = value(c);
    switch (v.kind()) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return m_texts[c].text(v.textValue());
    case Kind::Integer:
        return m_texts[c].number(v.integerValue());
    case Kind::Real:
        break;
    }
    return QString::fromStdString(v.toText());
}

} // namespace catalogue

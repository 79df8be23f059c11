#include "catalogue/catalogue_row.h"

#include <string>

#include "common/failure.h"
#include "common/hash.h"
#include "common/repeat_trial.h"

namespace tolvex {

// The texts of one column seen lately, by their bytes: a direct-mapped table,
// so a lookup is a hash of a short text and one comparison. A column whose
// texts seldom repeat (descriptions) soon stops being looked up at all.
class TextCache
{
public:
    QString text(std::string_view bytes)
    {
        if (m_trial.off() || bytes.size() > MaxBytes)
            return convert(bytes);
        if (!m_slots)   // made on first use: most columns are never read as QStrings
            m_slots = std::make_unique<Slot[]>(SlotCount);
        Slot &slot = m_slots[tolvex::hashTextEnds(bytes) & (SlotCount - 1)];
        m_trial.lookedUp();
        if (slot.key.size() == bytes.size() && !slot.text.isNull() && slot.key == bytes) {
            m_trial.found();
            return slot.text;
        }
        QString text = convert(bytes);
        slot.key.assign(bytes);
        slot.text = text;
        if (m_trial.givenUp())
            m_slots.reset();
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

    struct Slot
    {
        std::string key;
        QString text;
    };

    static QString convert(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

    std::unique_ptr<Slot[]> m_slots;
    std::array<QString, 256> m_numbers;
    RepeatTrial m_trial;
};

CatalogueRow::CatalogueRow(const RecordsetVar &rs) : m_rs(rs), m_texts(std::make_unique<TextCache[]>(ColumnCount)) {}

CatalogueRow::~CatalogueRow() = default;

void CatalogueRow::bind(const tolvex::provider::Recordset &rs) const
{
    std::array<int, ColumnCount> index;
    for (int c = 0; c < ColumnCount; ++c)
        index[c] = rs.fieldIndex(ColumnNames[c]);   // fails while rs is closed
    m_index = index;
    m_textOwner = rs.textOwner();
    m_bound = m_rs.made();
}

tolvex::provider::Value CatalogueRow::value(Column c) const
{
    const tolvex::provider::Recordset &rs = *m_rs;
    if (m_bound != m_rs.made())
        bind(rs);
    if (m_index[c] < 0)
        return rs.field(ColumnNames[c]);   // fails, naming the column
    return rs.field(m_index[c]);
}

std::optional<std::string_view> CatalogueRow::textBytes(Column c) const
{
    const tolvex::provider::Value v = value(c);
    if (v.kind() != tolvex::provider::Value::Kind::Text)
        return std::nullopt;
    return v.textValue();
}

QString CatalogueRow::text(Column c) const
{
    using Kind = tolvex::provider::Value::Kind;
    const tolvex::provider::Value v = value(c);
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

}   // namespace tolvex

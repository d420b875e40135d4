#pragma once

#include "services/FieldID.h"
#include "services/ReferenceTypeID.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Whether a record keeps text for the field. Its type, number and dates are kept apart.
constexpr bool IsStoredField(Field field)
{
    return field >= Field::Title && field <= Field::Rating && field != Field::AddedToLibrary &&
           field != Field::LastUpdated;
}

// One record in the packed form in which libraries keep it, read in place: no text is copied or converted.
// It is valid for as long as the bytes are. RecordDraft makes and changes records.
class RecordView {
public:
    struct Value {
        Field field;
        std::string_view text;
        std::string_view styles; // Empty for plain text.
    };

    RecordView() = default;
    RecordView(int number, std::string_view bytes) { assign(number, bytes); }
    // Throws DatabaseDamaged when the bytes don't have the shape of a record.
    void assign(int number, std::string_view bytes);

    // Whether the bytes are a record whose checksum holds.
    static bool IsIntact(std::string_view bytes);
    static std::string Pack(RefType type, std::int64_t added, std::int64_t updated,
                            std::span<const Value> values);

    int number() const { return m_number; }
    // For a record read before it had its number.
    void setNumber(int number) { m_number = number; }
    std::string_view bytes() const { return m_bytes; }
    RefType type() const { return m_type; }
    // Seconds since 1970.
    std::int64_t added() const { return m_added; }
    std::int64_t updated() const { return m_updated; }

    // The fields that have text, by ascending id.
    std::span<const Value> values() const { return m_values; }
    std::string_view text(Field field) const;
    // The same, but the type and the number are answered too, in decimal.
    std::string plainText(Field field) const;

private:
    int m_number = 0;
    std::string_view m_bytes;
    RefType m_type = RefType::None;
    std::int64_t m_added = 0;
    std::int64_t m_updated = 0;
    std::vector<Value> m_values;
};

} // namespace Engine

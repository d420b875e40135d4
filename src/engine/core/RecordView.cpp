#include "engine/core/RecordView.h"

#include "engine/core/Bytes.h"
#include "foundation/files/CRC32.h"

// The packed form: mark, CRC-32 of all that follows, type, date added, date updated, and then for each field
// its id, text and styles. Mark and checksum let recovery recognise a record wherever it finds one.
namespace Engine {

namespace {

constexpr std::string_view kMark = "QR";
constexpr std::size_t kCheckedFrom = kMark.size() + sizeof(std::uint32_t);

std::uint32_t checksumOf(std::string_view packed)
{
    packed.remove_prefix(kCheckedFrom);
    return CRC32(0, packed);
}

} // namespace

void RecordView::assign(int number, std::string_view bytes)
{
    m_number = number;
    m_bytes = bytes;
    m_values.clear();
    ByteReader reader(bytes, Status::DatabaseDamaged);
    Require(reader.take(kCheckedFrom).starts_with(kMark), Status::DatabaseDamaged);
    m_type = RefType{reader.number<std::int32_t>()};
    m_added = reader.number<std::int64_t>();
    m_updated = reader.number<std::int64_t>();
    for (Field last = Field::None; !reader.atEnd();) {
        const Field field{reader.number<std::uint8_t>()};
        Require(IsStoredField(field) && field > last, Status::DatabaseDamaged);
        // Filled in place: a value made aside and copied in was read back before its parts were stored, which
        // took a search of every field a twentieth of its processor time.
        Value& value = m_values.emplace_back();
        value.field = field;
        value.text = reader.text();
        value.styles = reader.text();
        last = field;
    }
}

bool RecordView::IsIntact(std::string_view bytes)
{
    return bytes.size() > kCheckedFrom && bytes.starts_with(kMark) &&
           ByteReader(bytes.substr(kMark.size()), Status::Failed).number<std::uint32_t>() ==
               checksumOf(bytes);
}

std::string RecordView::Pack(RefType type, std::int64_t added, std::int64_t updated,
                             std::span<const Value> values)
{
    constexpr std::size_t kRoomForEachPart = 32;
    std::size_t size = kRoomForEachPart;
    for (const Value& value : values)
        size += kRoomForEachPart + value.text.size() + value.styles.size();

    std::string bytes(kMark);
    bytes.reserve(size);
    bytes.resize(kCheckedFrom);
    AppendNumber(bytes, static_cast<std::int32_t>(type));
    AppendNumber(bytes, added);
    AppendNumber(bytes, updated);
    for (const Value& value : values) {
        AppendNumber(bytes, static_cast<std::uint8_t>(value.field));
        AppendText(bytes, value.text);
        AppendText(bytes, value.styles);
    }
    const std::uint32_t checksum = checksumOf(bytes);
    std::memcpy(bytes.data() + kMark.size(), &checksum, sizeof checksum);
    return bytes;
}

std::string_view RecordView::text(Field field) const
{
    const auto found = std::ranges::find(m_values, field, &Value::field);
    return found == m_values.end() ? std::string_view() : found->text;
}

std::string RecordView::plainText(Field field) const
{
    if (field == Field::ReferenceType)
        return std::to_string(static_cast<int>(m_type));
    return field == Field::RecordNumber ? std::to_string(m_number) : std::string(text(field));
}

} // namespace Engine

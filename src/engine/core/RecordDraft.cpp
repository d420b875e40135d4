/*
 * Holds a record's fields as UTF-8 text with packed style bytes, in a map ordered by field. Both
 * constructors and the setters store through `set`, which keeps the rule the rest relies on: a
 * field with no text has no entry. Comparing and packing work on these bytes directly, and styled
 * strings are built only when asked for. The methods ending in Over give the outcome of a partial
 * change from the packed record and this draft, without a second draft.
 */
#include "engine/core/RecordDraft.h"

#include "engine/core/Bytes.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <algorithm>

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace Engine {

namespace {

// Text in one run of the default style packs to no bytes, the same as text set without styles, so
// the two compare equal. Otherwise each run is its length, face, size, character set and font
// name, in the order that unpackStyles reads.
std::string packStyles(const CStyleRunArray& runs)
{
    std::string bytes;
    if (runs.size() == 1 && runs.front().style == TextStyle{})
        return bytes;
    for (const auto& [length, style] : runs) {
        AppendNumber<std::int32_t>(bytes, length);
        AppendNumber(bytes, style.face);
        AppendNumber(bytes, style.size);
        AppendNumber(bytes, style.characterSet);
        AppendText(bytes, ToUTF8(style.font.text()));
    }
    return bytes;
}

CStyleRunArray unpackStyles(std::string_view bytes)
{
    CStyleRunArray runs;
    for (ByteReader reader(bytes, Status::DatabaseDamaged); !reader.atEnd();) {
        // The reads must happen in the packed order. Braces guarantee left to right evaluation,
        // which the arguments of an ordinary call would not.
        runs.push_back({reader.number<std::int32_t>(),
                        {reader.number<std::uint16_t>(), reader.number<std::uint16_t>(),
                         reader.number<std::uint8_t>(), FontName(UTF8ToWide(reader.text()))}});
    }
    return runs;
}

CStyledString styledTextOf(std::string_view text, std::string_view styles)
{
    return styles.empty() ? UTF8ToWide(text)
                          : CStyledString::FromRuns(UTF8ToWide(text), unpackStyles(styles));
}

} // namespace

RecordDraft::RecordDraft(const RecordView& record)
    : type(record.type()), added(record.added()), updated(record.updated())
{
    for (const RecordView::Value& value : record.values())
        set(value.field, {std::string(value.text), std::string(value.styles)});
}

RecordDraft::RecordDraft(const QMRecord& record)
    : type(record.GetReferenceType()),
      added(record.GetTimestamps().added),
      updated(record.GetTimestamps().updated)
{
    for (const auto& [field, text] : record.fields())
        setStyledText(field, text);
}

std::vector<Field> RecordDraft::fields() const
{
    std::vector<Field> fields;
    for (const auto& [field, value] : m_values)
        fields.push_back(field);
    return fields;
}

// The view points into the draft, and lasts only until that field is changed or the draft goes.
std::string_view RecordDraft::text(Field field) const
{
    const auto found = m_values.find(field);
    return found == m_values.end() ? std::string_view() : found->second.text;
}

CStyledString RecordDraft::styledText(Field field) const
{
    const auto found = m_values.find(field);
    if (found == m_values.end())
        return {};
    const auto& [text, styles] = found->second;
    return styledTextOf(text, styles);
}

CStyledString RecordDraft::StyledText(const RecordView& record, Field field)
{
    const auto found = std::ranges::find(record.values(), field, &RecordView::Value::field);
    return found == record.values().end() ? CStyledString() : StyledText(*found);
}

CStyledString RecordDraft::StyledText(const RecordView::Value& value)
{
    // As a draft has it, which keeps no empty text.
    return value.text.empty() ? CStyledString() : styledTextOf(value.text, value.styles);
}

// Replaces any styles the field had, as the new value has none. Bytes that aren't valid UTF-8 go
// through wide text and back, so that what is stored is UTF-8.
void RecordDraft::setText(Field field, std::string_view plainText)
{
    if (field == Field::ReferenceType) {
        const auto number = Common::ParseInteger(plainText);
        // Thrown before anything is changed, so a text that is no number leaves the draft as it
        // was.
        Require(number.has_value(), Status::ConversionError);
        type = static_cast<RefType>(*number);
    }
    set(field, {Common::IsValidUTF8(plainText) ? std::string(plainText) : ToUTF8(UTF8ToWide(plainText))});
}

void RecordDraft::setStyledText(Field field, const CStyledString& text)
{
    set(field, {ToUTF8(text.text()), packStyles(text.runs())});
}

void RecordDraft::copyField(Field field, const RecordDraft& other)
{
    // A field that `other` lacks becomes an empty value, which `set` takes as a removal.
    const auto found = other.m_values.find(field);
    set(field, found == other.m_values.end() ? Value{} : found->second);
}

void RecordDraft::set(Field field, Value value)
{
    // Empty text removes the field along with its styles, and does so before the check for stored
    // fields.
    if (value.text.empty())
        m_values.erase(field);
    else if (IsStoredField(field))
        m_values.insert_or_assign(field, std::move(value));
}

std::vector<Field> RecordDraft::differencesFrom(const RecordView& record) const
{
    std::vector<Field> fields;
    if (type != record.type())
        fields.push_back(Field::ReferenceType);
    // Finds fields that were changed or removed. One that the record holds with empty text counts
    // too, since the draft has no entry to match it.
    for (const RecordView::Value& theirs : record.values()) {
        const auto ours = m_values.find(theirs.field);
        if (ours == m_values.end() || ours->second.text != theirs.text ||
            ours->second.styles != theirs.styles)
            fields.push_back(theirs.field);
    }
    // Finds fields that were added, which the loop over the record's own values can't see.
    for (const auto& [field, value] : m_values) {
        if (record.text(field).empty())
            fields.push_back(field);
    }
    return fields;
}

// Suppose `before` has field 1 as "a", 2 as empty and 3 as "c", this draft has 3 as "d", and
// `fields` is just 3. The first loop answers 2, whose empty entry a draft would drop, and the
// second answers 3. Field 1 isn't compared, although this draft lacks it, and neither is the type.
std::vector<Field> RecordDraft::differencesOver(const RecordView& before, std::span<const Field> fields) const
{
    std::vector<Field> differences;
    // A draft keeps no empty text.
    for (const RecordView::Value& theirs : before.values()) {
        if (theirs.text.empty() && std::ranges::find(fields, theirs.field) == fields.end())
            differences.push_back(theirs.field);
    }
    for (const Field field : fields) {
        const auto ours = m_values.find(field);
        const auto theirs = std::ranges::find(before.values(), field, &RecordView::Value::field);
        if (theirs == before.values().end() ? ours != m_values.end()
                                            : ours == m_values.end() || ours->second.text != theirs->text ||
                                                  ours->second.styles != theirs->styles)
            differences.push_back(field);
    }
    return differences;
}

// With the same example the result holds 1 as "a" and 3 as "d". A listed field that this draft
// lacks is left out, which removes it. The type comes from `before`, not from this draft. `fields`
// must not name a field twice, or it would be packed twice and RecordView would refuse the bytes.
std::string RecordDraft::packOver(const RecordView& before, std::span<const Field> fields, std::int64_t added,
                                  std::int64_t updated) const
{
    // These values are views into `before` and this draft; the texts are copied only by Pack.
    std::vector<RecordView::Value> values;
    values.reserve(before.values().size() + fields.size());
    for (const RecordView::Value& theirs : before.values()) {
        if (!theirs.text.empty() && std::ranges::find(fields, theirs.field) == fields.end())
            values.push_back(theirs);
    }
    for (const Field field : fields) {
        if (const auto ours = m_values.find(field); ours != m_values.end())
            values.push_back({field, ours->second.text, ours->second.styles});
    }
    // The draft's values were appended after the kept ones, and RecordView::assign rejects fields
    // that don't strictly ascend.
    std::ranges::sort(values, {}, &RecordView::Value::field);
    return RecordView::Pack(before.type(), added, updated, values);
}

QMRecord RecordDraft::toRecord() const
{
    QMRecord record;
    record.SetReferenceType(type);
    record.SetTimestamps({added, updated});
    for (const auto& [field, value] : m_values)
        record.SetField(field, styledText(field));
    return record;
}

std::string RecordDraft::pack() const
{
    std::vector<RecordView::Value> values;
    values.reserve(m_values.size());
    // The map already runs in ascending field order, as RecordView demands, so no sort is needed
    // here.
    for (const auto& [field, value] : m_values)
        values.push_back({field, value.text, value.styles});
    return RecordView::Pack(type, added, updated, values);
}

} // namespace Engine

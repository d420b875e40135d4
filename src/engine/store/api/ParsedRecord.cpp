/*
 * Holds one record as an editable copy: a draft with its stored fields and, beside it, an identity
 * map with the number and source. The getters draw on both, while the setters change only the
 * draft. Styled text comes in pieces, through BeginField, AppendFieldText and EndField in that
 * order. The library sees nothing of this until Save, which writes the draft in a transaction and
 * then takes draft and identity afresh from what was stored.
 */
#include "engine/store/api/ParsedRecord.h"

#include "engine/core/Guard.h"
#include "engine/query/FieldNames.h"
#include "engine/store/Transaction.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;
using OVServices::IFormatServiceCallback;

namespace Engine {

namespace {

// Record 12 has "12" in both number fields, next to the id of its library.
std::map<Field, CStyledString> identityOf(const Library& library, const RecordId& id)
{
    const std::wstring number = std::to_wstring(id.number);
    return {{Field::RecordNumber, number},
            {Field::SourceRecordNumber, number},
            {Field::SourceLibraryId, UTF8ToWide(library.id())}};
}

} // namespace

ParsedRecord::ParsedRecord(Library& library, RecordId id) : m_library(&library), m_id(id)
{
    // With an empty id there is nothing to load and the identity stays empty until the first Save.
    // No Guard stands here, so whatever load throws leaves the constructor.
    if (id) {
        m_record = library.records().load(id.number);
        m_identity = identityOf(library, id);
    }
}

ParsedRecord::ParsedRecord(Library& library, RecordId id, const RecordView& stored)
    : m_library(&library), m_id(id), m_record(stored), m_identity(identityOf(library, id))
{
}

ParsedRecord::ParsedRecord(const QMRecord& record) : m_record(record)
{
    // The fields that aren't stored ones would otherwise be lost to the getters; empty ones are
    // left out, so GetFieldIDs doesn't list them.
    for (const auto& [field, text] : record.fields()) {
        if (!IsStoredField(field) && !text.empty())
            m_identity[field] = text;
    }
}

RecordId ParsedRecord::GetRecordID() const
{
    return m_id;
}

RefType ParsedRecord::GetReferenceType() const
{
    return m_record.type;
}

void ParsedRecord::SetReferenceType(RefType type)
{
    m_record.type = type;
}

void ParsedRecord::GetTimestamps(std::int64_t& added, std::int64_t& updated) const
{
    added = m_record.added;
    updated = m_record.updated;
}

std::vector<Field> ParsedRecord::GetFieldIDs() const
{
    std::vector<Field> fields = m_record.fields();
    for (const auto& [field, text] : m_identity)
        fields.push_back(field);
    // The identity's fields were put on the end, out of order.
    std::ranges::sort(fields);
    return fields;
}

// The type comes first, as its number (a type of value 5 reads "5"), then the identity, and the
// draft only for what neither answers.
CStyledString ParsedRecord::styledField(Field field) const
{
    if (field == Field::ReferenceType)
        return std::to_wstring(static_cast<int>(m_record.type));
    const auto found = m_identity.find(field);
    return found == m_identity.end() ? m_record.styledText(field) : found->second;
}

std::string ParsedRecord::GetField(Field field) const
{
    return IsStoredField(field) ? std::string(m_record.text(field)) : ToUTF8(styledField(field).text());
}

Status ParsedRecord::SetField(Field field, std::string_view text)
{
    return Guard([&] { m_record.setText(field, text); });
}

Status ParsedRecord::FormatField(Field field, IFormatServiceCallback& callback) const
{
    return Guard([&] {
        styledField(field).forEachRun([&](std::wstring_view text, const TextStyle& style) {
            callback.OnFormatText(ToUTF8(text),
                                  {ToUTF8(style.font.text()), style.face, style.size, style.characterSet});
        });
    });
}

Status ParsedRecord::BeginField(Field field)
{
    // Beginning a field again throws away the runs collected for it so far.
    return Guard([&] { m_begunFields[field] = {}; });
}

Status ParsedRecord::AppendFieldText(Field field, std::string_view text,
                                     const IFormatServiceCallback::TextAttributes& attributes)
{
    return Guard([&] {
        // `at` throws for a field that wasn't begun, so text can't be appended without a
        // BeginField.
        m_begunFields.at(field).AddStyledText(
            UTF8ToWide(text), {attributes.face, static_cast<std::uint16_t>(attributes.size),
                               attributes.characterSet, FontName(UTF8ToWide(attributes.fontName))});
    });
}

Status ParsedRecord::EndField(Field field)
{
    return Guard([&] {
        // Only now does the draft change: until here GetField gives the old text. The runs are
        // erased last, so they are still there if the draft refuses them.
        m_record.setStyledText(field, m_begunFields.at(field));
        m_begunFields.erase(field);
    });
}

Status ParsedRecord::GetRecordXml(std::string& xml) const
{
    return Guard([&] {
        // A copy takes the identity and the type's name, so the draft itself stays without them.
        QMRecord record = m_record.toRecord();
        for (const auto& [field, text] : m_identity)
            record.SetField(field, text);
        record.SetReferenceTypeName(UTF8ToWide(TypeName(m_record.type)));
        xml = RecordXmlDocument(record);
    });
}

Status ParsedRecord::Save(bool updateTermLists, RecordId& id)
{
    return Guard([&] {
        // A record made from a QMRecord has no library to go to.
        Require(bool(m_library), Status::SourceDatabaseMissing);
        Transaction transaction(*m_library);
        RecordStore& records = m_library->records();
        const TermUpdate terms{updateTermLists};
        RecordId saved = m_id;
        if (saved) {
            // The record may have left the library since it was loaded. If it is still there, the
            // whole draft takes its place, not just the fields that were edited.
            Require(m_library->placeOf(saved) != Place::Nowhere, Status::NotFound);
            records.edit(transaction, saved.number, terms, [&](RecordDraft& record) { record = m_record; });
        } else {
            saved = m_library->idOf(records.insert(transaction, RecordDraft(m_record), terms));
        }
        // With its dates, and before the listeners hear.
        transaction.afterCommit([&, stored = records.load(saved.number)] {
            // Set only after the commit: if that fails, a new record still has its empty id, and
            // another Save inserts it instead of editing a record that isn't there.
            id = m_id = saved;
            m_record = stored;
            m_identity = identityOf(*m_library, saved);
        });
        transaction.commit();
    });
}

} // namespace Engine

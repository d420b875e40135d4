/*
 * Copies records between the engine's parsed form and QMRecord, field by field with text styles.
 * Loading has the engine send each field's runs to a collector; storing writes the runs back
 * between BeginField and EndField. LoadXML and StoreXML wrap this with fetching and saving by
 * record id, and need a bound engine.
 */
#include "gateway/RecordExchange.h"

#include "foundation/failure/StatusError.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IRecordParser.h"
#include "services/ITransformService.h"

using namespace OVServices;
using Common::ToUTF8;
using Common::UTF8ToWide;
using Quillmark::IParsedRecord;

namespace {

// Collects the pieces of a field.
class CLoadStyledString final : public CBaseObject<IFormatServiceCallback> {
public:
    // Leaves the collector empty, so that one object can serve field after field.
    CStyledString take() { return std::exchange(m_text, {}); }

    void OnBeginRecord() override {}
    void OnEndRecord() override {}
    void OnFormatText(std::string_view text, const TextAttributes& attributes) override
    {
        m_text.AddStyledText(UTF8ToWide(text), {.face = attributes.face,
                                                .size = static_cast<std::uint16_t>(attributes.size),
                                                .characterSet = attributes.characterSet,
                                                .font = FontName(UTF8ToWide(attributes.fontName))});
    }

private:
    CStyledString m_text;
};

// Relies on the order of the enum: a new field is stored only if it lies from Title to Rating. The
// two timestamps are left out, so storing never writes them.
bool isWritable(Field field)
{
    return field >= Field::Title && field <= Field::Rating && field != Field::AddedToLibrary &&
           field != Field::LastUpdated;
}

void storeField(IParsedRecord& parsed, Field field, const CStyledString& value)
{
    FailOnError(parsed.BeginField(field));
    value.forEachRun([&](std::wstring_view text, const TextStyle& style) {
        const std::string font = ToUTF8(style.font.text());
        FailOnError(
            parsed.AppendFieldText(field, ToUTF8(text), {font, style.face, style.size, style.characterSet}));
    });
    FailOnError(parsed.EndField(field));
}

} // namespace

void LoadParsedRecord(const IParsedRecord& parsed, QMRecord& record)
{
    // Filled apart and moved over at the end: a failure on the way leaves the caller's record as
    // it was, and no old field survives a success.
    QMRecord loaded;
    loaded.SetReferenceType(parsed.GetReferenceType());
    QMRecord::Timestamps timestamps;
    parsed.GetTimestamps(timestamps.added, timestamps.updated);
    loaded.SetTimestamps(timestamps);
    // A record without an id gets no number from here.
    if (const RecordId id = parsed.GetRecordID())
        loaded.SetField(Field::RecordNumber, std::to_wstring(id.number));

    const auto collector = CreateInstance<CLoadStyledString>();
    for (const Field field : parsed.GetFieldIDs()) {
        FailOnError(parsed.FormatField(field, *collector));
        // The text is taken even when it is then dropped, or it would run into the next field. The
        // reference type was already set from its id above.
        if (CStyledString text = collector->take(); !text.empty() && field != Field::ReferenceType)
            loaded.SetField(field, std::move(text));
    }
    record = std::move(loaded);
}

void StoreParsedRecord(IParsedRecord& parsed, const QMRecord& record)
{
    parsed.SetReferenceType(record.GetReferenceType());
    // Fields that the record lacks are written as empty; the loop below alone would leave their
    // old text in place.
    for (const Field field : parsed.GetFieldIDs()) {
        if (isWritable(field) && !record.fields().contains(field))
            storeField(parsed, field, {});
    }
    for (const auto& [field, value] : record.fields()) {
        if (isWritable(field))
            storeField(parsed, field, value);
    }
}

void LoadXML(const RecordId& id, QMRecord& record)
{
    if (!LoadXMLIfThere(id, record))
        FailOnError(Status::NotFound);
}

bool LoadXMLIfThere(const RecordId& id, QMRecord& record)
{
    CBasePtr<IParsedRecord> parsed;
    const Status status = GetRecordParser()->GetRecord(id, parsed);
    // Only a missing record gives false, with the caller's record untouched; other errors go to
    // FailOnError.
    if (status == Status::NotFound)
        return false;
    FailOnError(status);
    LoadParsedRecord(*parsed, record);
    return true;
}

void LoadXML(const IRecordList& list, int index, QMRecord& record)
{
    // In a list of 3 the valid indexes are 0 to 2; 3 is treated like a record that doesn't exist.
    if (index < 0 || index >= list.GetCount())
        FailOnError(Status::NotFound);
    LoadXML(list.GetRecordID(index), record);
}

RecordId StoreXML(IDatabase& database, const RecordId& id, const QMRecord& record, bool updateTerms)
{
    const auto parser = GetRecordParser();
    CBasePtr<IParsedRecord> parsed;
    // An empty id makes a new record, the only case that uses the database argument. Otherwise the
    // stored record is fetched first and changed.
    FailOnError(id ? parser->GetRecord(id, parsed) : parser->CreateRecord(database, parsed));
    StoreParsedRecord(*parsed, record);
    RecordId saved;
    FailOnError(parsed->Save(updateTerms, saved));
    // For a new record this is how the caller learns its id.
    return saved;
}

std::wstring FirstAuthor(std::wstring_view text)
{
    // Only the first paragraph is passed on, so names in later paragraphs don't count.
    const auto transform = GetTransformService();
    return transform ? UTF8ToWide(transform->GetLastName(ToUTF8(FirstParagraph(text)))) : std::wstring();
}

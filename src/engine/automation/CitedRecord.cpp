/*
 * Makes the add-in's form of a record, from a library or from the XML in a document, and derives
 * citations, previews and figures from it. The contents never change once made, so copies share
 * them; only a record from a library has an id. CitedRecordCache keeps library records from one
 * formatting to the next: inLibrary marks what is used, and dropUnused then removes the rest.
 * FindOriginal leads from an embedded record's keys back to an open library.
 */
#include "engine/automation/CitedRecord.h"

#include "citation/xml/CitationXml.h"
#include "engine/core/Registry.h"
#include "engine/query/FieldNames.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXml.h"
#include "foundation/record/RecordXmlElements.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "services/IRefTypeService.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

namespace Engine {
namespace {

// These mean nothing outside their library, and the last two change too often to rewrite a document for.
constexpr Field kNotEmbedded[] = {Field::FileAttachments, Field::OriginalFileNames, Field::Figure,
                                  Field::ReadStatus, Field::Rating};

// Works on its own copy of the record, so the caller's keeps the cleared fields; figure() still
// needs the link.
std::wstring embeddedXml(QMRecord record)
{
    for (const Field field : kNotEmbedded)
        record.SetField(field, {});
    std::string xml;
    AppendRecordXml(xml, record);
    return UTF8ToWide(xml);
}

int numberOf(std::string_view text)
{
    const std::int64_t number = Common::ParseInteger(text).value_or(0);
    // Gives 0 for text that is no number or out of range. The range is tested before the cast,
    // which by itself would turn 4294967297 into 1.
    return number > 0 && number <= RecordStore::kHighestNumber ? static_cast<int>(number) : 0;
}

// Copies of a library share its id, and may have given one number to different records since.
bool isOriginal(const WT::RecordKey& key, const Library& library, int number, Place place)
{
    // The place is tested before the record's bytes are read below, so they are read only for a
    // record that is there.
    if (key.app != RecordXml::kOwnApplication || key.dbId != library.id() ||
        library.records().placeOf(number) != place)
        return false;
    // A key without a timestamp is accepted on library id and number alone.
    return key.timestamp.empty() ||
           key.timestamp == std::to_string(RecordView(number, library.records().bytesOf(number)).added());
}

} // namespace

CitedRecord::CitedRecord()
{
    // One empty instance for all, so that m_contents is never null and the accessors need no test.
    static const auto kNothing = std::make_shared<const Contents>();
    m_contents = kNothing;
}

CitedRecord CitedRecord::InLibrary(const RecordId& id)
{
    const Library& library = Library::Holding(id);
    Contents contents{.record = library.records().load(id.number).toRecord()};
    QMRecord& record = contents.record;
    record.SetReferenceTypeName(UTF8ToWide(TypeName(record.GetReferenceType())));
    // Set before the XML is made, so that the document's copy carries number and library id;
    // number() reads this field.
    record.SetField(Field::RecordNumber, std::to_wstring(id.number));
    record.SetField(Field::SourceLibraryId, UTF8ToWide(library.id()));
    contents.xml = embeddedXml(record);
    CitedRecord cited;
    cited.m_id = id;
    cited.m_contents = std::make_shared<const Contents>(std::move(contents));
    return cited;
}

CitedRecord CitedRecord::Embedded(std::wstring xml)
{
    Contents contents;
    // The outcome is ignored on purpose: what could be read stays in the record, and the text is
    // kept unchanged beside it. The conversion has to come before the move.
    std::ignore = LoadXML(ToUTF8(xml), contents.record);
    contents.xml = std::move(xml);
    CitedRecord cited;
    cited.m_contents = std::make_shared<const Contents>(std::move(contents));
    return cited;
}

std::string CitedRecord::pack() const
{
    return RecordDraft(record()).pack();
}

int CitedRecord::number() const
{
    return numberOf(ToUTF8(record().GetField(Field::RecordNumber).text()));
}

bool CitedRecord::fits(const WT::Citation& citation) const
{
    // The number first, since it rules out nearly all at no cost.
    return (citation.recordNumber() == 0 || citation.recordNumber() == number()) &&
           CitationMatcher::Fits(citation, RecordView(number(), pack()));
}

void CitedRecord::identify(WT::Citation& citation) const
{
    citation.Author = CitedAuthor(record().GetField(Field::Author).text());
    citation.Year = FirstParagraph(Common::Trim(record().GetField(Field::Year).text()));
    // As the matcher has it: what the record lacks isn't left out.
    citation.ExcludeAuth = citation.ExcludeAuth && !citation.Author.empty();
    citation.ExcludeYear = citation.ExcludeYear && !citation.Year.empty();
    // An ID text would take the number's place when the citation is unformatted.
    citation.RecNum = number() ? std::to_wstring(number()) : L"";
    // Without a number the first paragraph of the title has to tell the record apart.
    citation.IDText = number() ? L"" : FirstParagraph(record().GetField(Field::Title).text());
    citation.RecordXML = xml();
}

WT::Citation CitedRecord::citation() const
{
    WT::Citation citation;
    identify(citation);
    return citation;
}

std::vector<CStyledString> CitedRecord::preview() const
{
    const auto types = Service<Quillmark::IRefTypeService>(OVServices::ServiceID::ReferenceTypes);
    const Quillmark::ReferenceType* type = types->GetReferenceType(record().GetReferenceType());
    // An unknown type, or one without fields, is shown with the generic one's fields, and under
    // its name as well, since the name is taken from type->id.
    if (!type || type->fields.empty())
        type = types->GetReferenceType(RefType::Generic);

    std::vector<CStyledString> parts{wLocalString("Reference Type"), UTF8ToWide(TypeName(type->id))};
    for (const auto& [field, label] : type->fields) {
        const CStyledString& value = record().GetField(field);
        // Fields that documents don't carry are left out here too, so a library record previews
        // like its embedded copy.
        if (!value.empty() && std::ranges::count(kNotEmbedded, field) == 0)
            parts.insert(parts.end(), {UTF8ToWide(label), value});
    }
    return parts;
}

WT::Figure CitedRecord::figure() const
{
    const auto links = FileLink::AllIn(Field::Figure, ToUTF8(record().GetField(Field::Figure).text()));
    WT::Figure figure;
    // The first link alone is used. An embedded record has no library folder to resolve it in, so
    // its image stays empty while the caption is still set.
    if (m_id && !links.empty())
        figure.Image = Library::Holding(m_id).dataFolder().fileOf(links.front()).wide();
    figure.Caption = record().GetField(Field::Caption);
    if (record().GetReferenceType() == RefType::ChartOrTable)
        figure.Type = WT::FigureTypes::Table;
    // Last, because it is the XML of the figure with all that was set above.
    figure.Description = UTF8ToWide(WT::StoreXML(figure));
    return figure;
}

const CitedRecord& CitedRecordCache::inLibrary(const RecordId& id)
{
    // Read before the record is loaded, so that a change in between leaves an outdated count and
    // the entry is made again next time.
    const std::int64_t changeCount = Library::Holding(id).changeCount();
    const auto known = m_entries.find(id);
    // The count covers the whole library, so one change there renews each of its entries when next
    // asked for. The type's name is compared separately, as it is part of the record's XML but not
    // kept in the library's record.
    if (known != m_entries.end() && known->second.changeCount == changeCount &&
        known->second.typeName == TypeName(known->second.record.record().GetReferenceType())) {
        known->second.used = true;
        return known->second.record;
    }
    CitedRecord record = CitedRecord::InLibrary(id);
    std::string typeName = TypeName(record.record().GetReferenceType());
    // Replaces an outdated entry, and the new one starts as used. The reference stays good while
    // other entries are added, until this one is replaced or dropped.
    return m_entries.insert_or_assign(id, Entry{changeCount, std::move(typeName), std::move(record)})
        .first->second.record;
}

void CitedRecordCache::dropUnused()
{
    std::erase_if(m_entries, [](const auto& entry) { return !entry.second.used; });
    // Starts the next round: an entry not asked for before the next call goes then.
    for (auto& [id, entry] : m_entries)
        entry.used = false;
}

void CitedRecordCache::adopt(CitedRecordCache&& other)
{
    for (auto& [id, entry] : other.m_entries)
        entry.used = false;
    // Moves over only ids that are missing here; where both have one, the entry here wins and the
    // other is cleared away below.
    m_entries.merge(other.m_entries);
    other.m_entries.clear();
}

RecordId FindOriginal(const WT::RecordKeys& keys, const Libraries& libraries, Place place)
{
    // The last key is the newest.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const int number = numberOf(key->id);
        // All libraries are tried with a newer key before an older key gets its turn.
        for (const auto& library : libraries) {
            if (isOriginal(*key, *library, number, place))
                return library->idOf(number, place);
        }
    }
    return {};
}

std::wstring IdentityOf(const WT::RecordKeys& keys, const std::wstring& xml)
{
    // Without keys only the text itself is left to compare, so just identical copies count as one
    // record.
    if (keys.empty())
        return xml;
    const WT::RecordKey& key = keys.back();
    // The line breaks keep neighbouring parts apart: id 1 with timestamp 23 must not equal id 12
    // with timestamp 3.
    return UTF8ToWide(key.app + '\n' + key.dbId + '\n' + key.id + '\n' + key.timestamp);
}

void AddToKeyMap(WT::LibraryKeyMap& map, const RecordId& id)
{
    WT::LibraryKeyItem& item = map[Library::Holding(id).id()];
    // The item is created by the first record cited from a library, and the name is looked up
    // again only while it is empty.
    if (item.name.empty())
        item.name = ToUTF8(LibraryName(id));
    item.recordIds.insert(id.number);
}

std::wstring LibraryName(const RecordId& id)
{
    const Library* library = Library::Find(id.database);
    // A library that is no longer open gives an empty name instead of a failure.
    return library ? library->path().stem() : L"";
}

} // namespace Engine

#include "engine/store/records/RecordImporter.h"

#include "engine/core/Guard.h"
#include "engine/core/UserInterface.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/text/Utf8.h"

namespace Engine {

namespace {

TermUpdate termsPreference()
{
    const auto application = UserInterface::instance().callback();
    return TermUpdate{!application || application->GetPrefUpdateTermsDuringImport()};
}

} // namespace

RecordImporter::RecordImporter(OVServices::IDatabase& into)
    : m_transaction(Library::Of(into)), m_terms(termsPreference())
{
    Require(!into.IsTrash(), Status::NotImplemented);
}

bool RecordImporter::isDuplicate(const RecordDraft& record)
{
    if (!m_duplicateKey)
        readDuplicateKeys();
    const std::string key = duplicateKeyOf(record);
    return !key.empty() && m_knownKeys.contains(key);
}

RecordId RecordImporter::add(RecordDraft record, const FileSource& fileSource)
{
    for (const Field field : kLinkFields) {
        if (fileSource && !record.text(field).empty())
            copyFiles(record, field, fileSource);
    }
    if (m_duplicateKey)
        m_knownKeys.insert(duplicateKeyOf(record));
    Library& library = m_transaction.library();
    return library.idOf(library.records().insert(m_transaction, std::move(record), m_terms));
}

CBasePtr<OVServices::IRecordList> RecordImporter::commit()
{
    auto added = CreateInstance<RecordList>(m_transaction.changes().created);
    m_transaction.commit();
    return added;
}

void RecordImporter::copyFiles(RecordDraft& record, Field field, const FileSource& fileSource)
{
    const DataFolder& folder = m_transaction.library().dataFolder();
    std::vector<FileLink> links = FileLink::AllIn(field, record.text(field));
    for (FileLink& link : links) {
        if (const CPath source = fileSource(link); !source.empty()) {
            link = folder.addCopy(field, source, source.get_item(CPath::item_name).utf8());
            m_transaction.afterRollback([&folder, link] { folder.remove(link); });
        }
    }
    record.setText(field, FileLink::FieldText(links));
}

void RecordImporter::readDuplicateKeys()
{
    const Library& library = m_transaction.library();
    const auto ids = IdsOf(library.keyOf(Place::Library), library.records().numbers(Place::Library));
    const DuplicateKey duplicateKey(DuplicatesPreference());
    std::vector<std::string> keys = DuplicateKeysOf(ids, duplicateKey, nullptr);
    m_knownKeys.insert(std::move_iterator(keys.begin()), std::move_iterator(keys.end()));
    m_duplicateKey = duplicateKey;
}

std::string RecordImporter::duplicateKeyOf(const RecordDraft& record)
{
    return m_duplicateKey->of(RecordView(0, record.pack()));
}

RecordImporter::FileSource FilesIn(const DataFolder& folder)
{
    return [folder](const FileLink& link) {
        const CPath file = link.storedName().empty() ? CPath() : folder.fileOf(link);
        return file.exists() ? file : CPath();
    };
}

RecordImporter::FileSource FilesOfSource(const QMRecord& record)
{
    const std::string sourceId = Common::ToUTF8(record.GetField(Field::SourceLibraryId).text());
    for (const auto& library : Library::All()) {
        if (library->id() == sourceId)
            return FilesIn(library->dataFolder());
    }
    return {};
}

} // namespace Engine

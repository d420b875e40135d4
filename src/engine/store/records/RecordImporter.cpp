#include "engine/store/records/RecordImporter.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/core/UserInterface.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/text/Utf8.h"

#include <QCryptographicHash>

#include <cstring>
#include <deque>

namespace Engine {

namespace {

// Some 400 MB of a RIS file's records. A smaller import's commit waits a second at most for the disk, and
// writing out the log from the 16,384th record on made storing 100,000 records 1.5 to 2 times as long.
constexpr int kStoredBeforeWriteOut = 1 << 18;

std::optional<std::array<std::uint64_t, 2>> hashOf(std::string_view key)
{
    if (key.empty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Blake2s_128);
    std::array<std::uint64_t, 2> words{};
    std::memcpy(words.data(), hash.constData(), sizeof(words));
    return words;
}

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
    return isDuplicate(hashOf(m_duplicateKey->of(record)));
}

bool RecordImporter::isDuplicate(const std::optional<KeyHash>& key)
{
    if (!m_duplicateKey)
        readDuplicateKeys();
    m_askedKey = key;
    return m_askedKey && m_knownKeys.contains(*m_askedKey);
}

RecordImporter::KeyMaker RecordImporter::keyMaker()
{
    if (!m_duplicateKey)
        readDuplicateKeys();
    return [duplicateKey = *m_duplicateKey](const RecordDraft& record) mutable {
        return hashOf(duplicateKey.of(record));
    };
}

RecordId RecordImporter::add(RecordDraft&& record, const FileSource& fileSource, bool asked,
                             bool termsGathered)
{
    for (const Field field : kLinkFields) {
        if (fileSource && !record.text(field).empty())
            copyFiles(record, field, fileSource);
    }
    // As isDuplicate saw the record, before copied files changed its links.
    const auto key = asked            ? std::exchange(m_askedKey, {})
                     : m_duplicateKey ? hashOf(m_duplicateKey->of(record))
                                      : std::nullopt;
    return store(
        key,
        [&](RecordStore& records, TermUpdate terms) {
            return records.insert(m_transaction, std::move(record), terms, true);
        },
        termsGathered);
}

RecordImporter::Packer RecordImporter::packer()
{
    return [now = m_transaction.now()](RecordDraft& record) {
        record.added = record.updated = now;
        return record.pack();
    };
}

RecordId RecordImporter::addPacked(std::string_view bytes, bool termsGathered)
{
    RecordView record(0, bytes);
    return addPacked(record, termsGathered);
}

RecordId RecordImporter::addPacked(RecordView& record, bool termsGathered)
{
    return store(
        std::exchange(m_askedKey, {}),
        [&](RecordStore& records, TermUpdate terms) {
            return records.insertPacked(m_transaction, record, terms, true);
        },
        termsGathered);
}

RecordId RecordImporter::store(const std::optional<KeyHash>& key,
                               const std::function<int(RecordStore&, TermUpdate)>& insert, bool termsGathered)
{
    if (key)
        m_knownKeys.insert(*key);
    Library& library = m_transaction.library();
    if (m_added.empty())
        library.sync().requireMember(m_transaction);
    const int number = insert(library.records(), termsGathered ? TermUpdate::No : m_terms);
    if (++m_storedCount == kStoredBeforeWriteOut)
        m_writeOut.emplace(library.path());
    if (!m_added.empty() && m_added.back()[1] + 1 == number)
        m_added.back()[1] = number;
    else
        m_added.push_back({number, number});
    return library.idOf(number);
}

// In the order of their numbers, many to a statement, which add to the end of the table: a statement for each
// record would look for its place from the top of the table's tree, and of its index's.
void RecordImporter::noteAdded(OVServices::IProgress* progress)
{
    constexpr int kRowsPerStatement = 1 << 14;
    RecordStore& records = m_transaction.library().records();
    for (const auto& [first, last] : m_added) {
        for (int from = first; from <= last; from += kRowsPerStatement) {
            ServeWindow(progress);
            records.insertRows(m_transaction, from, std::min(last, from + kRowsPerStatement - 1));
        }
    }
    const SyncTracker& sync = m_transaction.library().sync();
    ReferenceChanges some;
    const auto note = [&] {
        ServeWindow(progress);
        sync.referencesChanged(m_transaction, some);
        some.clear();
    };
    for (const auto& [first, last] : std::exchange(m_added, {})) {
        for (int number = first; number <= last; ++number) {
            some.push_back({number, SyncAction::Content});
            if (some.size() == RecordStore::kRecordsPerStatement)
                note();
        }
    }
    note();
}

CBasePtr<OVServices::IRecordList> RecordImporter::commit(OVServices::IProgress* progress)
{
    // After what others write in the transaction, as the term lists' terms, which go in a third of a GB at a
    // million: an inner page of these tables that went to the log before them and is written there again as
    // its neighbour splits would have the commit read all of the log after it back.
    m_transaction.beforeCommit([this](OVServices::IProgress* progress) { noteAdded(progress); });
    // Taken once the library's listeners have been told, so that a million ids aren't held twice meanwhile.
    m_transaction.commit(progress);
    m_doubts.reset();
    m_writeOut.reset();
    return CreateInstance<RecordList>(std::move(m_transaction.changes().created));
}

void RecordImporter::copyFiles(RecordDraft& record, Field field, const FileSource& fileSource)
{
    const DataFolder& folder = m_transaction.library().dataFolder();
    std::vector<FileLink> links = FileLink::AllIn(field, record.text(field));
    for (FileLink& link : links) {
        if (const CPath source = fileSource(link); !source.empty()) {
            link = folder.addCopy(field, source, source.get_item(CPath::item_name).utf8(),
                                  [this](const FileLink& copy) {
                                      if (!m_doubts)
                                          m_doubts.emplace(m_transaction.library());
                                      m_doubts->note(copy);
                                  });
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
    // Hashed on the threads that read them, each into a list of its own.
    std::deque<std::vector<KeyHash>> hashes;
    ReadDuplicateKeys(ids, duplicateKey, nullptr, [&hashes] {
        return [&own = hashes.emplace_back()](std::string_view key) { own.push_back(*hashOf(key)); };
    });
    m_knownKeys.reserve(ids.size());
    for (const std::vector<KeyHash>& some : hashes) {
        for (const KeyHash& hash : some)
            m_knownKeys.insert(hash);
    }
    m_duplicateKey = duplicateKey;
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

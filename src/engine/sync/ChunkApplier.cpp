#include "engine/sync/ChunkApplier.h"

#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/files/FilesInDoubt.h"
#include "engine/store/files/LinkEditor.h"
#include "engine/store/groups/GroupStore.h"
#include "engine/store/records/RecordStore.h"
#include "engine/sync/GroupSpec.h"
#include "engine/sync/RecordWire.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/identity/Uuid.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncTransport.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <set>
#include <tuple>
#include <unordered_set>

using namespace QMWebSync;
using Common::ToUTF8;
using Common::UTF8ToWide;
using OVServices::GroupType;

namespace Engine {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the tracker from noting what the server sent as changes to send back.
class BatchMode {
public:
    explicit BatchMode(Library& library) : m_sync(library.sync()) { m_sync.setBatchMode(true); }
    ~BatchMode() { m_sync.setBatchMode(false); }
    BatchMode(const BatchMode&) = delete;
    BatchMode& operator=(const BatchMode&) = delete;

private:
    SyncTracker& m_sync;
};

bool TakesItAlone(SyncChunkType kind)
{
    return kind == kChunkGroup || kind == kChunkGroupSet || kind == kChunkExpungedGroup ||
           kind == kChunkExpungedGroupSet;
}

SyncItemType KindOf(SyncChunkType kind)
{
    switch (kind) {
    case kChunkGroup:
    case kChunkExpungedGroup: return SyncItemType::Group;
    case kChunkGroupSet:
    case kChunkExpungedGroupSet: return SyncItemType::GroupSet;
    case kChunkExpungedFile: return SyncItemType::File;
    case kChunkExpungedFigure: return SyncItemType::Figure;
    default: return SyncItemType::Reference;
    }
}

// The name of a file that the server names: one component, without characters that can't be in one.
std::string SafeName(const std::wstring& serverName, const std::string& fallback)
{
    std::wstring name = serverName;
    if (const auto slash = name.find_last_of(L"/\\"); slash != std::wstring::npos)
        name = name.substr(slash + 1);
    for (wchar_t& c : name)
        if (c < 0x20 || c == 0x7f)
            c = L'_';
    if (name.empty() || name == L"." || name == L"..")
        return fallback;
    return DataFolder::FitName(ToUTF8(name));
}

std::wstring HexOf(std::uint32_t crc)
{
    return QString::number(crc, 16).rightJustified(8, '0').toStdWString();
}

// The service writes a CRC-32 in hexadecimal or in decimal.
bool ChecksumIs(const std::wstring& checksum, std::uint32_t crc)
{
    return !checksum.empty() && (checksum == HexOf(crc) || checksum == std::to_wstring(crc));
}

// A CRC-32 written as the service wrote the one that it listed, so that the user sees the two side by side.
std::wstring ChecksumAs(const std::wstring& listed, std::uint32_t crc)
{
    const bool hexadecimal =
        listed.size() == 8 && listed.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
    return hexadecimal ? HexOf(crc) : std::to_wstring(crc);
}

// The local file's CRC-32 when it has the server's bytes.
std::optional<std::uint32_t> SameFile(const CPath& local, const ResourceItem& item)
{
    const QFileInfo info(QString::fromStdWString(local.wide()));
    if (!info.isFile() || item.size < 0 || info.size() != item.size || item.checksum.empty())
        return std::nullopt;
    const auto sum = Orvane::CP::CalculateCRC32Sum(local);
    return sum && ChecksumIs(item.checksum, *sum) ? sum : std::nullopt;
}

// Why a downloaded file is not the one that the service listed, by the length and the checksum that it gave,
// for the user: which file, what was listed and what came; empty when it is that one. Another is kept by no
// library.
std::wstring Mismatch(const CPath& downloaded, const ResourceItem& item,
                      std::optional<std::uint32_t> checksum)
{
    const QFileInfo info(QString::fromStdWString(downloaded.wide()));
    if (!info.isFile())
        return wLocalString("“%1” was not stored: the online sync service sent nothing of it.", item.name);
    if (item.size >= 0 && info.size() != item.size)
        return wLocalString(
            "“%1” was not stored: the online sync service listed it at %2 bytes and sent %3 bytes.",
            item.name, countText(item.size), countText(info.size()));
    if (!item.checksum.empty() && !(checksum && ChecksumIs(item.checksum, *checksum)))
        return wLocalString("“%1” was not stored: the online sync service listed it with the checksum %2 and "
                            "sent bytes whose checksum is %3.",
                            item.name, item.checksum,
                            checksum ? ChecksumAs(item.checksum, *checksum) : wLocalString("unknown"));
    return {};
}

// The reference goes to the server again as a new one, and its files and figure with it: the server keeps
// them under the reference that it deleted. It goes under its GUID, by which the library that deleted it
// knows it again.
void SendAgain(Transaction& transaction, const SyncItems& items, const SyncRow& reference)
{
    SyncItems::forget(transaction, reference.item);
    SyncItems::setSentGuid(transaction, reference.item, reference.guid);
    const unsigned resources =
        static_cast<unsigned>(SyncItemType::File) | static_cast<unsigned>(SyncItemType::Figure);
    for (const std::vector<SyncRow>& rows : {items.synced(resources), items.changed(resources)})
        for (const SyncRow& row : rows)
            if (row.item.record == reference.item.record)
                SyncItems::forget(transaction, row.item);
}

} // namespace

bool ChunkApplier::serverWins(std::int64_t localTime, std::int64_t serverTime) const
{
    if (localTime <= 0)
        return true;
    const std::int64_t localAge = m_context.startTime - localTime;
    const std::int64_t serverAge = serverTime > 0 ? m_context.serverNow() - serverTime : 0;
    return localAge >= serverAge;
}

bool ChunkApplier::serverIsNewer(std::int64_t localTime, std::int64_t serverTime) const
{
    const std::int64_t localAge = localTime > 0 ? m_context.startTime - localTime : 0;
    return m_context.serverNow() - serverTime < localAge;
}

bool ChunkApplier::takesNewerFromServer(const CSyncChunk& chunk, const SyncRow& row,
                                        std::int64_t localTime) const
{
    const bool bothChanged = row.actions && !(row.state & SyncState::Conflict) && chunk.usn != row.usn;
    return bothChanged && serverIsNewer(localTime, chunk.updated);
}

// A change of what was deleted here, whose deletion goes to the server after it, brings nothing back.
bool ChunkApplier::deletedHere(const CSyncChunk& chunk) const
{
    return !chunk.isExpunge() && m_context.items().isExpunged(chunk.guid);
}

bool ChunkApplier::wanted(const CSyncChunk& chunk, const std::optional<SyncRow>& row) const
{
    const bool relevant = !chunk.isExpunge();
    if (!row)
        return relevant;
    // A first sync takes in no deletions. What a first sync that was broken off took in is the library's
    // now, changed here since, maybe, as any synced item is.
    if (!relevant)
        return m_context.type != SyncType::First;
    if (row->state & SyncState::Conflict || chunk.usn == row->usn)
        return false;
    return chunk.usn < row->usn || row->actions == 0;
}

bool ChunkApplier::applySome(std::chrono::milliseconds slice)
{
    BatchMode batch(*m_context.library);
    const Clock::time_point until = Clock::now() + slice;
    m_enteredTerms = Common::Preferences::bUpdateTermsOnEntry.value() ? TermUpdate::Yes : TermUpdate::No;
    ChunkQueue& chunks = m_context.chunks;
    if (!chunks.empty() && TakesItAlone(chunks.front().kind)) {
        applyAlone(chunks.front());
        chunks.pop_front();
        return false;
    }
    std::size_t done = 0;
    bool fetch = false;
    // What the slice counts of the outcome stands only once it has committed: undone, its chunks are counted
    // as they go again, or not at all.
    Quillmark::SyncOutcome& outcome = m_context.outcome;
    const auto counted = std::tuple(outcome.received, outcome.matched, outcome.restored, outcome.conflicts,
                                    outcome.failedItems);
    // So do the records that it joined, and the library's references without GUID as it found them: kept,
    // those it had joined were taken for another's as their chunks went again, and their references doubled.
    m_joinedInSlice.clear();
    const bool untrackedBefore = m_untracked.has_value();
    try {
        Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
        while (done < chunks.size() && !TakesItAlone(chunks[done].kind) &&
               (done == 0 || Clock::now() < until)) {
            fetch = applyInSlice(chunks[done], transaction) == Outcome::Fetch;
            if (fetch)
                break;
            ++done;
            if (m_careful)
                break;
        }
        transaction.commit();
    } catch (...) {
        std::tie(outcome.received, outcome.matched, outcome.restored, outcome.conflicts,
                 outcome.failedItems) = counted;
        for (const int record : m_joinedInSlice)
            m_joined.erase(record);
        if (!untrackedBefore)
            m_untracked.reset();
        // The whole slice was undone: its chunks go again one at a time, so that only the failing one fails.
        if (!m_careful && done > 0) {
            m_careful = true;
            return false;
        }
        holdBack(chunks.front());
        m_context.failedAt(chunks.front().usn);
        chunks.pop_front();
        return false;
    }
    m_careful = false;
    chunks.erase(chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(done));
    return fetch;
}

ChunkApplier::Outcome ChunkApplier::applyInSlice(const CSyncChunk& chunk, Transaction& transaction)
{
    std::optional<SyncRow> row = m_context.items().byGuid(chunk.guid);
    if (!row && deletedHere(chunk))
        return Outcome::Done;
    if (chunk.kind == kChunkReference && misfits(chunk, row))
        return Outcome::Done;
    if (!row && chunk.kind == kChunkReference) {
        // A reference of this library whose upload went through while its answer was lost.
        row = m_context.items().bySentGuid(chunk.guid);
        if (row) {
            SyncItems::identify(transaction, row->item, chunk.guid, 0);
            row->guid = chunk.guid;
        } else if (const auto record = matchLocal(chunk, m_joined)) {
            return join(chunk, *record, transaction);
        }
    }
    if (!wanted(chunk, row)) {
        if (row && chunk.kind == kChunkReference && !(row->state & SyncState::Conflict) &&
            chunk.usn != row->usn)
            return settleBothChanged(chunk, *row, transaction);
        return Outcome::Done;
    }
    switch (chunk.kind) {
    case kChunkReference: return applyReference(chunk, row, transaction);
    case kChunkExpungedReference:
        if (row && row->item.kind == SyncItemType::Reference &&
            ((row->actions & SyncAction::Content) || filesWrittenHere(transaction, row->item.record))) {
            // Changed here since the other side deleted it, it keeps the change and goes to the server again
            // as a new reference, as one that a full sync finds gone from the server does; so does one given
            // a file here, or whose file was written here, as a PDF given notes.
            SendAgain(transaction, m_context.items(), *row);
            return Outcome::Done;
        }
        if (row && row->item.kind == SyncItemType::Reference) {
            const int number = row->item.record;
            m_context.library->records().erase(transaction, std::span(&number, 1), nullptr);
            ++m_context.outcome.received;
        }
        return Outcome::Done;
    case kChunkExpungedFile:
    case kChunkExpungedFigure:
        if (!row || row->item.kind != KindOf(chunk.kind))
            return Outcome::Done;
        // Written here since the other side took it off, as a PDF given notes, it keeps its bytes and goes to
        // the server again as new, as a reference changed here does.
        if (row->actions & SyncAction::Content)
            SyncItems::forget(transaction, row->item);
        else
            expungeResource(transaction, *row);
        return Outcome::Done;
    default: return Outcome::Done;
    }
}

bool ChunkApplier::filesWrittenHere(Transaction& transaction, int record)
{
    return transaction.sql()
               .integer("SELECT EXISTS (SELECT 1 FROM sync_item WHERE record = ? AND kind IN (?, ?)"
                        " AND (guid IS NULL OR actions & ?))",
                        record, SyncItemType::File, SyncItemType::Figure, SyncAction::Content)
               .value_or(0) != 0;
}

void ChunkApplier::holdBack(const CSyncChunk& chunk)
{
    if (chunk.kind != kChunkReference)
        return;
    const SyncItems items = m_context.items();
    if (items.byGuid(chunk.guid))
        return;
    std::optional<int> record;
    if (const auto sent = items.bySentGuid(chunk.guid))
        record = sent->item.record;
    else
        record = matchLocal(chunk, m_joined);
    if (!record)
        return;
    m_context.refused.insert(SyncContext::keyOf({SyncItemType::Reference, *record}));
    // Nor does another of the server's join it, or fail for it: a reference of the same content that the
    // library holds too would go up in its place.
    m_joined.insert(*record);
}

std::optional<int> ChunkApplier::matchLocal(const CSyncChunk& chunk, const std::set<int>& taken) const
{
    const Library& library = *m_context.library;
    const SyncItems items = m_context.items();
    const bool first = m_context.type == SyncType::First;
    const auto untracked = [&](int record) {
        const auto row = items.of({SyncItemType::Reference, record});
        return row && row->guid.empty() && !taken.contains(record) &&
               library.records().placeOf(record) != Place::Nowhere;
    };
    if (const auto record = recordSentFrom(chunk);
        record && untracked(*record) &&
        (first || !RecordWire::ContentDiffers(chunk, library.records().load(*record))))
        return record;
    if (!first || !chunk.hasContent())
        return std::nullopt;
    if (!m_untracked) {
        m_untracked.emplace();
        for (const SyncRow& row : items.fresh(static_cast<unsigned>(SyncItemType::Reference)))
            if (library.records().placeOf(row.item.record) != Place::Nowhere)
                m_untracked->emplace(RecordWire::ContentHash(library.records().load(row.item.record)),
                                     row.item.record);
    }
    const auto [from, to] = m_untracked->equal_range(RecordWire::ContentHash(chunk));
    for (auto each = from; each != to; ++each)
        if (untracked(each->second) &&
            !RecordWire::ContentDiffers(chunk, library.records().load(each->second)))
            return each->second;
    return std::nullopt;
}

std::optional<int> ChunkApplier::recordSentFrom(const CSyncChunk& chunk) const
{
    const CSyncChunk::ForeignKeys& keys = chunk.foreignKeys;
    if (!keys.fromDesktop() ||
        keys.library !=
            m_context.library->property(OVServices::DatabaseProperty::LibraryUniqueId).value_or(""))
        return std::nullopt;
    // The library names its records by their numbers, as it writes them: anything else names none of them,
    // though a number read from it may be one.
    const std::int64_t record = NumberOf(UTF8ToWide(keys.record));
    if (record <= 0 || record > std::numeric_limits<int>::max() || std::to_string(record) != keys.record)
        return std::nullopt;
    return static_cast<int>(record);
}

ChunkApplier::Outcome ChunkApplier::join(const CSyncChunk& chunk, int record, Transaction& transaction)
{
    const SyncItem item{SyncItemType::Reference, record};
    SyncItems::identify(transaction, item, chunk.guid, 0);
    if (m_joined.insert(record).second)
        m_joinedInSlice.push_back(record);
    ++m_context.outcome.matched;
    std::optional<SyncRow> row = m_context.items().of(item);
    // Of the same content, nothing of it is left to send, and the server's marks and groups are taken.
    if (!RecordWire::ContentDiffers(chunk, m_context.library->records().load(record))) {
        SyncItems::sent(transaction, *row, chunk.guid, 0);
        row = m_context.items().of(item);
    }
    return settleBothChanged(chunk, *row, transaction);
}

ChunkApplier::Outcome ChunkApplier::applyReference(const CSyncChunk& chunk, const std::optional<SyncRow>& row,
                                                   Transaction& transaction)
{
    Library& library = *m_context.library;
    RecordStore& records = library.records();
    int number = row ? row->item.record : 0;
    if (number && !chunk.isDeleted())
        setPlace(transaction, number, false);
    if (chunk.hasContent() || !row) {
        if (number) {
            records.edit(transaction, number, m_enteredTerms,
                         [&](RecordDraft& record) { RecordWire::Apply(chunk, record); });
        } else {
            RecordDraft record;
            RecordWire::Apply(chunk, record);
            number = records.insert(transaction, std::move(record), m_enteredTerms);
        }
        SyncItems::identify(transaction, {SyncItemType::Reference, number}, chunk.guid, row ? row->usn : 0);
        SyncItems::setFieldSums(transaction, {SyncItemType::Reference, number}, RecordWire::FieldSums(chunk));
        // The dates that the server holds, so that every library of the account shows the same ones: a
        // reference that came here was added when the server first had it.
        records.setDates(transaction, number, row ? 0 : chunk.created / 1000, chunk.updated / 1000);
    } else if (m_context.type != SyncType::First) {
        records.edit(transaction, number, TermUpdate::No,
                     [&](RecordDraft& record) { RecordWire::ApplyMarkers(chunk, record); });
    }
    if (row)
        renameFiles(transaction, number, chunk);
    if (chunk.isDeleted())
        setPlace(transaction, number, true);
    else
        setGroups(transaction, number, chunk, true);
    if (!row && SyncItems::cameBack(transaction, chunk.guid))
        ++m_context.outcome.restored;
    ++m_context.outcome.received;
    return settleUsn(transaction, number, chunk);
}

void ChunkApplier::renameFiles(Transaction& transaction, int record, const CSyncChunk& chunk)
{
    if (chunk.files.empty())
        return;
    Library& library = *m_context.library;
    std::string before, after;
    library.records().edit(transaction, record, TermUpdate::No, [&](RecordDraft& draft) {
        before = draft.text(Field::FileAttachments);
        const std::vector<FileLink> links = FileLink::AllIn(Field::FileAttachments, before);
        LinkEditor editor(library.dataFolder(), before);
        for (const auto& [guid, item] : chunk.files) {
            const auto local = m_context.items().byGuid(guid);
            // A file renamed here goes to the server under its name; one only written here takes the
            // server's name, and its bytes go up under it.
            if (!local || local->item.kind != SyncItemType::File || local->item.record != record ||
                (local->actions & SyncAction::Name))
                continue;
            for (int index = 0; index < std::ssize(links); ++index)
                if (!links[index].storedName().empty() && links[index].identity() == local->item.name)
                    editor.rename(index, SafeName(item.name, guid));
        }
        after = editor.fieldText();
        draft.setText(Field::FileAttachments, after);
    });
    if (after != before)
        transaction.afterCommit(
            [&library, before, after] { ReleaseFiles(library, Field::FileAttachments, before, after); });
}

ChunkApplier::Outcome ChunkApplier::settleUsn(Transaction& transaction, int record, const CSyncChunk& chunk)
{
    if (!chunk.files.empty() || !chunk.figures.empty())
        return Outcome::Fetch;
    SyncItems::setUsn(transaction, {SyncItemType::Reference, record}, chunk.usn);
    if (chunk.usn <= m_context.number(Transfer::kUpdateCount) && chunk.usn < m_context.lowestFailedUsn)
        m_context.usns.advanceReferences(transaction, chunk.usn);
    return Outcome::Done;
}

// Both sides changed the reference: fields that only one side changed keep that change, the user chooses
// between the texts of a field that both changed, and content that only the server changed is taken; read
// status, rating, trash and groups go by the newer change, files take the server's names unless renamed here,
// and the server's new files are fetched.
ChunkApplier::Outcome ChunkApplier::settleBothChanged(const CSyncChunk& chunk, const SyncRow& row,
                                                      Transaction& transaction)
{
    Library& library = *m_context.library;
    const int number = row.item.record;
    const RecordDraft local = library.records().load(number);
    const bool takeContent = chunk.hasContent() && RecordWire::ContentDiffers(chunk, local);
    const bool changedHere = row.actions & SyncAction::Content;
    // Of content changed on both sides, the fields that only the server changed, which join the library's.
    std::vector<Field> theirs;
    bool conflict = false;
    if (takeContent && changedHere) {
        const SyncItems items = m_context.items();
        RecordWire::FieldChanges changes =
            RecordWire::CompareFields(chunk, local, items.fieldSums(row.item), items.sentSums(row));
        theirs = std::move(changes.theirs);
        conflict = !changes.both.empty();
    }
    const auto wins = [&](unsigned action, std::int64_t localTime, std::int64_t serverTime) {
        return !(row.actions & action) || serverWins(localTime, serverTime);
    };
    library.records().edit(
        transaction, number, takeContent ? m_enteredTerms : TermUpdate::No, [&](RecordDraft& record) {
            if (takeContent && changedHere) {
                RecordWire::ApplyFields(chunk, record, theirs);
            } else if (takeContent) {
                // The marks of this library settle below, as the rest does.
                const std::string read(record.text(Field::ReadStatus)), rating(record.text(Field::Rating));
                RecordWire::Apply(chunk, record);
                record.setText(Field::ReadStatus, read);
                record.setText(Field::Rating, rating);
            }
            if (!chunk.hasBeenRead.empty() &&
                wins(SyncAction::ReadStatus, row.readStatusAt, chunk.readStatusUpdated))
                record.setText(Field::ReadStatus, chunk.hasBeenRead);
            if (!chunk.userRating.empty() && wins(SyncAction::Rating, row.ratingAt, chunk.ratingUpdated))
                record.setText(Field::Rating, chunk.userRating);
        });
    const auto settlePlaceAndGroups = [&] {
        const bool trashed = library.records().placeOf(number) == Place::Trash;
        if (trashed != chunk.isDeleted() && wins(SyncAction::Trash, row.trashAt, chunk.trashUpdated))
            setPlace(transaction, number, chunk.isDeleted());
        if (!chunk.isDeleted())
            setGroups(transaction, number, chunk,
                      wins(SyncAction::Groups, row.groupsAt, chunk.groupMembershipUpdated));
    };
    // The user chooses between the texts of the fields that both changed; the marks, the place and the
    // groups settle now, as they would without it, so that neither version the user keeps loses them.
    if (conflict) {
        settlePlaceAndGroups();
        SyncItems::setState(transaction, row.item, row.state | SyncState::Conflict);
        ++m_context.outcome.conflicts;
        return Outcome::Done;
    }
    // What the server has is where this library's changes since start from; merged ones go up with them.
    if (chunk.hasContent())
        SyncItems::setFieldSums(transaction, row.item, RecordWire::FieldSums(chunk));
    // Content that only the server changed was last updated when the server had it.
    if (takeContent && !changedHere)
        library.records().setDates(transaction, number, 0, chunk.updated / 1000);
    renameFiles(transaction, number, chunk);
    settlePlaceAndGroups();
    ++m_context.outcome.received;
    return settleUsn(transaction, number, chunk);
}

void ChunkApplier::setPlace(Transaction& transaction, int record, bool trashed)
{
    RecordStore& records = m_context.library->records();
    const Place place = records.placeOf(record);
    if (place == Place::Nowhere || (place == Place::Trash) == trashed)
        return;
    records.move(transaction, std::span(&record, 1), trashed ? Place::Trash : Place::Library, nullptr);
}

// The record leaves the synced plain groups that the server doesn't list, and joins those that it does.
void ChunkApplier::setGroups(Transaction& transaction, int record, const CSyncChunk& chunk, bool serverWins)
{
    Library& library = *m_context.library;
    if (!serverWins || library.records().placeOf(record) != Place::Library)
        return;
    std::set<std::string> wanted;
    for (const std::string& guid : chunk.groupGuids)
        if (const auto group = m_context.items().byGuid(guid);
            group && group->item.kind == SyncItemType::Group)
            wanted.insert(group->item.name);
    std::set<std::string> current;
    for (Rows rows = transaction.sql().query(
             "SELECT g.id, s.guid IS NOT NULL FROM group_member m JOIN record_group g ON g.row = m.group_row"
             " LEFT JOIN sync_item s ON s.record = 0 AND s.kind = 8 AND s.name = g.id AND s.guid IS NOT NULL"
             " WHERE m.record = ? AND g.type = 3",
             record);
         rows.next();) {
        const std::string id(rows.text(0));
        current.insert(id);
        if (rows.integer(1) && !wanted.contains(id)) {
            const RecordId member = library.idOf(record);
            library.groups().changeMembers(transaction, *library.groups().find(id), std::span(&member, 1),
                                           {});
        }
    }
    for (const std::string& id : wanted) {
        if (current.contains(id))
            continue;
        const auto group = library.groups().find(id);
        if (group->type != GroupType::Plain)
            continue;
        const RecordId member = library.idOf(record);
        library.groups().changeMembers(transaction, *group, {}, std::span(&member, 1));
    }
}

void ChunkApplier::expungeResource(Transaction& transaction, const SyncRow& row)
{
    Library& library = *m_context.library;
    if (const auto link = LinkOf(library, row.item)) {
        const Field field = link->field;
        std::string before, after;
        library.records().edit(transaction, row.item.record, TermUpdate::No, [&](RecordDraft& record) {
            before = record.text(field);
            std::vector<FileLink> kept;
            for (const FileLink& each : FileLink::AllIn(field, before))
                if (each != *link)
                    kept.push_back(each);
            after = FileLink::FieldText(kept);
            record.setText(field, after);
        });
        // The file goes with its link, as when the user takes it off here.
        transaction.afterCommit(
            [&library, field, before, after] { ReleaseFiles(library, field, before, after); });
    }
    transaction.sql().run("DELETE FROM sync_item WHERE record = ? AND kind = ? AND name = ?", row.item.record,
                          row.item.kind, row.item.name);
    ++m_context.outcome.received;
}

// A server's item under the GUID that the library has for an item of another kind is neither: taken in, it
// took that item's GUID from it, which then went up again as new beside it, or overwrote the record of the
// file that it named. It fails, and the next sync asks for it again.
bool ChunkApplier::misfits(const CSyncChunk& chunk, const std::optional<SyncRow>& row)
{
    if (!row || row->item.kind == KindOf(chunk.kind))
        return false;
    m_context.failedAt(chunk.usn);
    return true;
}

void ChunkApplier::applyAlone(const CSyncChunk& chunk)
{
    try {
        const std::optional<SyncRow> row = m_context.items().byGuid(chunk.guid);
        if (chunk.kind == kChunkExpungedGroup || chunk.kind == kChunkExpungedGroupSet) {
            if (m_context.type == SyncType::First || !row || row->item.kind != KindOf(chunk.kind))
                return;
            chunk.kind == kChunkExpungedGroup ? deleteGroup(*row) : deleteGroupSet(*row);
            ++m_context.outcome.received;
            return;
        }
        if (misfits(chunk, row))
            return;
        // A group or set is known by its name: one without is neither made nor renamed to nothing.
        if (chunk.name.empty())
            return;
        chunk.kind == kChunkGroup ? applyGroup(chunk) : applyGroupSet(chunk);
    } catch (...) {
        m_context.failedAt(chunk.usn);
    }
}

void ChunkApplier::applyGroup(const CSyncChunk& chunk)
{
    Library& library = *m_context.library;
    GroupStore& groups = library.groups();
    std::optional<SyncRow> row = m_context.items().byGuid(chunk.guid);
    if (!row && deletedHere(chunk))
        return;
    // One that a first sync takes over becomes the server's; one that a first sync broken off took in is the
    // library's, changed here since, maybe, as any synced group is.
    const bool tracked = row.has_value();
    if (!row)
        row = adoptGroup(chunk);
    if (row && (tracked || m_context.type != SyncType::First) && !wanted(chunk, row) &&
        !takesNewerFromServer(
            chunk, *row,
            groups.entries().contains(row->item.name) ? groups.find(row->item.name)->modified : 0))
        return;
    std::shared_ptr<GroupEntry> group;
    if (row && groups.entries().contains(row->item.name)) {
        group = groups.find(row->item.name);
        groups.rename(*group, chunk.name);
    } else {
        Transaction transaction(library);
        group = groups.create(transaction, chunk.name, static_cast<GroupType>(GroupTypeOf(chunk.groupType)));
        SyncItems::identify(transaction, {SyncItemType::Group, 0, group->id}, chunk.guid, 0);
        transaction.commit();
    }
    if (group->type != GroupType::Plain) {
        const auto toId = [&](const std::string& guid) -> std::optional<std::string> {
            if (const auto found = m_context.items().byGuid(guid))
                return found->item.name;
            return std::nullopt;
        };
        if (const auto rule = GroupSpec::Read(chunk.spec, toId))
            groups.setRule(*group, rule->name, rule->text);
    }
    // A group shared with others shows so by the numbers of its icons.
    groups.setRule(*group, "ICON", chunk.isShared ? "1089" : "");
    groups.setRule(*group, "ICON_LARGE", chunk.isShared ? "1090" : "");
    Transaction transaction(library);
    putGroupInSet(transaction, group->id, chunk.parentGuid);
    SyncItems::setUsn(transaction, {SyncItemType::Group, 0, group->id}, chunk.usn);
    transaction.commit();
    ++m_context.outcome.received;
}

// A group of the same name and kind that the server doesn't know yet becomes the server's, as a set does: the
// one whose creation reached the server while its answer was lost, or one made on both sides.
std::optional<SyncRow> ChunkApplier::adoptGroup(const CSyncChunk& chunk)
{
    const auto type = static_cast<GroupType>(GroupTypeOf(chunk.groupType));
    const SyncItems items = m_context.items();
    for (const auto& [id, entry] : m_context.library->groups().entries()) {
        if (entry->name != chunk.name || entry->type != type)
            continue;
        std::optional<SyncRow> row = items.of({SyncItemType::Group, 0, id});
        if (!row || !row->guid.empty())
            continue;
        Transaction transaction(*m_context.library);
        SyncItems::identify(transaction, row->item, chunk.guid, 0);
        transaction.commit();
        row->guid = chunk.guid;
        return row;
    }
    return std::nullopt;
}

void ChunkApplier::putGroupInSet(Transaction& transaction, const std::string& groupId,
                                 const std::string& parentGuid)
{
    const auto parent = m_context.items().byGuid(parentGuid);
    if (!parent || parent->item.kind != SyncItemType::GroupSet)
        return;
    for (Rows rows = transaction.sql().query("SELECT id, members FROM group_set"); rows.next();) {
        const std::string id(rows.text(0));
        std::vector<std::string> members;
        bool holds = false;
        for (std::size_t start = 0, end; start <= rows.text(1).size(); start = end + 1) {
            end = rows.text(1).find('\n', start);
            if (end == std::string_view::npos)
                end = rows.text(1).size();
            const std::string member(rows.text(1).substr(start, end - start));
            if (member == groupId)
                holds = true;
            else if (!member.empty())
                members.push_back(member);
        }
        if (id == parent->item.name)
            members.push_back(groupId);
        else if (!holds)
            continue;
        std::string text;
        for (const std::string& member : members)
            text += (text.empty() ? "" : "\n") + member;
        transaction.sql().run("UPDATE group_set SET members = ? WHERE id = ?", text, id);
        transaction.groupSetsChanged();
    }
}

void ChunkApplier::applyGroupSet(const CSyncChunk& chunk)
{
    Library& library = *m_context.library;
    std::optional<SyncRow> row = m_context.items().byGuid(chunk.guid);
    if (!row && deletedHere(chunk))
        return;
    Transaction transaction(library);
    bool adopted = false;
    if (!row) {
        // A set of the same name that the server doesn't know yet becomes the server's: a set is its name, so
        // nothing of it is left to send, such as the creation of the set that every new library has.
        for (Rows rows = transaction.sql().query(
                 "SELECT id FROM group_set WHERE name = ? AND NOT EXISTS (SELECT 1 FROM sync_item"
                 " WHERE record = 0 AND kind = 16 AND name = group_set.id AND guid IS NOT NULL) ORDER BY "
                 "modified",
                 chunk.name);
             rows.next();) {
            row = SyncRow{{SyncItemType::GroupSet, 0, std::string(rows.text(0))}};
            adopted = true;
            break;
        }
    }
    if (!row) {
        const std::string id = NewUuidText();
        transaction.sql().run("INSERT INTO group_set VALUES (?, ?, '', ?)", id, chunk.name,
                              transaction.nowMilliseconds());
        transaction.sql().run("INSERT INTO group_set_list (id, collapsed) VALUES (?, 0)", id);
        row = SyncRow{{SyncItemType::GroupSet, 0, id}};
    } else if (adopted || wanted(chunk, row) ||
               takesNewerFromServer(
                   chunk, *row,
                   transaction.sql()
                       .integer("SELECT modified FROM group_set WHERE id = ?", row->item.name)
                       .value_or(0))) {
        transaction.sql().run("UPDATE group_set SET name = ? WHERE id = ?", chunk.name, row->item.name);
    } else {
        return;
    }
    transaction.groupSetsChanged();
    SyncItems::identify(transaction, row->item, chunk.guid, chunk.usn);
    if (adopted)
        SyncItems::asOnTheServer(transaction, row->item);
    transaction.commit();
    ++m_context.outcome.received;
}

void ChunkApplier::deleteGroup(const SyncRow& row)
{
    GroupStore& groups = m_context.library->groups();
    if (groups.entries().contains(row.item.name))
        groups.remove(row.item.name);
    Transaction transaction(*m_context.library);
    transaction.sql().run("DELETE FROM sync_item WHERE record = 0 AND kind = 8 AND name = ?", row.item.name);
    transaction.commit();
}

void ChunkApplier::deleteGroupSet(const SyncRow& row)
{
    Transaction transaction(*m_context.library);
    transaction.sql().run("DELETE FROM group_set WHERE id = ?", row.item.name);
    transaction.sql().run("DELETE FROM group_set_list WHERE id = ?", row.item.name);
    transaction.sql().run("DELETE FROM sync_item WHERE record = 0 AND kind = 16 AND name = ?", row.item.name);
    transaction.groupSetsChanged();
    transaction.commit();
}

bool ChunkApplier::checkClientItems(SyncItemType kind)
{
    std::unordered_set<std::string> listed;
    for (const CSyncChunk& chunk : m_context.chunks)
        listed.insert(chunk.guid);
    BatchMode batch(*m_context.library);
    const SyncItems items = m_context.items();
    // What goes to the server again goes whole, as new, and a reference with its files: sent as a change, it
    // carried only what changed, and the server, which no longer had the rest, kept a reference without its
    // content.
    const auto sendAgain = [&](const SyncRow& row) {
        Transaction transaction(*m_context.library);
        if (kind == SyncItemType::Reference)
            SendAgain(transaction, items, row);
        else
            SyncItems::forget(transaction, row.item);
        transaction.commit();
    };
    bool again = false;
    for (const SyncRow& row : items.synced(static_cast<unsigned>(kind))) {
        if (listed.contains(row.guid))
            continue;
        if (m_context.type == SyncType::Recovery) {
            sendAgain(row);
            again = true;
        } else {
            deleteLocal(row);
        }
    }
    // What was changed here goes again in a full sync too.
    for (const SyncRow& row : items.changed(static_cast<unsigned>(kind))) {
        if (listed.contains(row.guid))
            continue;
        sendAgain(row);
        again = true;
    }
    return again;
}

std::int64_t ChunkApplier::revertLocalChanges()
{
    std::int64_t from = m_context.usns.get(SyncUsns::Groups);
    BatchMode batch(*m_context.library);
    const SyncItems items = m_context.items();
    // A file or figure changed here goes with its reference, which comes again with the server's.
    const unsigned resources =
        static_cast<unsigned>(SyncItemType::File) | static_cast<unsigned>(SyncItemType::Figure);
    std::set<int> owners;
    for (const auto& rows : {items.fresh(resources), items.changed(resources)})
        for (const SyncRow& row : rows)
            owners.insert(row.item.record);
    for (const SyncRow& row :
         items.withState(SyncState::ResourcesPending, static_cast<unsigned>(SyncItemType::Reference)))
        owners.insert(row.item.record);
    for (const int record : owners)
        if (const auto row = items.of({SyncItemType::Reference, record}); row && !row->guid.empty()) {
            from = std::min(from, row->usn);
            deleteLocal(*row);
        }
    for (const SyncTombstone& gone : items.expunged(resources)) {
        from = std::min(from, gone.usn);
        Transaction transaction(*m_context.library);
        SyncItems::forgetTombstone(transaction, gone.guid);
        transaction.commit();
    }
    for (const SyncItemType kind : {SyncItemType::Reference, SyncItemType::Group, SyncItemType::GroupSet}) {
        const auto mask = static_cast<unsigned>(kind);
        for (const SyncRow& row : items.fresh(mask))
            deleteLocal(row);
        for (const SyncRow& row : items.changed(mask)) {
            from = std::min(from, row.usn);
            deleteLocal(row);
        }
        for (const SyncTombstone& gone : items.expunged(mask)) {
            from = std::min(from, gone.usn);
            Transaction transaction(*m_context.library);
            SyncItems::forgetTombstone(transaction, gone.guid);
            transaction.commit();
        }
    }
    return from;
}

void ChunkApplier::deleteLocal(const SyncRow& row)
{
    if (row.item.kind == SyncItemType::Reference) {
        Transaction transaction(*m_context.library);
        m_context.library->records().erase(transaction, std::span(&row.item.record, 1), nullptr);
        transaction.commit();
    } else {
        row.item.kind == SyncItemType::Group ? deleteGroup(row) : deleteGroupSet(row);
    }
}

std::optional<ChunkApplier::Download> ChunkApplier::nextDownload()
{
    if (m_context.chunks.empty())
        return std::nullopt;
    CSyncChunk& chunk = m_context.chunks.front();
    const auto row = m_context.items().byGuid(chunk.guid);
    if (!row)
        return std::nullopt;
    const Library& library = *m_context.library;
    std::unordered_set<std::string> expunged;
    for (const SyncTombstone& gone : m_context.items().expunged(static_cast<unsigned>(SyncItemType::File) |
                                                                static_cast<unsigned>(SyncItemType::Figure)))
        expunged.insert(gone.guid);
    for (const bool figure : {true, false}) {
        auto& resources = figure ? chunk.figures : chunk.files;
        while (!resources.empty()) {
            const auto [guid, item] = *resources.begin();
            resources.erase(resources.begin());
            if (guid.empty() || expunged.contains(guid) || !IsSafeDownloadName(guid))
                continue;
            const auto local = m_context.items().byGuid(guid);
            // Under the GUID of another of the library's items, as a group or another reference's file, it is
            // none of them: taken in, it took that GUID from it, which then went up again as new. It fails,
            // and the next sync asks for it again.
            if (local && (local->item.kind != (figure ? SyncItemType::Figure : SyncItemType::File) ||
                          local->item.record != row->item.record)) {
                m_context.failedAt(chunk.usn);
                m_fetchFailed = true;
                continue;
            }
            if (!local && !figure && takeAsSent(row->item.record, guid, item))
                continue;
            const bool same = local && local->item.record == row->item.record;
            // A reference has one figure: whichever the server names, the newer one stays.
            const SyncItem figureItem{SyncItemType::Figure, row->item.record};
            const auto link = same     ? LinkOf(library, local->item)
                              : figure ? LinkOf(library, figureItem)
                                       : std::nullopt;
            if (link) {
                const CPath file = library.dataFolder().fileOf(*link);
                if (same) {
                    if (const auto sum = SameFile(file, item)) {
                        if (local->syncedChecksum != sum)
                            noteSynced(local->item, *sum);
                        continue;
                    }
                    // When the server's bytes are those that the library synced, the server's change was of
                    // their name or place, and bytes written here since are the newer. A file that still has
                    // the bytes that it synced, as one only renamed here, takes the server's other ones,
                    // which are newer, and a new name goes up with them. Where the library can't tell, as of
                    // bytes synced before it kept their checksum, or written by another program since, the
                    // newer copy stays.
                    const bool written = local->actions & SyncAction::Content;
                    const bool serverHasSynced =
                        local->syncedChecksum && ChecksumIs(item.checksum, *local->syncedChecksum);
                    if (written && serverHasSynced &&
                        QFileInfo(QString::fromStdWString(file.wide())).isFile())
                        continue;
                    if (!written && local->syncedChecksum && !serverHasSynced &&
                        Orvane::CP::CalculateCRC32Sum(file) == local->syncedChecksum)
                        return m_unattached = Download{row->item.record, guid, item, figure};
                }
                const QFileInfo info(QString::fromStdWString(file.wide()));
                const std::int64_t localTime = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
                if (!serverWins(localTime, item.updated)) {
                    if (!same)
                        keepLocalFigure(figureItem, guid, item.usn);
                    continue;
                }
            }
            return m_unattached = Download{row->item.record, guid, item, figure};
        }
    }
    return std::nullopt;
}

bool ChunkApplier::takeAsSent(int record, const std::string& guid, const ResourceItem& item)
{
    const Library& library = *m_context.library;
    const SyncItems items = m_context.items();
    const RecordDraft draft = library.records().load(record);
    for (const FileLink& link : FileLink::AllIn(Field::FileAttachments, draft.text(Field::FileAttachments))) {
        if (link.storedName().empty())
            continue;
        const auto row = items.of({SyncItemType::File, record, link.identity()});
        if (!row || !row->guid.empty())
            continue;
        if (const auto sum = SameFile(library.dataFolder().fileOf(link), item)) {
            Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
            SyncItems::sent(transaction, *row, guid, item.usn, sum);
            transaction.commit();
            return true;
        }
    }
    return false;
}

void ChunkApplier::noteSynced(const SyncItem& item, std::uint32_t checksum)
{
    Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
    SyncItems::setSyncedChecksum(transaction, item, checksum);
    transaction.commit();
}

// The figure stays, and goes up in place of the server's one.
void ChunkApplier::keepLocalFigure(const SyncItem& figure, const std::string& guid, std::int64_t usn)
{
    Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
    SyncItems::identify(transaction, figure, guid, usn);
    SyncItems::markChanged(transaction, figure, SyncAction::Content);
    transaction.commit();
}

void ChunkApplier::attach(const Download& download)
{
    m_unattached.reset();
    const CPath downloaded(DownloadFolder() + "/" + QString::fromStdString(download.guid));
    const std::optional<std::uint32_t> checksum = Orvane::CP::CalculateCRC32Sum(downloaded);
    if (const std::wstring mismatch = Mismatch(downloaded, download.item, checksum); !mismatch.empty()) {
        refuse(download, mismatch);
        return;
    }
    try {
        attachDownloaded(download, downloaded, checksum);
    } catch (...) {
        refuse(download);
    }
}

void ChunkApplier::refuseLonger(const Download& download)
{
    refuse(download,
           download.item.size < 0
               ? std::wstring()
               : wLocalString("“%1” was not stored: the online sync service listed it at %2 bytes and "
                              "sent more.",
                              download.item.name, countText(download.item.size)));
}

void ChunkApplier::refuseUnwritten(const Download& download, const std::wstring& reason)
{
    if (m_context.outcome.refusedFile.empty())
        m_context.outcome.refusedByDisk = true;
    refuse(download,
           reason.empty()
               ? wLocalString("“%1” was not stored: it could not be written to the disk.", download.item.name)
               : wLocalString("“%1” was not stored: it could not be written to the disk (%2).",
                              download.item.name, reason));
}

void ChunkApplier::refuse(const Download& download, const std::wstring& why)
{
    m_unattached.reset();
    // The first that the user is told of; the rest are counted.
    if (!why.empty() && m_context.outcome.refusedFile.empty())
        m_context.outcome.refusedFile =
            ToUTF8(why + L" " + wLocalString("It is fetched again at the next sync."));
    // The reference comes again in the next sync, which fetches its files again.
    QFile::remove(DownloadFolder() + "/" + QString::fromStdString(download.guid));
    // A reference that the run brings again, after what it sent, and refused again is still one item.
    if (!m_context.chunks.empty()) {
        const std::int64_t usn = m_context.chunks.front().usn;
        if (m_refusedRecords.insert(download.record).second)
            m_context.failedAt(usn);
        else if (usn > 0)
            m_context.lowestFailedUsn = std::min(m_context.lowestFailedUsn, usn);
    }
    m_fetchFailed = true;
}

void ChunkApplier::attachDownloaded(const Download& download, const CPath& downloaded,
                                    std::optional<std::uint32_t> checksum)
{
    Library& library = *m_context.library;
    const Field field = download.figure ? Field::Figure : Field::FileAttachments;
    const auto local = m_context.items().byGuid(download.guid);
    const auto existing =
        local && local->item.record == download.record ? LinkOf(library, local->item) : std::nullopt;
    BatchMode batch(library);
    FileLink link;
    std::optional<FilesInDoubt> doubts; // Until the reference that uses the new file is stored.
    if (existing) {
        library.dataFolder().replace(*existing, downloaded);
        link = *existing;
    } else {
        link =
            library.dataFolder().addCopy(field, downloaded, SafeName(download.item.name, download.guid),
                                         [&](const FileLink& copy) { doubts.emplace(library).note(copy); });
    }
    QFile::remove(QString::fromStdWString(downloaded.wide()));
    Transaction transaction(library, Transaction::Durability::Deferred);
    if (!existing) {
        std::string before, after;
        library.records().edit(transaction, download.record, TermUpdate::No, [&](RecordDraft& record) {
            before = record.text(field);
            std::vector<FileLink> links =
                download.figure ? std::vector<FileLink>() : FileLink::AllIn(field, before);
            links.push_back(link);
            after = FileLink::FieldText(links);
            record.setText(field, after);
        });
        // A figure that the server's takes the place of goes.
        if (download.figure)
            transaction.afterCommit(
                [&library, field, before, after] { ReleaseFiles(library, field, before, after); });
    }
    const SyncItem item = download.figure ? SyncItem{SyncItemType::Figure, download.record}
                                          : SyncItem{SyncItemType::File, download.record, link.identity()};
    SyncItems::identify(transaction, item, download.guid, download.item.usn);
    if (checksum)
        SyncItems::setSyncedChecksum(transaction, item, *checksum);
    transaction.commit();
}

void ChunkApplier::dropUnattached()
{
    // A download that failed left nothing; one that came whole before the run was cancelled left its file.
    if (const auto download = std::exchange(m_unattached, std::nullopt))
        QFile::remove(DownloadFolder() + "/" + QString::fromStdString(download->guid));
}

void ChunkApplier::finishFetch()
{
    if (m_context.chunks.empty())
        return;
    CSyncChunk chunk = m_context.chunks.front();
    m_context.chunks.pop_front();
    chunk.files.clear();
    chunk.figures.clear();
    const auto row = m_context.items().byGuid(chunk.guid);
    // A reference whose file could not be attached keeps its older number, so that it isn't taken as whole.
    if (!row || std::exchange(m_fetchFailed, false))
        return;
    Transaction transaction(*m_context.library, Transaction::Durability::Deferred);
    settleUsn(transaction, row->item.record, chunk);
    transaction.commit();
}

} // namespace Engine

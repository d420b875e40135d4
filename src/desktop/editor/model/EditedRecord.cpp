/*
 * Holds one reference while it is edited: m_stored is the record as last read or saved, m_record
 * the one with the user's edits, and m_edited the fields where the user's version counts. begin
 * sets all three, the setters change m_record and keep m_edited in step, and store, revert or
 * another begin empties m_edited. When the library's copy changes, refreshWithUserEdits reads it
 * and mergeWith lays the edits over it. The attachment and figure helpers keep their own revert
 * state, which must be committed, reverted or rebased together with the record.
 */
#include "desktop/editor/model/EditedRecord.h"

#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/INotifyChanged.h"

#include <QScopedValueRollback>

#include <algorithm>

using OVServices::IDatabase;

namespace {

CBasePtr<IDatabase> databaseOf(const RecordId& id)
{
    CBasePtr<IDatabase> database;
    FailOnError(GetDatabaseService()->GetDatabase(id, database));
    return database;
}

QMRecord storedRecord(const RecordId& id)
{
    QMRecord record;
    LoadXML(id, record);
    return record;
}

// The URL field is a list, one address a line: the addresses that another stored beside the user's edit of it
// join the edit, and those that the user took out stay out.
CStyledString withAddressesStored(CStyledString edited, std::wstring_view before, std::wstring_view now)
{
    // With "a" before, "a" and "b" now, and an edit of "c", the result is "c" and "b": "a" was
    // known and the user removed it, "b" is new.
    const auto had = Common::NonEmptyLines(before);
    for (const std::wstring_view address : Common::NonEmptyLines(now)) {
        // Split afresh for each address, since appending changes the text that these views point
        // into. It also keeps an address that is stored twice from being added twice.
        const auto lines = Common::NonEmptyLines(edited.text());
        if (std::ranges::find(had, address) != had.end() || std::ranges::find(lines, address) != lines.end())
            continue;
        if (!edited.empty() && !edited.text().ends_with(L'\r'))
            edited += L'\r';
        edited += std::wstring(address);
    }
    return edited;
}

} // namespace

EditedRecord::Files::Files(IDatabase& database, const QMRecord& stored)
    : attachments(database, stored.GetField(Field::FileAttachments)),
      figure(database, stored.GetField(Field::Figure))
{
}

void EditedRecord::load(const RecordId& id)
{
    // The database and the stored record are fetched before begin replaces what is being edited.
    const auto database = databaseOf(id);
    begin(database, id, storedRecord(id));
    FailOnError(GetNotifyChangedRecordService()->RecordWasLoaded(id));
}

void EditedRecord::loadNew(CBasePtr<IDatabase> database)
{
    QMRecord empty;
    // A preference of 0 leaves the type that an empty QMRecord has.
    if (const qint64 preferred = PreferenceDomain::application().integer("DefRefType"))
        empty.SetReferenceType(static_cast<RefType>(preferred));
    begin(std::move(database), {}, std::move(empty));
}

void EditedRecord::clear()
{
    if (hasRecord())
        begin(nullptr, {}, {});
}

void EditedRecord::moveTo(const RecordId& id)
{
    const auto database = databaseOf(id);
    // Added files would stay behind in the other library.
    if (database->GetDataFolder() != m_database->GetDataFolder()) {
        // Must run while m_files still belongs to the old library. The new helpers then start from
        // the stored fields, which the record has gone back to.
        revertFiles();
        m_files = std::make_unique<Files>(*database, m_stored);
    }
    m_database = database;
    m_id = id;
    // Cleared before the refresh, which returns at once for a record that is gone.
    m_isGone = false;
    refreshWithUserEdits();
    emit stateChanged();
}

void EditedRecord::noteDeleted()
{
    m_isGone = true;
    emit stateChanged();
}

bool EditedRecord::isReadOnly() const
{
    // hasRecord() comes first, so that m_database isn't used when there is no record.
    return !hasRecord() || m_isLocked || isInTrash() || m_database->IsReadOnly();
}

void EditedRecord::setLocked(bool locked)
{
    if (std::exchange(m_isLocked, locked) != locked)
        emit stateChanged();
}

const QMRecord& EditedRecord::record()
{
    // Listeners can hand over pending typing through commitTyping before the record is read. Code
    // that reads m_record directly skips this step.
    if (recordChanged())
        emit aboutToBeRead();
    return m_record;
}

void EditedRecord::setField(Field field, CStyledString value)
{
    const CStyledString before = this->field(field);
    if (isReadOnly() || value == before)
        return;
    m_record.SetField(field, std::move(value));
    // Compares what the record now holds, as value has been moved from. With "A" stored, setting
    // "B" marks the field as edited and setting "A" again clears the mark.
    noteEdited(field, m_record.GetField(field) == m_stored.GetField(field));
    emit fieldReplaced(field, before);
    emit contentChanged();
}

void EditedRecord::setType(RefType type)
{
    // Asking through record() brings pending typing in before the type changes.
    if (isReadOnly() || type == record().GetReferenceType())
        return;
    m_record.SetReferenceType(type);
    noteEdited(Field::ReferenceType, type == m_stored.GetReferenceType());
    emit contentChanged();
}

// The function gets a copy of the value and isn't called for a read-only record. When it returns
// false its changes are dropped; when it returns true so does this method, even if the value came
// out the same.
bool EditedRecord::changeField(Field field, const std::function<bool(CStyledString&)>& change)
{
    CStyledString value = this->field(field);
    if (isReadOnly() || !change(value))
        return false;
    setField(field, std::move(value));
    return true;
}

void EditedRecord::commitTyping(Field field, CStyledString value)
{
    // Unlike setField this emits neither fieldReplaced nor contentChanged, and it doesn't call
    // record(), so a listener of aboutToBeRead can use it without starting another round.
    m_record.SetField(field, std::move(value));
    noteEdited(field, m_record.GetField(field) == m_stored.GetField(field));
}

void EditedRecord::setMark(Field field, const std::wstring& text)
{
    if (!canMark())
        return;
    // A record without an id has nothing in the library to write to, so the mark waits in m_record
    // until the record is stored.
    if (!m_id) {
        m_record.SetField(field, text);
        emit contentChanged();
        return;
    }
    const auto records = GetDatabaseService()->CreateRecordList({&m_id, 1});
    // For a stored record the mark goes to the library at once and comes back through the refresh.
    // It isn't entered in m_edited, so marking doesn't count as an unsaved edit.
    FailOnError(GetDatabaseExtension()->SetField(*records, field, Common::ToUTF8(text), nullptr));
    refreshWithUserEdits();
}

void EditedRecord::store()
{
    // Takes in what others have stored since the last read; otherwise writing the whole record
    // would put their fields back to older values.
    refreshWithUserEdits();
    {
        // Whoever hears of the change may call back, before the edits are known to be stored.
        const QScopedValueRollback saving(m_isSaving, true);
        m_id = StoreXML(*m_database, m_id, QMRecord(record()), Common::Preferences::bUpdateTermsOnEntry);
    }
    // Reached after StoreXML has returned, so a failure that leaves the method there keeps the
    // edits marked. The helpers commit against the values just stored.
    m_edited.clear();
    m_stored = m_record;
    pdfFieldHelper().CommitChanges(m_stored.GetField(Field::FileAttachments));
    imageFieldHelper().CommitChanges(m_stored.GetField(Field::Figure));
    RunReportingFailures([this] { refreshWithUserEdits(); }); // For its number and dates.
    ReportOnError(GetNotifyChangedRecordService()->RecordWasSaved(m_id));
    emit saved();
    emit stateChanged();
}

void EditedRecord::revert()
{
    if (!hasRecord())
        return;
    m_edited.clear();
    // Set without going through record(), so pending typing isn't collected: it is to be discarded
    // with the other edits.
    m_record = m_stored;
    pdfFieldHelper().RevertChanges();
    imageFieldHelper().RevertChanges();
    emit loaded();
    emit stateChanged();
}

void EditedRecord::revertFiles()
{
    // Called for its signal: the other edits are kept, so pending typing must reach m_record
    // before loaded is emitted.
    record();
    for (const Field field : {Field::FileAttachments, Field::Figure}) {
        m_edited.erase(field);
        m_record.SetField(field, m_stored.GetField(field));
    }
    pdfFieldHelper().RevertChanges();
    imageFieldHelper().RevertChanges();
    emit loaded();
    emit stateChanged();
}

void EditedRecord::refreshWithUserEdits()
{
    // A record without an id has no stored copy to read. During a save m_stored is still the old
    // one, and a merge would treat the user's own saved edits as someone else's.
    if (!m_id || m_isGone || m_isSaving)
        return;
    QMRecord stored;
    if (!LoadXMLIfThere(m_id, stored))
        return noteDeleted(); // Gone before its library has told us.
    // An unchanged copy causes no merge and no contentChanged.
    if (!(stored == m_stored))
        mergeWith(std::move(stored));
}

void EditedRecord::begin(CBasePtr<IDatabase> database, const RecordId& id, QMRecord stored)
{
    // The helpers are built first, because the next lines move both database and stored away.
    m_files = database ? std::make_unique<Files>(*database, stored) : nullptr;
    m_database = std::move(database);
    m_id = id;
    m_stored = m_record = std::move(stored);
    m_edited.clear();
    m_isNew = !id;
    m_isGone = false;
    emit loaded();
    emit stateChanged();
}

void EditedRecord::mergeWith(QMRecord stored)
{
    QMRecord merged = stored;
    // Read before the loop, since aboutToBeRead may lead to noteEdited, which changes the m_edited
    // that the loop runs over.
    const QMRecord& edits = record();
    // Fields that aren't in m_edited take the newly stored value. Where both sides changed a field
    // the user's value wins, except that attachments and addresses are combined.
    for (const Field field : m_edited) {
        if (field == Field::ReferenceType)
            merged.SetReferenceType(edits.GetReferenceType());
        else if (field == Field::FileAttachments)
            merged.SetField(field,
                            pdfFieldHelper().MergeWithSaved(edits.GetField(field), stored.GetField(field)));
        else if (field == Field::Url)
            merged.SetField(field, withAddressesStored(edits.GetField(field), m_stored.GetField(field).text(),
                                                       stored.GetField(field).text()));
        else
            merged.SetField(field, edits.GetField(field));
    }
    // A later revert must go back to the newly stored files. m_stored is replaced after the loop,
    // which needs the old one to tell which addresses are new.
    pdfFieldHelper().SetRevertFrame(stored.GetField(Field::FileAttachments));
    imageFieldHelper().SetRevertFrame(stored.GetField(Field::Figure));
    m_stored = std::move(stored);
    m_record = std::move(merged);
    emit contentChanged();
}

void EditedRecord::markEdited(Field field)
{
    // Signals just the first edit of a field, not each further change to it.
    if (m_edited.insert(field).second)
        emit stateChanged();
}

void EditedRecord::noteEdited(Field field, bool isAsStored)
{
    // Attachments and figure stay marked even when their text equals the stored one, until a store
    // or revert has also settled the helpers' changes.
    if (!isAsStored || field == Field::FileAttachments || field == Field::Figure)
        markEdited(field);
    else if (m_edited.erase(field) > 0)
        emit stateChanged();
}

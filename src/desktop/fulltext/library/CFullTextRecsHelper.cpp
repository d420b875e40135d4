#include "desktop/fulltext/library/CFullTextRecsHelper.h"

#include "desktop/fulltext/library/CFFTGroupSet.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/attachments/UrlField.h"
#include "desktop/shell/editing/IReferenceEditor.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"

#include <QScopeGuard>

#include <mutex>

using namespace OVServices;

CFullTextRecsHelper::CFullTextRecsHelper(ILibraryWindow& library, CFFTGroupSet& groups)
    : m_library(&library), m_groups(groups)
{
}

bool CFullTextRecsHelper::RecordExists(const RecordId& id) const
{
    if (!id || !m_library)
        return false;
    RecordId found;
    return m_library->getUserDatabase()->GetRecordID(id.number, found) == Status::Ok && found == id;
}

CBasePtr<IRecordList> CFullTextRecsHelper::MakeRecordList(const RecordId& id) const
{
    CBasePtr<IRecordList> list = GetDatabaseService()->CreateRecordList();
    ReportOnError(list->AddRecord(id));
    return list;
}

bool CFullTextRecsHelper::OnGetRec(const RecordId& id, Record& out)
{
    if (!RecordExists(id))
        return false;
    bool read = false;
    RunReportingFailures([&] {
        // A record that a window shows is searched as it is there, with the user's edits.
        const auto* editors = m_library->providers().find<IReferenceEditors>();
        if (const IReferenceEditor* editor = editors ? editors->getOpenEditor(id) : nullptr)
            out.record = editor->record();
        else
            LoadXML(id, out.record);
        out.referenceText = RecordXmlDocument(out.record);
        CBasePtr<Quillmark::IPdfCollection> files;
        if (GetDatabaseExtension()->GetPdfCollection(*m_library->getUserDatabase(), files) == Status::Ok) {
            const std::string links = Common::ToUTF8(out.record.GetField(Field::FileAttachments).text());
            for (const auto& link : files->GetLinks(links))
                out.attachments.push_back(
                    CPath(link.path.empty() ? link.link : link.path).get_item(CPath::item_name).wide());
        }
        read = true;
    });
    return read;
}

// One PDF on its way into the library: its file is written on a thread of the pool, the record stored on
// the main thread without waiting for the disk, and the disk waited for on the pool again. What the pool
// uses belongs to it while it holds `writing`, and to the main thread otherwise.
struct CFullTextRecsHelper::Attaching {
    RecordId id;
    std::wstring fileName;
    std::wstring url; // Where it was found, when that may be kept.
    FullTextFile file;
    QMRecord record;
    CStyledString savedLinks; // The field as it was when the file went to be written.
    CStyledString links;      // With the new file's link, once it is written.
    std::unique_ptr<CPdfFieldHelper> files;
    OVServices::IDatabase* library = nullptr; // The window's, which outlives this.
    AttachDone done;
    std::mutex writing;
    bool givenUp = false;
};

CFullTextRecsHelper::~CFullTextRecsHelper()
{
    GiveUpAttaching();
}

bool CFullTextRecsHelper::StartAttaching(const RecordId& id, const std::wstring& fileName,
                                         const std::wstring& url, FullTextFile file, AttachDone done)
{
    auto attaching = std::make_shared<Attaching>();
    bool started = false;
    RunReportingFailures([&] {
        LoadXML(id, attaching->record);
        attaching->savedLinks = attaching->links = attaching->record.GetField(Field::FileAttachments);
        attaching->files = std::make_unique<CPdfFieldHelper>(*m_library->getUserDatabase(), attaching->links);
        started = attaching->files->HasRoomForLink(attaching->links);
    });
    if (!started)
        return false;
    attaching->id = id;
    attaching->fileName = fileName;
    attaching->url = url;
    attaching->file = std::move(file);
    attaching->done = std::move(done);
    attaching->library = m_library->getUserDatabase().get();
    m_attaching.push_back(attaching);
    m_worker.InvokeAsynch<bool>(
        [attaching] {
            const std::scoped_lock lock(attaching->writing);
            // Named as the user's preference names any PDF that is attached.
            const Quillmark::RenameOptions asPreferred;
            const FullTextFile& file = attaching->file;
            return !attaching->givenUp &&
                   (file.path.empty()
                        ? attaching->files->WriteLink(attaching->links, attaching->record,
                                                      attaching->fileName, file.bytes, asPreferred)
                        : attaching->files->CopyLink(attaching->links, attaching->record, attaching->fileName,
                                                     file.path, asPreferred));
        },
        [this, attaching](bool written) { StoreAttaching(attaching, written); },
        [this, attaching](const std::exception_ptr&) { StoreAttaching(attaching, false); });
    return true;
}

void CFullTextRecsHelper::StoreAttaching(const std::shared_ptr<Attaching>& attaching, bool written)
{
    if (std::ranges::find(m_attaching, attaching) == m_attaching.end())
        return; // Given up meanwhile.
    const bool stored = written && !attaching->done.expired() && m_library && RecordExists(attaching->id) &&
                        StoreAttached(*attaching);
    // Unless the record has it now, the file goes, and so does what was downloaded.
    attaching->files.reset();
    attaching->file = {};
    if (!stored)
        return FinishAttaching(attaching, false);
    m_worker.InvokeAsynch<bool>(
        [attaching] {
            const std::scoped_lock lock(attaching->writing);
            return !attaching->givenUp && attaching->library->SyncCommitted() == Status::Ok;
        },
        [this, attaching](bool) { FinishAttaching(attaching, true); },
        [this, attaching](const std::exception_ptr&) { FinishAttaching(attaching, true); });
}

void CFullTextRecsHelper::FinishAttaching(const std::shared_ptr<Attaching>& attaching, bool attached)
{
    if (std::erase(m_attaching, attaching) == 0)
        return;
    if (attached)
        m_groups.AddRecordsToGroup(*MakeRecordList(attaching->id), CFFTGroupSet::kFoundPdfs);
    if (const auto done = attaching->done.lock())
        (*done)(attached);
}

bool CFullTextRecsHelper::StoreAttached(Attaching& attaching)
{
    bool stored = false;
    RunReportingFailures([&] {
        QMRecord record;
        LoadXML(attaching.id, record);
        // Someone may have changed the field while the file was being written.
        const CStyledString& saved = record.GetField(Field::FileAttachments);
        const CStyledString links = saved.text() == attaching.savedLinks.text()
                                        ? attaching.links
                                        : attaching.files->MergeWithSaved(attaching.links, saved);
        record.SetField(Field::FileAttachments, links);
        // The first line names the file that was found last, as it is stored, so that the next search knows
        // it, renamed or not. The new link is the field's last.
        const std::wstring storedName = attaching.files->GetInfo(attaching.links).back().name();
        const std::wstring& names = record.GetField(Field::OriginalFileNames).text();
        const size_t rest = names.find_first_of(L"\r\n");
        record.SetField(Field::OriginalFileNames,
                        storedName + (rest == std::wstring::npos ? L"" : names.substr(rest)));
        CStyledString addresses = record.GetField(Field::Url);
        if (UpdateUrlField(addresses, attaching.url, true))
            record.SetField(Field::Url, addresses);
        // The pool waits for the disk.
        const CBasePtr<OVServices::IDatabase> library = m_library->getUserDatabase();
        FailOnError(library->SetSyncDeferred(true));
        const auto synced = qScopeGuard([&] { std::ignore = library->SetSyncDeferred(false); });
        StoreXML(*library, attaching.id, record, false);
        attaching.files->CommitChanges(links);
        stored = true;
    });
    return stored;
}

void CFullTextRecsHelper::GiveUpAttaching()
{
    for (const auto& attaching : std::exchange(m_attaching, {})) {
        {
            // A file being written, or the disk being waited for, is waited for; what hasn't begun never
            // will.
            const std::scoped_lock lock(attaching->writing);
            attaching->givenUp = true;
        }
        attaching->files.reset();
    }
}

void CFullTextRecsHelper::OnAttachFile(const RecordId& id, const std::wstring& fileName,
                                       const std::wstring& url, FullTextFile file, bool alreadyAttached,
                                       AttachDone done)
{
    const auto answer = [&](bool attached) {
        if (attached)
            m_groups.AddRecordsToGroup(*MakeRecordList(id), CFFTGroupSet::kFoundPdfs);
        if (const auto waiting = done.lock())
            (*waiting)(attached);
    };
    if (!RecordExists(id))
        return answer(false);
    if (alreadyAttached)
        return answer(true);
    // Stored also when an editor shows the record, which takes it in beside the user's edits: made one of
    // them, the file would be offered to the user to save, and go with Don't Save.
    if (!StartAttaching(id, fileName, url, std::move(file), done))
        answer(false);
}

bool CFullTextRecsHelper::OnAttachUrl(const RecordId& id, const std::wstring& url)
{
    if (!RecordExists(id) || url.empty())
        return false;
    bool attached = false, found = false;
    RunReportingFailures([&] {
        QMRecord record;
        LoadXML(id, record);
        CStyledString text = record.GetField(Field::Url);
        // Found where the record already keeps it, as a PDF that it already has is found.
        found = !UpdateUrlField(text, url, true);
        if (found)
            return;
        record.SetField(Field::Url, text);
        StoreXML(*m_library->getUserDatabase(), id, record, false);
        attached = found = true;
    });
    if (found)
        m_groups.AddRecordsToGroup(*MakeRecordList(id), CFFTGroupSet::kFoundUrls);
    return attached;
}

void CFullTextRecsHelper::OnNotFound(const RecordId& id)
{
    if (RecordExists(id))
        m_groups.AddRecordsToGroup(*MakeRecordList(id), CFFTGroupSet::kNotFound);
}

void CFullTextRecsHelper::OnRecComplete(const RecordId& id)
{
    if (m_library)
        m_groups.RemoveRecordsFromGroup(*MakeRecordList(id), CFFTGroupSet::kSearch);
}

void CFullTextRecsHelper::OnComplete()
{
    if (m_library)
        m_groups.RemoveGroup(CFFTGroupSet::kSearch);
}

void CFullTextRecsHelper::AddToSearchAutogroup(const IRecordList& records)
{
    if (records.GetCount() <= 0)
        return;
    m_paused = false;
    m_groups.AddRecordsToGroup(records, CFFTGroupSet::kSearch);
}

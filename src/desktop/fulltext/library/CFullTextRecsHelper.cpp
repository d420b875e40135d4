#include "desktop/fulltext/library/CFullTextRecsHelper.h"

#include "desktop/fulltext/library/CFFTGroupSet.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/editing/IReferenceEditor.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"

using namespace OVServices;

namespace {

// A URL field holds each address on a line of its own.
bool AlreadyHasUrl(const std::wstring& text, const std::wstring& url)
{
    for (size_t at = text.find(url); at != std::wstring::npos; at = text.find(url, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == L'\r' || text[at - 1] == L'\n';
        const size_t end = at + url.size();
        if (starts && (end == text.size() || text[end] == L'\r' || text[end] == L'\n'))
            return true;
    }
    return false;
}

} // namespace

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

bool CFullTextRecsHelper::AttachToRecord(const RecordId& id, const std::wstring& fileName,
                                         std::string_view data)
{
    const auto* editors = m_library->providers().find<IReferenceEditors>();
    if (IReferenceEditor* editor = editors ? editors->getOpenEditor(id) : nullptr) {
        // The window shows the record: the file joins its edits, as one that the user attached would.
        const CTemporaryFolder folder;
        const CPath file = folder / CPath(fileName);
        return !file.empty() && CFileUtils::write(file, data) && editor->doAppendPdfLink(file, true, true);
    }
    bool attached = false;
    RunReportingFailures([&] {
        QMRecord record;
        LoadXML(id, record);
        CStyledString links = record.GetField(Field::FileAttachments);
        const auto library = m_library->getUserDatabase();
        CPdfFieldHelper files(*library, links);
        if (!files.AppendLink(links, record, fileName, data, {Quillmark::RenameOptions::Scheme::KeepName}))
            return;
        record.SetField(Field::FileAttachments, links);
        // The first line names the file that was found last.
        const std::wstring& names = record.GetField(Field::OriginalFileNames).text();
        const size_t rest = names.find_first_of(L"\r\n");
        record.SetField(Field::OriginalFileNames,
                        fileName + (rest == std::wstring::npos ? L"" : names.substr(rest)));
        StoreXML(*library, id, record, false);
        files.CommitChanges(links);
        attached = true;
    });
    return attached;
}

bool CFullTextRecsHelper::OnAttachFile(const RecordId& id, const std::wstring& fileName, const std::wstring&,
                                       std::string_view data, bool alreadyAttached)
{
    if (!RecordExists(id) || (!alreadyAttached && !AttachToRecord(id, fileName, data)))
        return false;
    m_groups.AddRecordsToGroup(*MakeRecordList(id), CFFTGroupSet::kFoundPdfs);
    return true;
}

bool CFullTextRecsHelper::OnAttachUrl(const RecordId& id, const std::wstring& url)
{
    if (!RecordExists(id) || url.empty())
        return false;
    bool attached = false;
    const auto* editors = m_library->providers().find<IReferenceEditors>();
    if (IReferenceEditor* editor = editors ? editors->getOpenEditor(id) : nullptr) {
        attached = editor->doAttachUrl(url, true);
    } else {
        RunReportingFailures([&] {
            QMRecord record;
            LoadXML(id, record);
            CStyledString text = record.GetField(Field::Url);
            if (AlreadyHasUrl(text.text(), url))
                return;
            if (!text.text().empty() && !text.text().ends_with(L'\r'))
                text += L'\r';
            text += url;
            record.SetField(Field::Url, text);
            StoreXML(*m_library->getUserDatabase(), id, record, false);
            attached = true;
        });
    }
    if (attached)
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

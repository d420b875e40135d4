/*
 * Edits a field that holds one link per line, by handing its text to the library's PDF collection
 * and taking back the changed text. The operations that add, delete, rename or convert links all
 * go through change, which also carries m_addedLinks, the record of what this edit has added.
 * m_revertFrame is the field as last stored. CommitChanges and RevertChanges compare the two to
 * tell the collection which files may go, so the frame has to follow each store of the record. The
 * remaining methods read the links through GetInfo, open or copy their files, or ask the user for
 * one.
 */
#include "desktop/shell/attachments/CPdfFieldHelper.h"

#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/files/FilePanel.h"
#include "foundation/files/OpenLibraryFiles.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/forms/WrappingCheckBox.h"
#include "widgets/urls/QMURL.h"

#include <QCheckBox>
#include <QMimeData>
#include <QUrl>

using Common::ToUTF8;
using Common::UTF8ToWide;
using namespace Quillmark;

namespace {

// The returned function holds a reference to the record, so it must not outlive it; here it is
// passed straight into a collection call. The reference type is given as its number in digits,
// other fields as their text.
IPdfCollection::FieldTexts fieldTextsOf(const QMRecord& record)
{
    return [&record](Field field) {
        return field == Field::ReferenceType ? std::to_string(static_cast<int>(record.GetReferenceType()))
                                             : ToUTF8(record.GetField(field).text());
    };
}

} // namespace

// A web address has no path and is shown whole; a file is shown by the last part of its path.
std::wstring CPdfFieldHelper::LinkInfoRec::name() const
{
    return path.empty() ? linkText : path.copy_unicode_item(CPath::item_name);
}

CPdfFieldHelper::CPdfFieldHelper(OVServices::IDatabase& database, const CStyledString& savedText)
{
    // The other methods use m_collection without a check, so it has to be there before anything
    // else happens.
    FailOnError(GetDatabaseExtension()->GetPdfCollection(database, m_collection));
    SetRevertFrame(savedText);
}

// A file that can't be removed only takes up room, so these two don't report it.
void CPdfFieldHelper::CommitChanges(const CStyledString& savedText)
{
    const std::string saved = ToUTF8(savedText.text());
    // In one call, which settles the edit: the files that the field had, and those added since, but for what
    // it holds now. The engine keeps what a stored record uses.
    std::string given = std::exchange(m_revertFrame, saved);
    // With A stored, B added and only B saved, given is A and B on two lines and saved is B, so A
    // is what the field no longer has. Emptying m_addedLinks here leaves the destructor's
    // RevertChanges nothing to do.
    if (!m_addedLinks.empty())
        given += '\r' + std::exchange(m_addedLinks, {});
    std::ignore = m_collection->UpdateFiles(given, saved);
}

void CPdfFieldHelper::RevertChanges()
{
    // Only files added during the edit are offered up, measured against the stored text. A file
    // whose link was merely deleted in the edit isn't among them, as the stored record still has
    // it.
    if (!m_addedLinks.empty())
        std::ignore = m_collection->UpdateFiles(std::exchange(m_addedLinks, {}), m_revertFrame);
}

// A three-way merge with m_revertFrame as the base. With base A, B, edited A, C and saved A, B, D,
// the link B is dropped because the edit removed it, D stays, and C is put at the end: A, D, C.
// Links are compared as whole lines, so a renamed link counts as one removed and one added.
CStyledString CPdfFieldHelper::MergeWithSaved(const CStyledString& editedText, const CStyledString& savedText)
{
    const std::wstring baseText = UTF8ToWide(m_revertFrame);
    const auto base = Common::NonEmptyLines(baseText);
    const auto edited = Common::NonEmptyLines(editedText.text());
    const auto holds = [](const auto& links, std::wstring_view link) {
        return std::ranges::find(links, link) != links.end();
    };

    auto merged = Common::NonEmptyLines(savedText.text());
    std::erase_if(merged, [&](std::wstring_view link) { return holds(base, link) && !holds(edited, link); });
    for (const std::wstring_view link : edited) {
        if (!holds(base, link) && !holds(merged, link))
            merged.push_back(link);
    }
    // Done only after the old frame has served as the base. A link that the edit removed but
    // savedText still has is thus in the new frame, and the next commit can give up its file.
    // m_addedLinks stays as it is, so a revert still covers the added files.
    SetRevertFrame(savedText);
    return Common::Join(merged, L"\r");
}

void CPdfFieldHelper::SetRevertFrame(const CStyledString& savedText)
{
    m_revertFrame = ToUTF8(savedText.text());
}

bool CPdfFieldHelper::AppendLink(CStyledString& fieldText, const QMRecord& record, const CPath& file,
                                 bool relative, bool quiet)
{
    const Status status = append(fieldText, record, {.path = file.utf8()}, relative, {});
    // Cancelled means that hasRoomFor has already told the user about the limit, so a second
    // message is left out. That first message appears even when quiet is set.
    if (status != Status::Ok && status != Status::Cancelled && !quiet)
        PresentError(wLocalString("IDS_PDF_LINK_NOT_ADDED"));
    return status == Status::Ok;
}

bool CPdfFieldHelper::AppendLink(CStyledString& fieldText, const QMRecord& record, const std::wstring& name,
                                 std::string_view bytes, const RenameOptions& options)
{
    return append(fieldText, record, {.name = ToUTF8(name), .bytes = bytes}, true, options) == Status::Ok;
}

bool CPdfFieldHelper::WriteLink(CStyledString& fieldText, const QMRecord& record, const std::wstring& name,
                                std::string_view bytes, const RenameOptions& options)
{
    // Calls add rather than append, because the limit check in append can put up an alert, which
    // must not happen on another thread. The caller has to ask HasRoomForLink first. Nothing here
    // locks m_addedLinks, hence the rule that nobody else uses the helper meanwhile.
    return add(fieldText, record, {.name = ToUTF8(name), .bytes = bytes}, true, options) == Status::Ok;
}

bool CPdfFieldHelper::CopyLink(CStyledString& fieldText, const QMRecord& record, const std::wstring& name,
                               const CPath& file, const RenameOptions& options)
{
    return add(fieldText, record, {.path = file.utf8(), .name = ToUTF8(name)}, true, options) == Status::Ok;
}

bool CPdfFieldHelper::AppendLinks(CStyledString& fieldText, const QMRecord& record,
                                  const std::vector<CPath>& files)
{
    // The whole batch must fit, or none of it is tried. With a limit of 10 and 8 links in the
    // field, 3 files are refused together although 2 would fit, and the user sees one message
    // instead of one per file.
    if (files.empty() || !hasRoomFor(static_cast<int>(files.size()), fieldText))
        return false;
    bool added = false;
    for (const CPath& file : files) {
        const Status status = append(fieldText, record, {.path = file.utf8()}, GetCopyToPdfFolderPref(), {});
        added |= status == Status::Ok;
        // Files added before the failing one stay in the field, so the answer can be true even
        // after an error was shown. Cancelled neither stops the loop nor shows a message here.
        if (status != Status::Ok && status != Status::Cancelled) {
            PresentError(
                wLocalString(files.size() == 1 ? "IDS_PDF_LINK_NOT_ADDED" : "IDS_PDF_LINKS_NOT_ADDED"));
            break;
        }
    }
    return added;
}

bool CPdfFieldHelper::DeleteLink(int index, CStyledString& fieldText)
{
    return change(fieldText, [&](Edit& edit) { return m_collection->DeleteLink(index, edit); }) == Status::Ok;
}

bool CPdfFieldHelper::RenameLink(int index, const std::wstring& name, CStyledString& fieldText)
{
    const auto rename = [&](Edit& edit) { return m_collection->RenameLink(index, ToUTF8(name), edit); };
    return change(fieldText, rename) == Status::Ok;
}

bool CPdfFieldHelper::RenameLinks(CStyledString& fieldText, const QMRecord& record,
                                  std::span<const int> indexes, const RenameOptions& options,
                                  LinkCounts& counts)
{
    // The counts may run on over many records, so only growth during this call tells whether this
    // field changed. With 5 on entry and 5 afterwards the answer is false, even though the
    // operation succeeded.
    const int before = counts.changed;
    const auto rename = [&](Edit& edit) {
        return m_collection->RenameLinks(indexes, options, fieldTextsOf(record), edit, counts);
    };
    return ReportOnError(change(fieldText, rename)) && counts.changed > before;
}

bool CPdfFieldHelper::MakeRelative(CStyledString& fieldText, const QMRecord& record, LinkCounts& counts)
{
    const int before = counts.changed;
    const auto convert = [&](Edit& edit) {
        return m_collection->MakeRelative(fieldTextsOf(record), edit, counts);
    };
    return ReportOnError(change(fieldText, convert)) && counts.changed > before;
}

std::vector<CPdfFieldHelper::LinkInfoRec> CPdfFieldHelper::GetInfo(const CStyledString& fieldText) const
{
    std::vector<LinkInfoRec> links;
    // The position in this list is the index that linkAt and CanRenameRelativePdfs use. The text
    // is parsed anew at each call, so an index holds only for the text it was taken from.
    for (const auto& link : m_collection->GetLinks(ToUTF8(fieldText.text())))
        links.push_back({UTF8ToWide(link.link), link.path, link.relative});
    return links;
}

bool CPdfFieldHelper::CanMakeRelative(const CStyledString& fieldText) const
{
    // Web addresses are left out by their empty path, as there is no file to bring into the
    // library's folder.
    return std::ranges::any_of(GetInfo(fieldText),
                               [](const LinkInfoRec& link) { return !link.relative && !link.path.empty(); });
}

bool CPdfFieldHelper::CanRenameRelativePdfs(const CStyledString& fieldText,
                                            std::span<const int> indexes) const
{
    const auto links = GetInfo(fieldText);
    for (int index = 0; index < std::ssize(links); ++index) {
        // One fitting link is enough. Since the loop runs over the links and not over the indexes,
        // an index past the end matches nothing and does no harm.
        const bool isChosen = indexes.empty() || std::ranges::find(indexes, index) != indexes.end();
        if (isChosen && links[index].relative && IsPdfFile(links[index].path))
            return true;
    }
    return false;
}

void CPdfFieldHelper::LaunchLink(const CStyledString& fieldText, int index) const
{
    if (const auto link = linkAt(fieldText, index))
        link->path.empty() ? QMURL::LaunchURL(link->linkText) : QMURL::LaunchFile(link->path);
}

bool CPdfFieldHelper::CanSavePdfAs(const CStyledString& fieldText, int index) const
{
    const auto link = linkAt(fieldText, index);
    return link && link->path.exists();
}

void CPdfFieldHelper::RunSavePdfAsDlg(const CStyledString& fieldText, int index, QWidget* window) const
{
    const auto link = linkAt(fieldText, index);
    if (!link || !link->path.exists())
        return;
    FilePanel panel{.kind = FilePanel::Kind::Save,
                    .title = wLocalString("Save Attachment As"),
                    .purpose = "SaveAttachment",
                    .name = link->name(),
                    .parent = window};
    // A file without an extension leaves the panel's types at their default.
    if (const std::wstring extension = link->path.copy_unicode_item(CPath::item_extension);
        !extension.empty())
        panel.types = {{wLocalString("%1 Files", Orvane::ToUpper(extension)), {extension}},
                       {wLocalString("All Files"), {}}};
    // The text may change while the panel is up.
    const CStyledString linkText(link->linkText);
    // linkText holds the chosen link alone, so its index is 0 whatever index was in the full
    // field.
    if (const auto chosen = PresentFilePanel(std::move(panel)))
        SavePdfAs(linkText, 0, chosen.path());
}

void CPdfFieldHelper::SavePdfAs(const CStyledString& fieldText, int index, const CPath& destination) const
{
    // The copy takes no place of a library that is open, nor of a part of one, and the user is told why.
    if (const std::wstring refusal = OpenLibraryFiles::Refusal(destination.canonical().native());
        !refusal.empty())
        return PresentError(refusal);
    // An attachment can be a folder, which needs a copy of its own kind. An index that names no
    // link leaves copied false and ends in the same message as a failed copy.
    const auto link = linkAt(fieldText, index);
    const bool copied = link && (link->path.is_directory() ? CDir::copy(link->path, destination)
                                                           : CFileUtils::copy(link->path, destination, true));
    if (!copied)
        PresentError(wLocalString("IDS_ATTACHMENT_NOT_COPIED"));
}

std::optional<CPdfFieldHelper::LinkChoice> CPdfFieldHelper::RunLinkToPdfDlg(QWidget* window)
{
    WrappingCheckBox createRelativeLink(qLocalString("IDS_CREATE_RELATIVE_LINK"));
    // The preference only sets the box's first state. What the user ticks goes back in the
    // LinkChoice and isn't written to the preference here.
    createRelativeLink.setChecked(GetCopyToPdfFolderPref());
    const auto chosen = PresentFilePanel({.title = wLocalString("Select a file to link to the reference"),
                                          .purpose = "Attach",
                                          .accessory = &createRelativeLink,
                                          .parent = window});
    if (!chosen)
        return std::nullopt;
    return LinkChoice{chosen.path(), createRelativeLink.isChecked()};
}

bool CPdfFieldHelper::GetCopyToPdfFolderPref()
{
    return Common::Preferences::bPdfCreateRelativeLinks;
}

std::vector<CPath> CPdfFieldHelper::FilesIn(const QMimeData* data)
{
    std::vector<CPath> files;
    // Null data gives an empty list, and so do URLs that are all web addresses.
    for (const QUrl& url : data ? data->urls() : QList<QUrl>()) {
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile());
    }
    return files;
}

bool CPdfFieldHelper::IsPdfFile(const CPath& path)
{
    // Judged by the extension alone; the file isn't opened and need not exist.
    return HasPathExtension(path, {L"pdf"});
}

Status CPdfFieldHelper::change(CStyledString& fieldText, const std::function<Status(Edit&)>& operation)
{
    // The operation works on copies of the text and of m_addedLinks. Both are taken over together
    // and only on Ok, so a failure halfway leaves the field and the record of added files matching
    // each other.
    Edit edit{ToUTF8(fieldText.text()), m_addedLinks};
    const Status status = operation(edit);
    if (status == Status::Ok) {
        fieldText = UTF8ToWide(edit.fieldText);
        m_addedLinks = edit.addedLinks;
    }
    return status;
}

Status CPdfFieldHelper::append(CStyledString& fieldText, const QMRecord& record,
                               const IPdfCollection::Source& source, bool relative,
                               const RenameOptions& options)
{
    if (!hasRoomFor(1, fieldText))
        return Status::Cancelled;
    return add(fieldText, record, source, relative, options);
}

Status CPdfFieldHelper::add(CStyledString& fieldText, const QMRecord& record,
                            const IPdfCollection::Source& source, bool relative, const RenameOptions& options)
{
    return change(fieldText, [&](Edit& edit) {
        return m_collection->AddLink(source, relative, options, fieldTextsOf(record), edit);
    });
}

bool CPdfFieldHelper::hasRoomFor(int count, const CStyledString& fieldText) const
{
    const int limit = m_collection->GetLinkLimit();
    // Reaching the limit exactly is allowed: with a limit of 10, 9 links and 1 more pass, 10 and 1
    // more don't. Web addresses count like files.
    if (std::ssize(GetInfo(fieldText)) + count <= limit)
        return true;
    PresentError(wLocalString("IDS_PDF_EXCEEDS_EXACT_LINK_LIMIT", limit));
    return false;
}

std::optional<CPdfFieldHelper::LinkInfoRec> CPdfFieldHelper::linkAt(const CStyledString& fieldText,
                                                                    int index) const
{
    const auto links = GetInfo(fieldText);
    // Answers a copy, since the list is gone when this returns. Negative indexes and those past
    // the end give nullopt, which the callers rely on instead of checking for themselves.
    return index >= 0 && index < std::ssize(links) ? std::optional(links[index]) : std::nullopt;
}

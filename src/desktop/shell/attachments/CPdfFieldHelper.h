#pragma once

#include "foundation/files/CPath.h"
#include "foundation/record/QMRecord.h"
#include "services/IPdfCollection.h"

class QMimeData;
class QWidget;

namespace OVServices {
class IDatabase;
}

// Changes the text of one record's File Attachments field, and keeps the library's files in step with it.
// It stores no record: store that, then call CommitChanges. Files added since the last commit are given up
// by RevertChanges and by the destructor. An operation that answers false has left the text as it was.
class CPdfFieldHelper {
public:
    struct LinkInfoRec {
        std::wstring linkText;
        CPath path;            // It need not exist; empty for a web address.
        bool relative = false; // The file lies in the library's own folder.

        std::wstring name() const;
    };

    struct LinkChoice {
        CPath file;
        bool relative;
    };

    // `savedText` is the field as the library holds it.
    CPdfFieldHelper(OVServices::IDatabase& database, const CStyledString& savedText);
    ~CPdfFieldHelper() { RevertChanges(); }
    CPdfFieldHelper(const CPdfFieldHelper&) = delete;
    CPdfFieldHelper& operator=(const CPdfFieldHelper&) = delete;

    // Gives up the files that the field, as now stored, no longer has.
    void CommitChanges(const CStyledString& savedText);
    void RevertChanges();
    // Someone else has stored `savedText` during the edit. Answers it with the links that the edit has added,
    // and without those that it has removed.
    CStyledString MergeWithSaved(const CStyledString& editedText, const CStyledString& savedText);
    void SetRevertFrame(const CStyledString& savedText);

    // `record` gives the texts after which files are named. Failures are shown, unless `quiet`.
    bool AppendLink(CStyledString& fieldText, const QMRecord& record, const CPath& file, bool relative,
                    bool quiet = false);
    // A file given as bytes. Only the link limit is shown.
    bool AppendLink(CStyledString& fieldText, const QMRecord& record, const std::wstring& name,
                    std::string_view bytes, const Quillmark::RenameOptions& options);
    // The same in two halves, for a file written on a thread of its own. The first, on the main thread,
    // shows the link limit; the second shows nothing, and may run on another thread while the library stays
    // open and nothing else uses this helper.
    bool HasRoomForLink(const CStyledString& fieldText) const { return hasRoomFor(1, fieldText); }
    bool WriteLink(CStyledString& fieldText, const QMRecord& record, const std::wstring& name,
                   std::string_view bytes, const Quillmark::RenameOptions& options);
    // The same with a copy of a file.
    bool CopyLink(CStyledString& fieldText, const QMRecord& record, const std::wstring& name,
                  const CPath& file, const Quillmark::RenameOptions& options);
    // Stops at the first that fails. True when any was added.
    bool AppendLinks(CStyledString& fieldText, const QMRecord& record, const std::vector<CPath>& files);
    bool DeleteLink(int index, CStyledString& fieldText);
    bool RenameLink(int index, const std::wstring& name, CStyledString& fieldText);
    // Both add to the counts, and are true when a link changed. No indexes stand for all.
    bool RenameLinks(CStyledString& fieldText, const QMRecord& record, std::span<const int> indexes,
                     const Quillmark::RenameOptions& options, Quillmark::LinkCounts& counts);
    bool MakeRelative(CStyledString& fieldText, const QMRecord& record, Quillmark::LinkCounts& counts);

    std::vector<LinkInfoRec> GetInfo(const CStyledString& fieldText) const;
    bool CanMakeRelative(const CStyledString& fieldText) const;
    bool CanRenameRelativePdfs(const CStyledString& fieldText, std::span<const int> indexes = {}) const;
    // In bytes of UTF-8.
    int MaxNewFilenameLength() const { return m_collection->GetMaxNameLength(); }

    void LaunchLink(const CStyledString& fieldText, int index) const;
    bool CanSavePdfAs(const CStyledString& fieldText, int index) const;
    // Asks where to, and copies.
    void RunSavePdfAsDlg(const CStyledString& fieldText, int index, QWidget* window) const;
    void SavePdfAs(const CStyledString& fieldText, int index, const CPath& destination) const;

    // Asks for a file to attach, and whether the library shall keep a copy of it.
    static std::optional<LinkChoice> RunLinkToPdfDlg(QWidget* window);
    static bool GetCopyToPdfFolderPref();
    // The local files on the clipboard or in a drag.
    static std::vector<CPath> FilesIn(const QMimeData* data);
    static bool IsPdfFile(const CPath& path);

private:
    using Edit = Quillmark::IPdfCollection::Edit;

    Status change(CStyledString& fieldText, const std::function<Status(Edit&)>& operation);
    // Cancelled when the user has been told why not.
    Status append(CStyledString& fieldText, const QMRecord& record,
                  const Quillmark::IPdfCollection::Source& source, bool relative,
                  const Quillmark::RenameOptions& options);
    Status add(CStyledString& fieldText, const QMRecord& record,
               const Quillmark::IPdfCollection::Source& source, bool relative,
               const Quillmark::RenameOptions& options);
    bool hasRoomFor(int count, const CStyledString& fieldText) const;
    std::optional<LinkInfoRec> linkAt(const CStyledString& fieldText, int index) const;

    CBasePtr<Quillmark::IPdfCollection> m_collection;
    std::string m_revertFrame;
    std::string m_addedLinks;
};

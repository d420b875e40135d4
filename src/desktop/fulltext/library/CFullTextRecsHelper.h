#pragma once

#include "desktop/fulltext/engine/IFindFullTextRecSink.h"

#include <QPointer>

class CFFTGroupSet;
class ILibraryWindow;

// Where find full text gets the records of one library window and leaves what it found: PDFs are attached,
// addresses added to the URL field, and the records shown in the window's find-full-text groups.
class CFullTextRecsHelper final : public IFindFullTextRecSink {
public:
    CFullTextRecsHelper(ILibraryWindow& library, CFFTGroupSet& groups);

    bool IsPaused() const override { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool OnGetRec(const RecordId& id, Record& out) override;
    bool OnAttachFile(const RecordId& id, const std::wstring& fileName, const std::wstring& url,
                      std::string_view data, bool alreadyAttached) override;
    bool OnAttachUrl(const RecordId& id, const std::wstring& url) override;
    void OnNotFound(const RecordId& id) override;
    void OnRecComplete(const RecordId& id) override;
    void OnComplete() override;

    // The records are about to be queued: they show in the searching group, and the run is no longer paused.
    void AddToSearchAutogroup(const OVServices::IRecordList& records);

private:
    bool RecordExists(const RecordId& id) const;
    CBasePtr<OVServices::IRecordList> MakeRecordList(const RecordId& id) const;
    bool AttachToRecord(const RecordId& id, const std::wstring& fileName, std::string_view data);

    QPointer<ILibraryWindow> m_library;
    CFFTGroupSet& m_groups;
    bool m_paused = false;
};

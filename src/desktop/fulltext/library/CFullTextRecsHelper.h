#pragma once

#include "desktop/fulltext/engine/IFindFullTextRecSink.h"
#include "desktop/shell/threads/CTaskThreadQueue.h"

#include <QPointer>

class CFFTGroupSet;
class ILibraryWindow;

// Where find full text gets the records of one library window and leaves what it found: PDFs are attached,
// addresses added to the URL field, and the records shown in the window's find-full-text groups. A PDF's
// file is written on a thread of the pool, and the record stored once it is there.
class CFullTextRecsHelper final : public IFindFullTextRecSink {
public:
    CFullTextRecsHelper(ILibraryWindow& library, CFFTGroupSet& groups);
    ~CFullTextRecsHelper();

    bool IsPaused() const override { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool OnGetRec(const RecordId& id, Record& out) override;
    void OnAttachFile(const RecordId& id, const std::wstring& fileName, const std::wstring& url,
                      FullTextFile file, bool alreadyAttached, AttachDone done) override;
    bool OnAttachUrl(const RecordId& id, const std::wstring& url) override;
    void OnNotFound(const RecordId& id) override;
    void OnRecComplete(const RecordId& id) override;
    void OnComplete() override;

    // The records are about to be queued: they show in the searching group, and the run is no longer paused.
    void AddToSearchAutogroup(const OVServices::IRecordList& records);
    // Before the library closes: files still being written are waited for and given up.
    void GiveUpAttaching();

private:
    struct Attaching;

    bool RecordExists(const RecordId& id) const;
    CBasePtr<OVServices::IRecordList> MakeRecordList(const RecordId& id) const;
    // False when there is nothing to write.
    bool StartAttaching(const RecordId& id, const std::wstring& fileName, const std::wstring& url,
                        FullTextFile file, AttachDone done);
    void StoreAttaching(const std::shared_ptr<Attaching>& attaching, bool written);
    void FinishAttaching(const std::shared_ptr<Attaching>& attaching, bool attached);
    bool StoreAttached(Attaching& attaching);

    QPointer<ILibraryWindow> m_library;
    CFFTGroupSet& m_groups;
    bool m_paused = false;
    std::vector<std::shared_ptr<Attaching>> m_attaching;
    CTaskThreadQueue m_worker;
};

#pragma once

#include "desktop/fulltext/library/CFullTextRecsHelper.h"
#include "desktop/shell/controllers/CGeneralController.h"
#include "desktop/shell/features/IFindFullText.h"
#include "services/IFindFullTextCallback.h"

class CFFTGroupSet;
class CFindFullTextTasks;
class CGroupController;
struct LibraryMayClose;
struct StartFindFullText;
struct StartFindFullTextSession;

// Finding full text in one library window: the commands, the record limit, the results' groups, and the
// library's sink, whose run is cancelled when the window closes.
class FullTextController : public Controller::CGeneralController, public IFindFullText {
public:
    FullTextController(ILibraryWindow& library, CFindFullTextTasks& tasks);
    ~FullTextController() override;

    // Queues the records, within the limit that the user agrees to. Nothing for a read-only library or when
    // the user doesn't sign in; refused while a caller's session runs, unless it is the caller's run.
    OVServices::Status startFindFullText(CBasePtr<OVServices::IRecordList> records,
                                         bool failIfSessionExists = true);
    // Opens the caller's session and starts its run on the records.
    OVServices::Status startFindFullTextSession(CBasePtr<OVServices::IRecordList> records,
                                                const OVServices::FindFullTextSession& session,
                                                CBasePtr<OVServices::IFindFullTextCallback> callback);
    bool canFindFullText() const override;
    void findFullText(CBasePtr<OVServices::IRecordList> records) override;
    void cancelFindFullText();
    void setPaused(bool paused);

private:
    void handleCommands();
    void confirmClose(LibraryMayClose& question);
    void onStartFindFullText(StartFindFullText& request);
    void onStartFindFullTextSession(StartFindFullTextSession& request);
    // Whether any record was queued.
    bool run(CBasePtr<OVServices::IRecordList> records);
    void queue(const OVServices::IRecordList& records);
    // The first records of the list that the limit allows; null when there are none or the user declines.
    CBasePtr<OVServices::IRecordList> withinLimit(CBasePtr<OVServices::IRecordList> records) const;

    ILibraryWindow& m_library;
    CFindFullTextTasks& m_tasks;
    CGroupController& m_groups;
    CFFTGroupSet* m_set;
    std::unique_ptr<CFullTextRecsHelper> m_sink;
};

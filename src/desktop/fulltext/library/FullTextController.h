#pragma once

#include "desktop/fulltext/library/CFullTextRecsHelper.h"
#include "desktop/shell/controllers/CGeneralController.h"

class CFFTGroupSet;
class CFindFullTextTasks;
class CGroupController;
struct LibraryMayClose;
struct StartFindFullText;

// Finding full text in one library window: the commands, the record limit, the results' groups, and the
// library's sink, whose run is cancelled when the window closes.
class FullTextController : public Controller::CGeneralController {
public:
    FullTextController(ILibraryWindow& library, CFindFullTextTasks& tasks);
    ~FullTextController() override;

    // Queues the records, within the limit that the user agrees to. Nothing for a read-only library or when
    // the user doesn't sign in.
    void startFindFullText(CBasePtr<OVServices::IRecordList> records);
    void cancelFindFullText();
    void setPaused(bool paused);

private:
    void handleCommands();
    void confirmClose(LibraryMayClose& question);
    void onStartFindFullText(StartFindFullText& request);
    void queue(const OVServices::IRecordList& records);
    // The first records of the list that the limit allows; null when there are none or the user declines.
    CBasePtr<OVServices::IRecordList> withinLimit(CBasePtr<OVServices::IRecordList> records) const;

    ILibraryWindow& m_library;
    CFindFullTextTasks& m_tasks;
    CGroupController& m_groups;
    CFFTGroupSet* m_set;
    std::unique_ptr<CFullTextRecsHelper> m_sink;
};

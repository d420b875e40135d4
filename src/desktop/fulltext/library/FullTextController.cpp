/*
 * Runs find full text for one library window: commands, messages and direct calls all lead to run,
 * which checks the records, copies them, cuts them to the limit and queues them with the window's
 * sink. The sink stands for this window in the task queue, so cancelling by sink leaves the runs
 * of other libraries alone. A caller's session is opened before run and ended again when run
 * queues nothing. The pause flag lives in the sink, where the group set reads it too.
 */
#include "desktop/fulltext/library/FullTextController.h"

#include "desktop/fulltext/engine/FindFullTextTasks.h"
#include "desktop/fulltext/library/CFFTGroupSet.h"
#include "desktop/fulltext/library/FullTextCommands.h"
#include "desktop/groups/CGroupController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/ImportMessages.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandTarget.h"

using namespace OVServices;

FullTextController::FullTextController(ILibraryWindow& library, CFindFullTextTasks& tasks)
    : CGeneralController(library),
      m_library(library),
      m_tasks(tasks),
      m_groups(*library.providers().find<CGroupController>())
{
    // The set is made before the sink, which needs a reference to it, so the check answers false
    // until m_sink exists.
    auto set = std::make_unique<CFFTGroupSet>(m_groups, [this] { return m_sink && m_sink->IsPaused(); });
    // Kept as a plain pointer, since ownership moves to m_groups with the next call.
    m_set = set.get();
    m_groups.RegisterSet(std::move(set));
    m_sink = std::make_unique<CFullTextRecsHelper>(library, *m_set);
    // Left by a window that closed without ending its run.
    m_set->RemoveAllGroups();

    Listen(&FullTextController::confirmClose);
    Listen(&FullTextController::onStartFindFullText);
    Listen(&FullTextController::onStartFindFullTextSession);
    // The tasks go first, so that none brings the sink a new file while it gives up those still
    // being written. The groups go last, as the sink works on them.
    messages().Listen<LibraryClosing>(this, [this](auto&) {
        m_tasks.CancelTasksForSink(m_sink.get());
        m_sink->GiveUpAttaching();
        m_set->RemoveAllGroups();
    });
    handleCommands();
}

FullTextController::~FullTextController()
{
    // The tasks hold the sink by its bare address, so they have to go before m_sink is destroyed.
    m_tasks.CancelTasksForSink(m_sink.get());
}

void FullTextController::handleCommands()
{
    CommandTarget& target = CommandTarget::of(&m_library);
    target.handle(
        // Refused without a word while a caller's session runs, as the command is disabled then.
        kFindFullText, [this] { std::ignore = startFindFullText(m_library.GetSelectedRecordList()); },
        [this] {
            // Not for references in the Trash, which take no files.
            return canFindFullText() && !m_library.IsTableViewReadOnly() && m_library.selectedCount() > 0;
        });
    target.handle(
        kCancelFindFullText, [this] { cancelFindFullText(); },
        [this] { return m_tasks.HaveTasksForSink(m_sink.get()); });
    target.handle(
        kAuthenticate, [this] { m_tasks.Authenticate(false); },
        [this] { return m_tasks.CanUseAuthenticate(); });
    // The two checks are opposites, so exactly one of pause and resume is enabled at a time.
    target.handle(kPauseFindFullText, [this] { setPaused(true); }, [this] { return !m_sink->IsPaused(); });
    target.handle(kResumeFindFullText, [this] { setPaused(false); }, [this] { return m_sink->IsPaused(); });
}

bool FullTextController::canFindFullText() const
{
    return m_library.displayMode() != DisplayMode::Online && !m_library.IsReadOnly() &&
           m_tasks.CanUseFindFullText();
}

void FullTextController::findFullText(CBasePtr<IRecordList> records)
{
    std::ignore = startFindFullText(std::move(records));
}

void FullTextController::setPaused(bool paused)
{
    m_sink->SetPaused(paused);
    // The group set asks the sink whether it is paused, so the groups are refreshed after the flag
    // has changed.
    m_groups.refreshAll();
    // Paused, its records leave the way to other libraries' waiting ones.
    m_tasks.wake();
}

void FullTextController::cancelFindFullText()
{
    m_tasks.CancelTasksForSink(m_sink.get());
    // The sink is told of the end here, once its tasks are cancelled.
    m_sink->OnComplete();
}

void FullTextController::onStartFindFullText(StartFindFullText& request)
{
    if (request.records)
        std::ignore = startFindFullText(request.records);
}

void FullTextController::onStartFindFullTextSession(StartFindFullTextSession& request)
{
    // The answer travels back in the request itself, where the sender reads it.
    request.status = startFindFullTextSession(request.records, request.session, request.callback);
}

// Ok means that no session stood in the way. It is also returned when run queued nothing, for
// instance because the user declined.
Status FullTextController::startFindFullText(CBasePtr<IRecordList> records, bool failIfSessionExists)
{
    if (failIfSessionExists && m_tasks.GetSessionSettings().SessionExists())
        return Status::Failed;
    run(std::move(records));
    return Status::Ok;
}

Status FullTextController::startFindFullTextSession(CBasePtr<IRecordList> records,
                                                    const FindFullTextSession& session,
                                                    CBasePtr<IFindFullTextCallback> callback)
{
    if (!m_tasks.StartFindFullTextSession(session, std::move(callback)))
        return Status::Failed;
    // run doesn't look for a session, which lets the caller's own run through while
    // startFindFullText refuses others.
    if (run(std::move(records)))
        return Status::Ok;
    // A session whose run never began would never end, and would keep every other run out.
    m_tasks.GetSessionSettings().EndSession(Status::Failed);
    return Status::Failed;
}

bool FullTextController::run(CBasePtr<IRecordList> records)
{
    // Authentication comes last, so that nobody is asked to sign in for an empty list or a
    // read-only library.
    if (!records || records->GetCount() == 0 || m_library.IsReadOnly() || !m_tasks.CheckAuthentication(true))
        return false;
    // A copy: the selection changes while the records are searched.
    CBasePtr<IRecordList> copy = GetDatabaseService()->CreateRecordList();
    if (!ReportOnError(copy->AddRecords(*records)))
        return false;
    const auto allowed = withinLimit(copy);
    if (!allowed)
        return false;
    queue(*allowed);
    return true;
}

CBasePtr<IRecordList> FullTextController::withinLimit(CBasePtr<IRecordList> records) const
{
    // The call gives the number of records over the limit, and 0 means that the whole list fits.
    if (m_tasks.WillExceedMaxRecordLimit(records->GetCount()) == 0)
        return records;
    const std::wstring limit = countText(CFindFullTextTasks::GetMaxRecordLimit());
    const int answer = DisplayCustom(Alert::Kind::Information,
                                     wLocalString("IDS_FINDFULLTEXT_LIMIT_PRIMARYTEXT", limit) + L"\n\n" +
                                         wLocalString("IDS_FINDFULLTEXT_LIMIT_SECONDARYTEXT", limit, limit),
                                     {wLocalString("Continue"), wLocalString("Cancel")});
    // The answer is the index of the button, so 0 is Continue.
    if (answer != 0)
        return nullptr;
    // Counted again: the queue may have changed while the user read.
    const int allowed = records->GetCount() - m_tasks.WillExceedMaxRecordLimit(records->GetCount());
    if (allowed < 1)
        return nullptr;
    CBasePtr<IRecordList> first = GetDatabaseService()->CreateRecordList();
    for (const RecordId& id : records->GetRecordIDs().first(static_cast<size_t>(allowed)))
        ReportOnError(first->AddRecord(id));
    return first;
}

void FullTextController::queue(const IRecordList& records)
{
    // Shown before they are queued, which also ends a pause, so the tasks meet a sink that is
    // ready for them.
    m_sink->AddToSearchAutogroup(records);
    m_tasks.AddRecords(m_sink.get(), records);
}

void FullTextController::confirmClose(LibraryMayClose& question)
{
    // When another listener has refused already, the window stays open anyway and the user is
    // spared the question.
    if (question.refused || !m_tasks.HaveTasksForSink(m_sink.get()))
        return;
    question.refused = DisplayWarning(wLocalString("IDS_FULLTEXT_CLOSELIBRARY"),
                                      Controller::Buttons::OkCancel) != Controller::Answer::Ok;
}

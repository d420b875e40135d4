/*
 * Connects the citation index, the journal suggestions and the proxy sign-in to the application.
 * Startup registers the commands and installs the proxy prompt, which is taken out again at
 * quitting. For a library window, the commands get a handler and a test of whether they are
 * available. The handlers fetch the records when they run, from the selection or from the focused
 * group, and then open a page or show an alert.
 */
#include "desktop/web/WebServicesFeature.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/web/CitationIndexLinks.h"
#include "desktop/web/JournalRequest.h"
#include "desktop/web/ProxyLoginDialog.h"
#include "desktop/web/WebCommands.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "gateway/RecordExchange.h"
#include "web/SitePrefs.h"
#include "widgets/commands/Command.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/urls/QMURL.h"

namespace {

using RecordList = CBasePtr<OVServices::IRecordList>;

// A null list gives no records. A record that fails to load is removed again, so a later one may
// become the first, which is the one that a single-record link uses.
std::vector<QMRecord> RecordsOf(const RecordList& list, int most)
{
    std::vector<QMRecord> records;
    for (int index = 0; list && index < list->GetCount() && index < most; ++index) {
        try {
            LoadXML(*list, index, records.emplace_back());
        } catch (...) {
            records.pop_back();
        }
    }
    return records;
}

void OpenLink(CitationIndexLink link, const RecordList& list, QWidget* parent)
{
    const std::wstring address = CitationIndexAddress(link, RecordsOf(list, list ? list->GetCount() : 0));
    if (!address.empty())
        QMURL::LaunchURL(address);
    else if (link == CitationIndexLink::CitationReport)
        PresentAlert({.text = wLocalString("IDS_CREATE_CITATION_REPORT_ERROR"), .parent = parent});
    else // The menus, validated without reading a record, let the command run for any reference.
        PresentAlert({.text = wLocalString("IDS_NO_CITATION_INDEX_RECORD"), .parent = parent});
}

// Null when the window offers no groups; OpenLink then shows its alert, while the journal command
// does nothing.
RecordList GroupRecords(ILibraryWindow& library)
{
    const auto* groups = library.providers().find<ILibraryGroups>();
    return groups ? groups->recordsOf(groups->focusGroup().id) : nullptr;
}

} // namespace

void WebServicesFeature::initialize()
{
    CommandRegistry::add({&kViewSourceRecord, &kViewRelatedRecords, &kCreateCitationReport,
                          &kGroupCitationReport, &kGroupVenuefit});
    SetAuthorizationPrompt(&ProxyLoginDialog::Ask);
}

void WebServicesFeature::attach(ILibraryWindow& library)
{
    CommandTarget& target = CommandTarget::of(&library);
    // The lambdas refer to the library and not to locals of this function, and the handlers hold
    // copies of them, so the library must still exist whenever a handler or its test runs.
    const auto selected = [&library] { return library.GetSelectedRecordList(); };
    // The library's own references, out of the Trash. Validation reads no record: a reference without an
    // accession is told so when the command runs.
    const auto linked = [&library] {
        // Without a groups provider the Trash test is passed, and the selection and the display
        // mode decide.
        const auto* groups = library.providers().find<ILibraryGroups>();
        return library.selectedCount() > 0 && library.displayMode() != DisplayMode::Online &&
               !(groups && groups->isTrashActive());
    };
    QWidget* window = library.window();
    target.handle(
        kViewSourceRecord, [=] { OpenLink(CitationIndexLink::SourceRecord, selected(), window); }, linked);
    target.handle(
        kViewRelatedRecords, [=] { OpenLink(CitationIndexLink::RelatedRecords, selected(), window); },
        linked);
    target.handle(
        kCreateCitationReport, [=] { OpenLink(CitationIndexLink::CitationReport, selected(), window); },
        linked);
    // On the groups pane's row, of the user's library, while it has references; they are gathered only when
    // the command runs.
    const auto groupHasRecords = [&library] {
        const auto* groups = library.providers().find<ILibraryGroups>();
        if (!groups || !groups->paneHasFocus() || groups->getMode() == DisplayMode::Online)
            return false;
        const GroupInfo group = groups->focusGroup();
        // A count that isn't known is taken as 0, which leaves the command unavailable.
        return group.kind != GroupKind::Action && group.kind != GroupKind::OnlineSearch &&
               group.kind != GroupKind::Shared && groups->countOf(group.id).value_or(0) > 0;
    };
    target.handle(
        kGroupCitationReport,
        [&library, window] { OpenLink(CitationIndexLink::CitationReport, GroupRecords(library), window); },
        groupHasRecords);
    target.handle(
        kGroupVenuefit,
        [&library, window] {
            if (const RecordList records = GroupRecords(library))
                RequestJournals(*records, window);
        },
        groupHasRecords);
}

void WebServicesFeature::willQuit()
{
    SetAuthorizationPrompt(nullptr);
}

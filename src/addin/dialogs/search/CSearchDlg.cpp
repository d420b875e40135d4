/*
 * Runs searches for a pane of records and keeps the OK button, the detail area and the recent
 * searches in step with it. Typed, recent and repeated queries all go through DoSearch, which
 * calls search and, through it, the virtual searchRecords. Only when a result has come back does
 * it set m_query, display the rows, call resultShown and store the query. Selection changes come
 * back from the pane to updateDialogControls, which calls the subclass's showDetail.
 */
#include "addin/dialogs/search/CSearchDlg.h"

#include "addin/document/CMDLSinkImp.h"
#include "addin/document/Guards.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/online/QMWebServer.h"
#include "widgets/Icons.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

enum class Text { NoMatch = 22000 };

constexpr std::size_t kMostRecentSearches = 10;
constexpr QSize kFirstSize(820, 580);

} // namespace

CSearchDlg::CSearchDlg(const Traits& traits, QWidget* detail)
    : CModalDialog(traits.title, traits.helpId),
      m_target(traits.target),
      m_server(WT::IServer::CreateInstance()),
      m_pane(new RecordListPane(qLocalString("Library"), detail)),
      m_recentSearches(traits.recentSearches, kMostRecentSearches)
{
    content()->addWidget(m_pane, 1);
    okButton()->setText(qLocalString("&Insert"));
    autosaveFrame(traits.frameName, kFirstSize);
    autosaveColumns(traits.columnsName, m_pane->table()->horizontalHeader());

    QAction* const recent =
        m_pane->searchField()->addAction(LoadIcon("document-open-recent"), QLineEdit::LeadingPosition);
    recent->setToolTip(qLocalString("Recent Searches"));
    connect(recent, &QAction::triggered, this, &CSearchDlg::showRecentSearches);
    connect(m_pane, &RecordListPane::searchRequested, this, &CSearchDlg::OnSearch);
    connect(m_pane, &RecordListPane::selectionChanged, this, guarded([this] { updateDialogControls(); }));
    connect(m_pane->table(), &QTableView::doubleClicked, this, &CSearchDlg::accept);

    // The handler is shared and can outlive the dialog. Passing `this` as the receiver ends these
    // connections when the dialog is destroyed.
    const InkwAEHandler* const events = &InkwAEHandler::sharedInstance();
    connect(events, &InkwAEHandler::libraryDidChange, this, &CSearchDlg::OnLibraryDidChange);
    connect(events, &InkwAEHandler::quillmarkIsShuttingDown, this,
            [this] { m_pane->DisplayRecordSet(nullptr); });
}

// A query already in m_query counts as proposed and is searched in full, with the focus going to
// the list if there are rows. Otherwise the latest recent one is filled in and, where searches go
// online, only looked up in the cache, so that opening the dialog needn't wait for the network.
void CSearchDlg::LoadDialogData()
{
    updateDialogControls();
    m_recentSearches.ReadList();
    const bool isProposed = !m_query.empty();
    if (!isProposed && !m_recentSearches.entries().empty())
        m_query = m_recentSearches.entries().front();
    m_pane->searchField()->setText(ToQString(m_query));
    m_pane->searchField()->selectAll();
    m_pane->searchField()->setFocus();
    // Passed as a copy, because DoSearch takes a reference and assigns to m_query itself.
    if (!m_query.empty())
        DoSearch(std::wstring(m_query), ReportNoMatch::No, !isProposed && searchesOnline());
    if (isProposed && m_pane->selectedCount() > 0)
        m_pane->table()->setFocus();
}

void CSearchDlg::OnSearch(const std::wstring& query)
{
    if (query.empty())
        return;
    DoSearch(query, ReportNoMatch::Yes);
    // DoSearch sets m_query only after a result, so equality shows that this query went through.
    // Otherwise the focus returns to the field for another try.
    if (m_query == query && m_pane->selectedCount() > 0)
        m_pane->table()->setFocus();
    else
        m_pane->searchField()->setFocus();
}

void CSearchDlg::DoSearch(const std::wstring& query, ReportNoMatch reportNoMatch, bool fromCache)
{
    RunGuarded([&] {
        const CBasePtr<WT::IRecordSet> found = search(query, fromCache);
        // Nothing in the cache: the user searches when ready.
        if (!found && fromCache)
            return;
        // No set from a full search ends the dialog as if cancelled, unlike an empty set, which is
        // shown with its banner.
        if (!found)
            return EndDialog(DialogResult::Cancel);
        if (reportNoMatch == ReportNoMatch::Yes && found->GetCount() == 0)
            RefuseCommand(LoadString(Text::NoMatch));
        m_query = query;
        m_pane->DisplayRecordSet(found, query);
        resultShown();
        m_recentSearches.Add(query);
        m_recentSearches.WriteList();
    });
}

// With no active document `sink` stays empty, and searchRecords gets a null pointer.
CBasePtr<WT::IRecordSet> CSearchDlg::search(const std::wstring& query, bool fromCache)
{
    const WT::stWordWaitCursor waiting;
    CBasePtr<WT::IMDLSink> sink;
    if (const WT::DocumentPtr document = WT::IDocument::GetActiveDocument())
        sink = CreateInstance<CMDLSinkImp>(document);
    try {
        return searchRecords({.Query = query, .Target = m_target, .UseCachedResult = fromCache}, sink.get());
    } catch (const CUserException&) {
        throw;
    } catch (...) {
        // After other failures the list is emptied, as rows of the old set might no longer be
        // readable; the error is then passed on to RunGuarded.
        m_pane->DisplayRecordSet(nullptr);
        throw;
    }
}

// Compares which factory function is installed, so it needs no call to the server.
bool CSearchDlg::searchesOnline() const
{
    return WT::IServer::CreateInstance == CreateServer_QMWeb;
}

CBasePtr<WT::IRecordSet> CSearchDlg::searchRecords(const WT::SearchSpec& spec, WT::IMDLSink* sink)
{
    return m_server->SearchLibrary(spec, sink);
}

// Takes the field's text and not m_query, so words typed but not yet searched count when the
// source is switched. An empty result brings no message box.
void CSearchDlg::searchAgain()
{
    const std::wstring query = m_pane->searchField()->text().toStdWString();
    if (!query.empty())
        DoSearch(query, ReportNoMatch::No);
}

void CSearchDlg::updateDialogControls()
{
    okButton()->setEnabled(m_pane->selectedCount() > 0);
    const CBasePtr<WT::IRecordSet> records = m_pane->recordSet();
    // Both arguments may be empty: the set is null before the first search, and there is no id
    // unless exactly one record is selected.
    showDetail(records.get(), m_pane->selectedRecord());
}

void CSearchDlg::showRecentSearches()
{
    QLineEdit* const field = m_pane->searchField();
    QMenu menu(this);
    menu.addAction(
            qLocalString(m_recentSearches.entries().empty() ? "No Recent Searches" : "Recent Searches"))
        ->setEnabled(false);
    for (const std::wstring& query : m_recentSearches.entries())
        menu.addAction(ToQString(query).replace('&', "&&"))->setData(ToQString(query));
    // Null when the menu is dismissed; the heading is disabled and can't be chosen.
    if (const QAction* chosen = menu.exec(field->mapToGlobal(field->rect().bottomLeft()))) {
        field->setText(chosen->data().toString());
        OnSearch(field->text().toStdWString());
    }
}

// Repeats the query of the rows shown, not what the field holds by now. The selection goes back to
// the first row.
void CSearchDlg::OnLibraryDidChange()
{
    // Only the desktop application's libraries have changed. Not under a question that is about the rows as
    // they are.
    if (!searchesOnline() && m_pane->recordSet() && QApplication::activeModalWidget() == this)
        DoSearch(std::wstring(m_query), ReportNoMatch::No);
}

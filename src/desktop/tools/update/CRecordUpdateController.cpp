/*
 * Runs through a list of references, searches several online sources for each and offers the
 * differences to the user or merges them by a standing choice. updateRecords drives the run and
 * counts failures; updateRecord handles one reference: SourcesFor gives the searches, importOnline
 * puts a hit into the temporary library, and m_ask or merge settles the offer. The first hit that
 * passes the checks ends the search for that reference. m_everyRemaining carries an Update All or
 * Update Empty answer from one reference to the later ones. Edits must be saved before
 * updateRecords, which findUpdates sees to.
 */
#include "desktop/tools/update/CRecordUpdateController.h"

#include "desktop/shell/confirm/QMConfirmDialogController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/tools/duplicates/RecordDifferences.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/TextCase.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/progress/QMProgressWindowController.h"

using OVServices::IRecordList;

namespace {

constexpr const wchar_t* kPubMed = L"PubMed (NLM)";

// The fields that name a work: what the online reference has there must be what was searched for.
bool isIdentifier(Field field)
{
    return field == Field::AccessionNumber || field == Field::Doi;
}

std::wstring trimmed(std::wstring_view text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    const auto last = text.find_last_not_of(L" \t\r\n");
    return first == text.npos ? std::wstring() : std::wstring(text.substr(first, last - first + 1));
}

// A connection that can't be reached as it stands, such as one without a host, is no failure of the search.
bool isUnavailable(Status status)
{
    return status == Status::NotFound || status == Status::RemoteInitialization ||
           status == Status::RemoteHostDatabaseNotFound;
}

// Whether the online reference would give the library's another title, first author and year: another
// paper, whatever identifier the two share.
bool changesTheWork(const QMRecord& online, const QMRecord& record)
{
    // A field that is empty on either side counts as unchanged. So a reference without a year is
    // never taken for another work, since title, author and year must all differ for that.
    const auto changes = [&](Field field) {
        const std::wstring was = Orvane::FoldText(SearchTextOf(record, field));
        const std::wstring now = Orvane::FoldText(SearchTextOf(online, field));
        return !was.empty() && !now.empty() && was != now;
    };
    return changes(Field::Title) && changes(Field::Author) && changes(Field::Year);
}

} // namespace

std::wstring SearchTextOf(const QMRecord& record, Field field)
{
    const std::wstring& text = record.GetField(field).text();
    // For example, an accession number "PMID: 123" gives "123", and "123" stays as it is. A DOI
    // field "doi: 10.5/ab" gives "10.5/ab"; one without "10." gives an empty text, which makes
    // SourcesFor drop the searches that need it.
    switch (field) {
    case Field::Author: return FirstAuthor(text);
    case Field::AccessionNumber:
        return trimmed(text.find(L':') == text.npos ? text : text.substr(text.find(L':') + 1));
    case Field::Doi:
        return text.find(L"10.") == text.npos ? std::wstring() : trimmed(text.substr(text.find(L"10.")));
    default: return trimmed(text);
    }
}

std::vector<std::pair<IRecordLookup::Search, std::vector<Field>>>
CRecordUpdateController::SourcesFor(const QMRecord& record)
{
    using Pairs = std::vector<std::pair<const char*, Field>>;
    // Identifiers come before author, year and title in PubMed, since updateRecord stops at the
    // first hit it accepts. The array has kSources entries, and the progress bar counts on that
    // number.
    const std::pair<const wchar_t*, Pairs> sources[kSources] = {
        {kPubMed, {{"UID", Field::AccessionNumber}}},
        {kPubMed, {{"AID", Field::Doi}}},
        {kPubMed, {{"1AU", Field::Author}, {"PDAT", Field::Year}, {"TITL", Field::Title}}},
        {L"Cixplore Main Collection (Kendal)",
         {{"auth", Field::Author}, {"year", Field::Year}, {"titl", Field::Title}}},
        {L"CrossRef", {{"id", Field::Doi}}},
    };
    // A reference with a DOI but no accession number and no title, for example, leaves two of the
    // five searches: PubMed by DOI and CrossRef.
    std::vector<std::pair<IRecordLookup::Search, std::vector<Field>>> searches;
    for (const auto& [connection, pairs] : sources) {
        IRecordLookup::Search search{connection, {}};
        std::vector<Field> fields;
        for (const auto& [tag, field] : pairs) {
            search.terms.emplace_back(tag, SearchTextOf(record, field));
            fields.push_back(field);
        }
        // A search for nothing would find anything.
        if (std::ranges::none_of(search.terms, [](const auto& term) { return term.second.empty(); }))
            searches.emplace_back(std::move(search), std::move(fields));
    }
    return searches;
}

CRecordUpdateController::CRecordUpdateController(ILibraryWindow& library, AskUpdate ask)
    : QObject(&library), m_library(library), m_ask(std::move(ask))
{
}

CRecordUpdateController::~CRecordUpdateController()
{
    // The library is closed here, while m_folder, which holds its file, still exists: members are
    // destroyed only after this body.
    if (m_online)
        std::ignore = m_online->Close();
}

bool CRecordUpdateController::isEnabled() const
{
    return m_library.selectedCount() > 0 && canFindUpdates();
}

void CRecordUpdateController::findUpdates()
{
    // Takes the selection as it is now. That there is one is for isEnabled to tell, which is not
    // asked again here.
    findUpdates(*m_library.GetSelectedRecordList());
}

bool CRecordUpdateController::canFindUpdates() const
{
    // A window without groups has no trash to be in, so a missing provider doesn't stand in the
    // way.
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    return !m_library.IsReadOnly() && !(groups && groups->isTrashActive()) &&
           m_library.displayMode() != DisplayMode::Online;
}

void CRecordUpdateController::findUpdates(const IRecordList& records)
{
    // updateRecord loads each reference by its id, so edits still open in an editor have to be
    // saved or discarded first. Cancelling that question cancels the whole run.
    auto* editors = m_library.providers().find<IReferenceEditors>();
    if (editors && !editors->saveModifiedRecords(records, SavePrompt::SaveDiscardOrCancel))
        return;
    updateRecords(records);
}

void CRecordUpdateController::updateRecords(const IRecordList& records)
{
    // An Update All of an earlier run must not decide anything in this one.
    m_everyRemaining.reset();
    const int count = records.GetCount();
    const auto checking = [count](int current) {
        return qLocalString("IDS_RECORDUPDATE_CHECK_FOR_UPDATES", current, count);
    };
    // One bar for the run, a step for each source of each reference.
    QMProgressWindowController progress(checking(1), 0, count * kSources);
    progress.holdCommandsOnlyInReports(); // The review of an update is a dialog between the reports.
    progress.beginProgress();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        progress.setPrompt(checking(i + 1));
        // A cancel ends the run at once and without a report, while references already updated
        // stay updated. A failure is only counted, and the run goes on.
        const Outcome outcome = updateRecord(records.GetRecordID(i), i + 1, count, progress);
        if (outcome == Outcome::Cancelled)
            return progress.endProgress();
        failed += outcome == Outcome::Failed;
    }
    progress.endProgress();
    // Told once for the run, which a network that is down would otherwise hold up at every reference, in
    // place of the end's notice, which would take a failure for a success.
    if (failed > 0)
        PresentError(wLocalString("IDS_RECORDUPDATE_CONNECT_ERROR", countText(failed), getPluralStr(failed)),
                     m_library.window());
    else
        QMConfirmDialogController(ConfirmKind::NoUpdateNeeded).doModal(m_library.window());
}

CRecordUpdateController::Outcome CRecordUpdateController::updateRecord(const RecordId& id, int current,
                                                                       int total,
                                                                       QMProgressWindowController& progress)
{
    auto* lookup = Providers::application().find<IRecordLookup>();
    if (!lookup)
        return Outcome::Failed;
    // This copy is only for searching and comparing; merge loads the reference anew before it
    // writes.
    QMRecord record;
    LoadXML(id, record);
    std::optional<RecordId> online;
    bool failed = false;
    int searched = 0;
    for (const auto& [search, fields] : SourcesFor(record)) {
        // Each reference owns kSources steps of the bar: the second search of the third reference
        // is step 2 * 5 + 2 = 12. Steps of dropped searches are made up for after the loop, which
        // goes to 15.
        if (!progress.updateProgress((current - 1) * kSources + ++searched))
            return Outcome::Cancelled;
        std::string recordXml;
        const Status status =
            lookup->findOne(m_library, search, Quillmark::CreateStepProgress(progress).get(), recordXml);
        if (status == Status::Cancelled)
            return Outcome::Cancelled;
        // One failing source doesn't stop the others. The failure matters only if none of them
        // gives an acceptable hit.
        failed |= status != Status::Ok && !isUnavailable(status);
        if (recordXml.empty())
            continue;
        // Each import empties the temporary library first, so this id is good only until the next
        // one.
        online = importOnline(recordXml);
        if (!online)
            continue;
        QMRecord found;
        LoadXML(*online, found);
        // A hit for an identifier counts only when it is the one searched for.
        const bool same = std::ranges::all_of(fields, [&](Field field) {
            return !isIdentifier(field) ||
                   Orvane::EqualsIgnoringCase(SearchTextOf(found, field), SearchTextOf(record, field));
        });
        // Author, year and title searches have no identifier to compare, so for them the type
        // alone decides here; sameWork below is stricter before anything is merged unasked.
        if (same && found.GetReferenceType() == record.GetReferenceType())
            break;
        // Without this, a refused hit of the last source would be offered after the loop.
        online.reset();
    }
    if (!progress.updateProgress(current * kSources))
        return Outcome::Cancelled;
    if (!online)
        return failed ? Outcome::Failed : Outcome::NothingFound;

    // The copy in the loop is gone, so the accepted hit is loaded again from the temporary
    // library.
    QMRecord found;
    LoadXML(*online, found);
    const OfferedUpdate offer{*online, id, FindRecordFieldDifferences(found, record, true), current, total};
    if (offer.differences.empty())
        return Outcome::NothingFound;
    // Unattended, only a reference that is plainly the same work: an accession number may be another's, and
    // a DOI may be written on another paper.
    const bool sameWork =
        ((!record.GetField(Field::Doi).empty() &&
          Orvane::EqualsIgnoringCase(SearchTextOf(found, Field::Doi), SearchTextOf(record, Field::Doi))) ||
         Orvane::FoldText(found.GetField(Field::Title).text()) ==
             Orvane::FoldText(record.GetField(Field::Title).text())) &&
        !changesTheWork(found, record);
    // With a standing choice, a doubtful match still goes to the user. Say the DOIs agree but
    // title, first author and year all differ: changesTheWork makes sameWork false, and m_ask is
    // called.
    if (m_everyRemaining && sameWork) {
        merge(offer, *m_everyRemaining == UpdateChoice::UpdateAll);
        return Outcome::Offered;
    }
    const UpdateChoice choice = m_ask(offer);
    if (choice == UpdateChoice::Cancel)
        return Outcome::Cancelled;
    // Skip and Saved leave an earlier standing choice in force. Nothing is merged here for the
    // answered offer: merge serves only those that are not asked about.
    if (choice == UpdateChoice::UpdateAll || choice == UpdateChoice::UpdateEmpty)
        m_everyRemaining = choice;
    return Outcome::Offered;
}

std::optional<RecordId> CRecordUpdateController::importOnline(const std::string& recordXml)
{
    // The temporary library is made at the first hit and kept for later ones, so a run without
    // hits never creates it.
    if (!m_online) {
        if (m_folder.path().empty() ||
            !ReportOnError(GetDatabaseService()->CreateDatabase((m_folder / L"Online.qmk").utf8(), m_online)))
            return std::nullopt;
    }
    CBasePtr<IRecordList> all, imported;
    // The library holds one reference at a time. An import that yields none or several is refused,
    // as there would be no telling which one was meant; updateRecord then tries the next source.
    if (m_online->GetAllRecords(all) != Status::Ok || m_online->DeleteRecords(*all, nullptr) != Status::Ok ||
        m_online->ImportRecords(recordXml, nullptr, imported) != Status::Ok || imported->GetCount() != 1)
        return std::nullopt;
    return imported->GetRecordID(0);
}

bool CRecordUpdateController::merge(const OfferedUpdate& offer, bool all) const
{
    QMRecord online, record;
    LoadXML(offer.online, online);
    LoadXML(offer.library, record);
    // Only the differing fields are touched; the others go back as they were loaded. If the
    // library has a title but no year, Update Empty takes the year alone and Update All takes
    // both.
    for (const Field field : offer.differences) {
        if (all || record.GetField(field).empty())
            record.SetField(field, online.GetField(field));
    }
    CBasePtr<OVServices::IDatabase> database;
    if (!ReportOnError(GetDatabaseService()->GetDatabase(offer.library, database)))
        return false;
    // The result tells whether the store succeeded; a failure has been reported by then.
    return RunReportingFailures([&] { StoreXML(*database, offer.library, record, false); });
}

/*
 * Turns the text of a temporary citation into citations with records. ProcessMatch splits the text
 * into its parts, resolve() looks each one up in the cache and then on a server, and askUser()
 * steps in where that fails. A group is replaced as a whole or not at all. One resolver is meant
 * to serve a whole scan, since the servers, the resolved texts and the user's "ignore all" are
 * kept from one match to the next.
 */
#include "addin/commands/format/CitationResolver.h"

#include "addin/commands/Preconditions.h"
#include "addin/dialogs/search/CResolveUnformattedDlg.h"
#include "addin/document/CMDLSinkImp.h"
#include "addin/document/Fields.h"
#include "addin/document/Guards.h"
#include "addin/document/WTProgress.h"
#include "addin/document/WordApp.h"
#include "addin/messages/Failures.h"
#include "addin/online/QMWebServer.h"
#include "addin/prefs/QMPrefs.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/WordForms.h"

namespace {

// Much more follows the citation than precedes it: 5 words before, 50 after.
constexpr int kWordsBefore = 5, kWordsAfter = 50;

// Each character below the space, such as a paragraph mark or tab, becomes one space, so the text
// keeps its length.
std::wstring FilterControlChars(std::wstring text)
{
    std::ranges::replace_if(text, [](wchar_t character) { return character < L' '; }, L' ');
    return text;
}

CResolveUnformattedDlg::Context contextOf(const Word::RangePtr& range)
{
    // Two ranges of their own, at the start and the end of the citation, are widened outwards, so
    // the text before and after doesn't include the citation itself.
    const Word::RangePtr before = StartOf(range), after = EndOf(range);
    before->MoveStart(Word::Unit::Word, -kWordsBefore);
    after->MoveEnd(Word::Unit::Word, kWordsAfter);
    return {FilterControlChars(before->Text()), FilterControlChars(range->Text()),
            FilterControlChars(after->Text())};
}

// The picked record says what is cited, the typed text how. The flags, prefix, suffix and pages
// are taken over even when empty, so whatever the dialog set there is replaced; only IDText is
// kept when nothing was typed for it.
void takeOverTypedParts(WT::Citation& citation, const WT::Citation& typed)
{
    if (!typed.IDText.empty())
        citation.IDText = typed.IDText;
    citation.ExcludeAuth = typed.ExcludeAuth;
    citation.ExcludeYear = typed.ExcludeYear;
    citation.AuthorYear = typed.AuthorYear;
    citation.Hidden = typed.Hidden;
    citation.Prefix = typed.Prefix;
    citation.Suffix = typed.Suffix;
    citation.Pages = typed.Pages;
}

} // namespace

// The syntax is held by reference and must outlive the resolver.
CitationResolver::CitationResolver(const WT::DocumentPtr& document, const WT::UnformattedSpec& syntax)
    : m_document(document), m_syntax(syntax)
{
}

std::vector<WT::Citation> CitationResolver::ProcessMatch(const Word::RangePtr& range)
{
    const std::vector<std::wstring> texts =
        m_syntax.ExtractCitations(m_syntax.StripDelimiters(range->Text()));
    WT::DocumentState& state = m_document->GetDocState();
    // The user took the field back to what was typed; it stays so until it is edited.
    if (state.TakeTurnedBack(range))
        std::ranges::for_each(texts, [&](const std::wstring& text) { state.AddIgnoredString(text); });
    // One ignored part is enough to leave the whole group as typed, and so is a group with more
    // parts than a field may hold. Neither reaches a server.
    if (texts.size() > WT::kMaxCitationsInGroup ||
        std::ranges::any_of(texts, [&](const std::wstring& text) { return state.IsIgnoredString(text); }))
        return {};

    std::vector<WT::Citation> citations;
    for (std::size_t toCome = texts.size(); const std::wstring& text : texts) {
        // What the group holds without this part: the citations found so far and the parts still
        // to come. With three parts, the first is told 0 + 2; if the user picks two records for
        // it, the second is told 2 + 1.
        const auto others = static_cast<int>(citations.size() + --toCome);
        if (WT::Citation citation; resolve(text, citation)) {
            citations.push_back(std::move(citation));
        } else if (const std::vector<WT::Citation> chosen = askUser(text, citation, range, others);
                   !chosen.empty()) {
            // The user may pick several records for one part, so all of them take its place in the
            // group.
            citations.insert(citations.end(), chosen.begin(), chosen.end());
        } else {
            // The parts already found are dropped with it. Remembering the text keeps the next
            // match with it from asking again.
            state.AddIgnoredString(text);
            return {};
        }
    }
    return citations;
}

bool CitationResolver::resolve(const std::wstring& text, WT::Citation& citation)
{
    // Only successes are remembered, so a repeated text costs no second call. A text that failed
    // is looked up again unless it has been put among the ignored ones.
    if (const auto known = m_resolved.find(text); known != m_resolved.end()) {
        citation = known->second;
        return true;
    }
    // The desktop application has no shared groups: the online library finds their citations.
    WT::Citation typed;
    // Where the online library is already the server, it is used for shared groups too and no
    // second one is opened.
    const bool shared = WT::IServer::CreateInstance != CreateServer_QMWeb &&
                        m_syntax.ParseUnformatted(text, typed) && typed.SharedGroups;
    // A reference to the member itself, so that the server created below is kept for later calls.
    CBasePtr<WT::IServer>& server = shared ? m_sharedGroupsServer : m_server;
    const bool isFirstCall = !server;
    // The libraries are checked once for each server, on its first use; without open ones the scan
    // ends.
    if (isFirstCall) {
        const WTProgress::Hidden hidden;
        server = shared ? CreateServer_QMWeb() : WT::IServer::CreateInstance();
        // Lending it costs a message for each call.
        if (!m_sink && !m_document->GetCitations().empty())
            m_sink = CreateInstance<CMDLSinkImp>(m_document);
        if (!ValidateOpenLibraries(*server))
            throw CUserException();
    }
    if (!server->ResolveUnformatted(text, citation, m_sink.get(), isFirstCall))
        return false;
    m_resolved.emplace(text, citation);
    return true;
}

std::vector<WT::Citation> CitationResolver::askUser(const std::wstring& text, const WT::Citation& typed,
                                                    const Word::RangePtr& range, int othersInGroup)
{
    // The order matters: an earlier "ignore all" silences everything, and a run without a user
    // must fail with a message before a preference or dialog comes into play.
    if (m_ignoresAll)
        return {};
    if (!gWordApp->IsUserPresent())
        RefuseCommand(unresolved(text, typed));
    // It stays as typed.
    if (!Common::FormattingPrefs::bSuggestAddin)
        return {};

    const WTProgress::Hidden hidden;
    // Selecting the citation shows the user which one is meant while the dialog is open.
    range->Select();
    const WT::stRestoreScreenUpdating screen;
    // The dialog's choice to search shared groups starts from what was typed for this citation.
    if (WT::IServer::CreateInstance != CreateServer_QMWeb)
        SharedGroupsPrefs::bSearchSharedGroups = typed.SharedGroups;
    CResolveUnformattedDlg dialog(othersInGroup, contextOf(range));
    dialog.setQuery(queryFor(text, typed));
    const DialogResult answer = dialog.DoModal();
    m_document->GetSelection()->Collapse(Word::CollapseDirection::End);
    if (answer == DialogResult::Cancel) {
        // Or the background scan would ask the same again at once.
        m_document->settings().SuspendBackgroundScanning();
        throw CUserException();
    }
    // Set for the rest of the scan; later parts that can't be resolved then stay as typed without
    // a question.
    m_ignoresAll = answer == DialogResult::IgnoreAll;
    std::vector<WT::Citation> chosen = dialog.citations();
    for (WT::Citation& citation : chosen)
        takeOverTypedParts(citation, typed);
    return chosen;
}

// With nobody to choose, says where the references that the search for it finds are.
std::wstring CitationResolver::unresolved(const std::wstring& text, const WT::Citation& typed) const
{
    const std::wstring shown = m_syntax.UnescapeReserved(text);
    std::vector<std::wstring> libraries;
    int count = 0;
    try {
        const WT::SearchSpec spec{.Query = queryFor(text, typed), .Target = WT::SearchTarget::Citations};
        // The search goes to the server that failed to resolve the text; resolve() has opened it
        // by now.
        const CBasePtr<WT::IRecordSet> found = typed.SharedGroups && m_sharedGroupsServer
                                                   ? SearchOnlineSharedGroups(spec, m_sink.get())
                                                   : m_server->SearchLibrary(spec, m_sink.get());
        count = found ? found->GetCount() : 0;
        for (const WT::RecordSetRow& row :
             count > 1 ? found->GetRange(0, count - 1) : std::vector<WT::RecordSetRow>()) {
            // Each library is named once, in the order in which it was found.
            if (std::wstring library = found->GetDatabase(row.Id);
                std::ranges::find(libraries, library) == libraries.end())
                libraries.push_back(std::move(library));
        }
    } catch (...) {
        // What the search can't say, the message leaves out.
    }
    // With fewer than two references found there is no choice to explain, so the plain message
    // does.
    if (count < 2)
        return wLocalString("IDS_ADDIN_UNRESOLVED", shown);
    std::wstring names;
    // The opening quote comes before the first name, the closing one after the last: Thesis and
    // Shared give “Thesis”, “Shared”.
    for (const std::wstring& library : libraries)
        names.append(names.empty() ? L"“" : L"”, “").append(library);
    names.append(L"”");
    return wLocalString(libraries.size() > 1 ? "IDS_ADDIN_UNRESOLVED_IN_LIBRARIES"
                                             : "IDS_ADDIN_UNRESOLVED_IN_LIBRARY",
                        shown, countText(count), names);
}

// Without what only says how to cite the record.
std::wstring CitationResolver::queryFor(const std::wstring& text, WT::Citation typed) const
{
    // Text without such parts is searched as the user typed it, only unescaped. Otherwise the
    // query is written anew from the parsed citation, whose copy is stripped here without touching
    // the caller's: typed pages, for instance, would not help to find a record.
    if (typed.Prefix.empty() && typed.Suffix.empty() && typed.Pages.empty() && !typed.SharedGroups)
        return m_syntax.UnescapeReserved(text);
    typed.Prefix = typed.Suffix = typed.Pages = {};
    typed.SharedGroups = false;
    return m_syntax.MakeUnformatted(typed);
}

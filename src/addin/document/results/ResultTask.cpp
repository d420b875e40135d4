/*
 * Checks that a format result still answers the pending request, then writes it into the document.
 * ApplyFormatResult does the checking and settles what becomes of the request; ResultTask does the
 * writing. Citations go first, then the reference lists, then the links between them, since
 * CitationGroup can link only after its own citation pass and once the entries have bookmarks.
 * Group settings are written along with the lists, and remapped keys are put into them last.
 */
#include "addin/document/results/ResultTask.h"

#include "addin/document/BibliographyStyles.h"
#include "addin/document/CitationPlaces.h"
#include "addin/document/Guards.h"
#include "addin/document/WTProgress.h"

#include <QScopeGuard>

namespace {

enum class Text { UpdatingCitations = 22004, UpdatingBibliography = 22005, Linking = 22016 };

// An empty font name or a size of 0 leaves that property of the paragraph style alone; the other
// properties are overwritten whatever the heading says.
void ApplyCategoryHeadingStyle(const WT::ReferenceHeadingStyle& heading, const Word::StylePtr& style)
{
    const Word::FontPtr font = style->Font();
    if (!heading.font.empty())
        font->SetName(Common::UTF8ToWide(heading.font));
    if (heading.size != 0)
        font->SetSize(static_cast<float>(heading.size));
    font->SetBold(heading.bold);
    font->SetItalic(heading.italic);
    font->SetUnderline(heading.underline);
    style->ParagraphFormat()->SetAlignment(MapAlignment(heading.alignment));
}

// That of the first heading with text, among the groups that have entries or among those that don't.
WT::ReferenceHeadingStyle MakeCategoryHeadingStyle(std::span<const WT::GroupedRefListItem> groups,
                                                   bool withEntries)
{
    // With withEntries false, a group with 3 entries is passed over (true != false) and one with 0
    // is looked at. A heading that begins with a paragraph mark counts as having no text. The
    // style of the first character stands for the whole heading.
    for (const WT::GroupedRefListItem& group : groups) {
        for (const WT::GroupedRefListHeading& heading : group.Headings) {
            if ((group.EntryCount != 0) != withEntries || heading.Text.empty() ||
                heading.Text.text().starts_with(Word::kParagraphMark))
                continue;
            const TextStyle style = heading.Text.styleAt(0);
            return {.font = Common::ToUTF8(style.font.text()),
                    .size = style.size,
                    .bold = (style.face & Face::Bold) != 0,
                    .italic = (style.face & Face::Italic) != 0,
                    .underline = (style.face & Face::Underline) != 0,
                    .alignment = heading.Alignment};
        }
    }
    return {.alignment = WT::ReferenceHeadingAlignment::Centered};
}

} // namespace

// The groups keep spans into the citations of the request and of the result, and the layout is
// held by reference, so both arguments have to outlive the task.
ResultTask::ResultTask(WT::IDocument& document, const WT::PendingFormat& request,
                       const WT::FormatResult& result)
    : m_document(document),
      m_settings(document.settings()),
      m_layout(request.layout),
      m_result(result),
      m_groups(CitationGroup::Split(request.citations, result.citations))
{
}

void ResultTask::DoResult()
{
    // Both objects last until the function returns, so everything below is written while they are
    // in force.
    const WT::stEdit edit(m_document, WT::UndoName::FormatBibliography);
    const WT::stEnableDraftView view(m_document);
    DoCitations();
    DoRefList();
    m_settings.libraryKeyMap.Update(m_result.libraryKeyMap);
    if (m_layout.HyperlinksEnabled)
        DoHyperlinks();
    DoRemappedReferenceKeys();
}

void ResultTask::DoCitations()
{
    WTProgress::Begin(LoadString(Text::UpdatingCitations), m_groups.size());
    for (CitationGroup& group : m_groups) {
        WTProgress::Step();
        group.DoCitation(m_layout.HyperlinksEnabled);
    }
}

void ResultTask::DoRefList()
{
    WTProgress::Begin(LoadString(Text::UpdatingBibliography));
    WTProgress::Step();
    // The styles are prepared before the main list is written and before storeCategories changes
    // the stored headings, whose presence prepareCategoryStyles goes by.
    updateSectionLists();
    prepareCategoryStyles();
    WT::ReferenceLists& lists = m_document.referenceLists();
    // An empty result still goes to a list that exists, so that its old entries don't stay;
    // without such a list there is nothing to do.
    if (!m_result.referenceList.empty() || lists.FindReferenceList())
        lists.GetReferenceList().Update(m_result.referenceList, m_result.groupedReferenceList, m_layout);
    if (!m_layout.EnableBibliographyCategories)
        storeCategories();
    // Comes after storeCategories, so where both write the custom groups, these remain.
    if (m_result.hasCustomReferenceGroups)
        m_settings.customReferenceGroups.Update(m_result.customReferenceGroups);
}

void ResultTask::updateSectionLists()
{
    WT::ReferenceLists& lists = m_document.referenceLists();
    for (const Word::SectionPtr& section : m_document.GetWordDocument()->Sections()->Items()) {
        const auto items = m_result.sectionReferenceLists.find(section->Index());
        if (items != m_result.sectionReferenceLists.end()) {
            std::span<const WT::GroupedRefListItem> groups;
            if (m_result.sectionGroupedReferenceLists.contains(items->first))
                groups = m_result.sectionGroupedReferenceLists.at(items->first);
            lists.GetSectionReferenceList(section).Update(items->second, groups, m_layout);
        } else if (std::optional<WTReferenceListImp> unneeded = lists.FindSectionReferenceList(section)) {
            // The section had a list from before but has no entries now, so its list is emptied.
            unneeded->Update({}, {}, m_layout);
        }
    }
}

// The headings of an output style's categories come styled. When the user takes the categories over, that
// look passes to the paragraph styles.
void ResultTask::prepareCategoryStyles()
{
    const Word::DocumentPtr document = m_document.GetWordDocument();
    auto& stored = m_settings.defaultCategoryHeadingStyles;
    // Stored headings are used up here: once applied they are deleted, so a later run doesn't
    // overwrite what the user has since changed in the paragraph styles.
    if (m_layout.EnableBibliographyCategories) {
        if (stored.Exists()) {
            ApplyCategoryHeadingStyle(stored.Get().categoryHeading, GetCategoryHeadingStyle(document));
            ApplyCategoryHeadingStyle(stored.Get().categoryTitle, GetCategoryTitleStyle(document));
            stored.Delete();
        }
    } else if (!m_result.groupedReferenceList.empty() && !stored.Exists()) {
        // Only while no headings are stored, as before the first grouped result; storeCategories
        // then stores them in the same run if the result has reference groups.
        for (const Word::StylePtr& style :
             {GetCategoryHeadingStyle(document), GetCategoryTitleStyle(document)})
            style->Font()->Reset();
    }
}

void ResultTask::storeCategories()
{
    // Defaults go first, so none are left beside custom groups, which take the new groups if they
    // exist. Without groups in the result, the stored headings go too, and custom groups stay as
    // they are.
    m_settings.defaultReferenceGroups.Delete();
    if (!m_result.hasReferenceGroups)
        return m_settings.defaultCategoryHeadingStyles.Delete();
    (m_settings.customReferenceGroups.Exists() ? m_settings.customReferenceGroups
                                               : m_settings.defaultReferenceGroups)
        .Update(m_result.referenceGroups);
    m_settings.defaultCategoryHeadingStyles.Update(
        {MakeCategoryHeadingStyle(m_result.groupedReferenceList, false),
         MakeCategoryHeadingStyle(m_result.groupedReferenceList, true)});
}

void ResultTask::DoHyperlinks()
{
    WTProgress::Begin(LoadString(Text::Linking), m_groups.size());
    const Word::DocumentPtr document = m_document.GetWordDocument();
    const Word::BookmarksPtr bookmarks = document->Bookmarks();
    for (CitationGroup& group : m_groups) {
        WTProgress::Step();
        group.DoHyperlink(document, bookmarks, !m_result.sectionReferenceLists.empty(),
                          m_layout.HyperlinksVisible);
    }
}

void ResultTask::DoRemappedReferenceKeys()
{
    if (m_result.remappedReferenceKeys.empty() || !m_settings.customReferenceGroups.Exists())
        return;
    // Changes a copy and stores it whole. Each key is looked up once, so with A to B and B to C in
    // the map, A becomes B and not C.
    WT::ReferenceGroupsSpec groups = m_settings.customReferenceGroups.Get();
    for (WT::ReferenceGroup& group : groups) {
        for (WT::RecordKeys& keys : group.records) {
            if (const auto found = m_result.remappedReferenceKeys.find(keys);
                found != m_result.remappedReferenceKeys.end())
                keys = found->second;
        }
    }
    m_settings.customReferenceGroups.Update(std::move(groups));
}

FormatOutcome ApplyFormatResult(WT::IDocument& document, const WT::FormatResult& result)
{
    WT::DocumentState& state = document.GetDocState();
    // Returns before the guard exists, so a late answer to an older request leaves the one now
    // pending untouched.
    if (!state.pendingFormat() || state.pendingFormat()->requestId != result.RequestID)
        return FormatOutcome::Superseded;

    // From here on, any way out that doesn't dismiss the guard drops the request, an exception
    // from DoResult included.
    auto reset = qScopeGuard([&] { state.ResetPendingFormat(); });
    const WT::PendingFormat& request = *state.pendingFormat();
    // Results are matched to citations by position, so 11 results for 12 citations can't be used.
    if (result.citations.size() != request.citations.size())
        return FormatOutcome::Failed;
    // The revision is compared first, to spare rebuilding the list. An edit elsewhere in the text
    // changes the revision but not the citations, and the result still applies.
    if (request.revision != document.GetWordDocument()->Revision() &&
        request.citations != WT::BuildCitationList(document)) {
        reset.dismiss();
        return FormatOutcome::Outdated;
    }
    if (result.citationPlace != WT::CitationPlace::Unsaid &&
        state.PlaceOfCitations(request.layout.Style) != result.citationPlace) {
        // Noted before returning, so that the result of the repeated request finds the same place
        // known and isn't stopped here again.
        state.NotePlaceOfCitations(request.layout.Style, result.citationPlace);
        if (WT::HasMisplacedCitations(document, result.citationPlace)) {
            reset.dismiss();
            return FormatOutcome::Misplaced;
        }
    }
    ResultTask(document, request, result).DoResult();
    // Only now may the request be let go, since the task was reading its layout and citations.
    reset.dismiss();
    state.ResultApplied();
    return FormatOutcome::Applied;
}

/*
 * Turns the add-in's format spec into a FormatRequest, runs Format on it and turns the outcome
 * back into a WT::FormatResult. The constructor does the reading: style, cited records, custom
 * categories and library names, some of which already go into m_result. After it, format() or
 * formatAside() runs the formatter, and answer() fills in the rest and moves m_result out. Two
 * numberings run through the code: m_positions leads from the document's citations to the
 * request's, which leave out notes, while record indexes are positions in m_records.
 */
#include "engine/automation/DocumentFormatter.h"

#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "engine/automation/DocumentRecords.h"
#include "engine/format/Formatter.h"
#include "engine/format/FormatterCitation.h"
#include "engine/format/UserFormatContext.h"
#include "foundation/strings/LocalString.h"

using Common::ToUTF8;
using Common::UTF8ToWide;
using Orvane::BibStyleRec;

namespace Engine {
namespace {

// Can't be mistaken for a position, as those count from 0.
constexpr int kNote = -1;

// Takes its text by value, so the formatter's own stays unchanged: itemsOf() and groupsOf() both
// read the same list.
CStyledString asParagraph(CStyledString text)
{
    text += L'\r';
    return text;
}

WT::ReferenceHeadingAlignment alignmentOf(const CategoryHeading& heading)
{
    const bool centered = heading.alignment == Orvane::ReferenceHeadingAlignment::Centered;
    return centered ? WT::ReferenceHeadingAlignment::Centered : WT::ReferenceHeadingAlignment::Left;
}

Citation::Place placeOf(WT::FootnoteInfo footnote)
{
    switch (footnote) {
    case WT::FootnoteInfo::AtStartOfNote: return Citation::Place::StartOfNote;
    case WT::FootnoteInfo::InsideNote: return Citation::Place::InNote;
    default: return Citation::Place::Text;
    }
}

std::vector<WT::RefListItem> itemsOf(const ReferenceList& list)
{
    std::vector<WT::RefListItem> items;
    for (const BibliographyEntry& entry : list.entries)
        items.push_back({asParagraph(entry.text), entry.indents});
    return items;
}

// Entries are numbered through the whole list, not within a group: categories of 2 and 3 entries
// get the numbers 0, 1 and 2, 3, 4. A category without heading text still makes a group, with no
// heading, so that the numbers after it stay right.
std::vector<WT::GroupedRefListItem> groupsOf(const ReferenceList& list)
{
    std::vector<WT::GroupedRefListItem> groups;
    int entry = 0;
    for (const auto& [heading, entryCount] : list.categories) {
        WT::GroupedRefListItem& group = groups.emplace_back();
        if (!heading.text.empty())
            group.Headings.push_back({.Text = asParagraph(heading.text), .Alignment = alignmentOf(heading)});
        group.EntryCount = entryCount;
        while (std::ssize(group.BookmarkNumbers) < entryCount)
            group.BookmarkNumbers.push_back(entry++);
    }
    return groups;
}

} // namespace

// The order matters. Custom categories can only find records that addAll() has added, and
// addRecords() and answerLibraries() read m_records. The cache drops what is unused last, when
// every record of this document has been asked for.
DocumentFormatter::DocumentFormatter(WT::FormatSpec spec, CitationMatcher& matcher, CitedRecordCache& cache)
    : m_spec(std::move(spec))
{
    // From m_spec, as the parameter has been moved from by now. An unreadable style throws before
    // any library is looked at.
    if (!Orvane::StyleUtils::GetStyleWithName(m_spec.Style, m_style))
        throw std::runtime_error(
            ToUTF8(wLocalString("The output style “%@” could not be read.", m_spec.Style)));
    DocumentRecords records(LibrariesInUse(), matcher, &cache);
    std::vector<const WT::Citation*> citations;
    for (const WT::FormattedCitation& citation : m_spec.Citations)
        citations.push_back(&citation);
    addCitations(records.addAll(citations));
    // A copy, since the DocumentRecords last only as long as the constructor.
    m_records = records.all();
    addRecords();
    addCustomCategories(records);
    m_request.startingNumber = m_spec.StartingRefnum;
    m_request.sectionCount = m_spec.SectionCount;
    m_request.useCategories = true;
    answerLibraries();
    cache.dropUnused();
}

WT::FormatResult DocumentFormatter::format()
{
    m_formatted = Format(m_style, m_request);
    return answer();
}

std::optional<WT::FormatResult> DocumentFormatter::formatAside()
{
    // Replaces the context that reads the user's settings directly. Setting it again on a later
    // try does no harm.
    m_request.context = m_answers->context();
    m_formatted = Format(m_style, m_request);
    // A pass that had to note a question is dropped whole. The next one overwrites m_formatted,
    // and m_result is still in place because answer() hasn't run.
    if (m_answers->hasNoted())
        return std::nullopt;
    return answer();
}

// Adds to what the constructor put into m_result and then moves it out, which is why it can run
// only once.
WT::FormatResult DocumentFormatter::answer()
{
    answerCitations();
    answerLists();
    m_result.citationPlace = m_style.footnote.footnoteFormat == Orvane::FootnoteFormat::AsInText
                                 ? WT::CitationPlace::Text
                                 : WT::CitationPlace::Notes;
    return std::move(m_result);
}

// Notes are no business of the formatter's.
void DocumentFormatter::addCitations(std::span<const int> records)
{
    // Whether the current group already has a citation for the formatter. For a note followed by A
    // and B, all one group, A is contiguous in the document but starts the group in the request,
    // and B continues it.
    bool groupHasCitation = false;
    for (std::size_t index = 0; index < m_spec.Citations.size(); ++index) {
        const WT::FormattedCitation& citation = m_spec.Citations[index];
        groupHasCitation = groupHasCitation && citation.Contiguous;
        // Taken before the citation is added, so it is the index that one will get: A, a note and
        // B give 0, kNote and 1.
        m_positions.push_back(citation.Note.empty() ? int(m_request.citations.size()) : kNote);
        if (!citation.Note.empty())
            continue;
        // The records are numbered like the document's citations, notes included, hence index and
        // not the position.
        Citation& added = m_request.citations.emplace_back(FormatterCitation(citation, records[index]));
        added.contiguous = std::exchange(groupHasCitation, true);
        added.place = placeOf(citation.Footnote);
        added.noteId = citation.NoteID;
        // Sections count from 1 here; a lower ID falls into the first.
        added.section = std::max(citation.SectionID, 1);
    }
}

void DocumentFormatter::addRecords()
{
    // Gets one id for each record, even an empty one, so that both lists share the same index.
    std::vector<RecordId> origins;
    for (const CitedRecord& cited : m_records) {
        m_request.records.push_back(cited.record());
        origins.push_back(cited.id());
    }
    m_request.context = UserFormatContext(std::move(origins));
    m_answers = std::make_unique<AnsweredContext>(m_request.context, m_request.records);
}

void DocumentFormatter::addCustomCategories(const DocumentRecords& records)
{
    // Leaves customCategories unset, which later lets addStyleCategories() report the style's own
    // categories.
    if (!m_spec.HasCustomReferenceGroups || m_spec.CustomReferenceGroups.empty())
        return;
    m_request.customCategories.emplace();
    for (const WT::ReferenceGroup& group : m_spec.CustomReferenceGroups) {
        CustomCategory& category = m_request.customCategories->emplace_back();
        category.heading.text = UTF8ToWide(group.heading);
        if (group.alignment == WT::ReferenceHeadingAlignment::Centered)
            category.heading.alignment = Orvane::ReferenceHeadingAlignment::Centered;
        for (const WT::RecordKeys& keys : group.records) {
            const int record = records.indexOf(keys);
            // The group may name a record that the document no longer cites. The category stays,
            // even if none of its records is left.
            if (record < 0)
                continue;
            category.records.push_back(record);
            // The citation may have led to a record whose keys differ from those the group was
            // saved with. The add-in gets the current ones under the old.
            if (WT::RecordKeys current = keysOf(record); current != keys)
                m_result.remappedReferenceKeys[keys] = std::move(current);
        }
    }
}

void DocumentFormatter::answerCitations()
{
    // Sized before the loop, so that the reference to the group's text stays valid. Notes get a
    // result too, though without record details.
    m_result.citations.resize(m_spec.Citations.size());
    std::size_t first = 0;
    int groupStart = 0; // Where the formatter's text begins, after any notes before it.
    for (std::size_t index = 0; index < m_spec.Citations.size(); ++index) {
        const WT::FormattedCitation& citation = m_spec.Citations[index];
        if (!citation.Contiguous)
            first = index;
        // The whole group's text gathers in the result of its first citation; the others'
        // FormattedText stays empty.
        CStyledString& groupText = m_result.citations[first].FormattedText;
        const int position = m_positions[index];
        const CStyledString text = position == kNote ? citation.Note : m_formatted.citations[position].text;
        if (!groupText.empty() && !text.empty())
            groupText.AddStyledText(L" ", {});
        // Measured after the space is added: the note "see" and a space put the start at 4, and a
        // citation at offset 1 of the formatter's text is then linked from 5.
        if (position != kNote && !m_request.citations[position].contiguous)
            groupStart = groupText.length();
        groupText += text;
        if (position != kNote)
            answerCitation(m_result.citations[index], position, groupStart);
    }
}

void DocumentFormatter::answerCitation(WT::FormattedCitationResult& answer, int position, int groupStart)
{
    // A copy of its own, whose fields are moved out below. The hyperlink must be made first, as it
    // needs them whole.
    WT::Citation cited = m_records[m_request.citations[position].record].citation();
    const FormattedCitation& formatted = m_formatted.citations[position];
    // Without an entry in the list, or without any text, there is nothing to link.
    if (formatted.entry >= 0 && formatted.length > 0)
        answer.Hyperlink = {groupStart + formatted.offset, formatted.length, formatted.entry,
                            WT::UnformattedSpec::UnescapeReserved(m_syntax.MakeUnformatted(cited))};
    answer.Author = std::move(cited.Author);
    answer.Year = std::move(cited.Year);
    answer.RecNum = std::move(cited.RecNum);
    answer.IDText = std::move(cited.IDText);
    answer.RecordXML = std::move(cited.RecordXML);
}

void DocumentFormatter::answerLists()
{
    m_result.referenceList = itemsOf(m_formatted.referenceList);
    m_result.groupedReferenceList = groupsOf(m_formatted.referenceList);
    addStyleCategories(m_formatted.referenceList);
    for (const auto& [section, list] : m_formatted.sectionLists) {
        m_result.sectionReferenceLists[section] = itemsOf(list);
        // Unlike the whole document's list, a section without categories gets no grouped list at
        // all.
        if (!list.categories.empty())
            m_result.sectionGroupedReferenceLists[section] = groupsOf(list);
        // With a list for the whole document, its categories have been added above; adding the
        // sections' too could name records twice.
        if (m_formatted.referenceList.entries.empty())
            addStyleCategories(list);
    }
    m_result.hasReferenceGroups = !m_result.referenceGroups.empty();
}

// The document keeps them, as the start of categories of its own.
void DocumentFormatter::addStyleCategories(const ReferenceList& list)
{
    if (m_request.customCategories)
        return;
    // Categories hold consecutive entries, so each takes its count from the front. The counts must
    // not add up to more than the list has.
    std::span<const BibliographyEntry> rest = list.entries;
    for (const auto& [heading, entryCount] : list.categories) {
        const auto entries = rest.first(entryCount);
        rest = rest.subspan(entryCount);
        // Checked only after the entries have been taken, or the next category would get those of
        // this one.
        if (heading.text.empty())
            continue;
        WT::ReferenceGroup& group = referenceGroupOf(heading);
        for (const BibliographyEntry& entry : entries) {
            for (const int record : entry.records)
                group.records.push_back(keysOf(record));
        }
    }
}

// Sections may repeat a heading; their records join one group, which keeps the alignment it was
// first seen with. The reference holds only until another group is added.
WT::ReferenceGroup& DocumentFormatter::referenceGroupOf(const CategoryHeading& heading)
{
    std::vector<WT::ReferenceGroup>& groups = m_result.referenceGroups;
    const std::string text = ToUTF8(heading.text.text());
    if (const auto known = std::ranges::find(groups, text, &WT::ReferenceGroup::heading);
        known != groups.end())
        return *known;
    return groups.emplace_back(WT::ReferenceHeadingKind::Category, text, alignmentOf(heading));
}

void DocumentFormatter::answerLibraries()
{
    for (const CitedRecord& cited : m_records) {
        if (cited.id())
            AddToKeyMap(m_result.libraryKeyMap, cited.id());
    }
    // Read from the finished map, so a library is named once per entry and not once per record.
    for (const auto& [id, library] : m_result.libraryKeyMap)
        m_result.librariesUsed.push_back(UTF8ToWide(library.name));
}

WT::RecordKeys DocumentFormatter::keysOf(int record) const
{
    // Taken from the record's XML, so a record found in a library gives its own keys, not those
    // the citation carried.
    return WT::RecordKeysOf(m_records[record].xml());
}

WT::FormatResult FormatDocument(const WT::FormatSpec& spec, CitationMatcher& matcher, CitedRecordCache& cache)
{
    // The spec is copied into a formatter that lives only for this call; the result is moved out
    // of it.
    return DocumentFormatter(spec, matcher, cache).format();
}

std::optional<WT::FigureLayoutSpec> FigureLayoutOf(const std::wstring& styleName)
{
    using Orvane::CaptionPlacement, Orvane::FigurePlacement;
    BibStyleRec style;
    if (!Orvane::StyleUtils::GetStyleWithName(styleName, style))
        return std::nullopt;
    const Orvane::ImageFmtRec& layout = style.figures;
    // The enumerations become flags: true means at the end for a placement and below for a
    // caption, and any other value gives false.
    return WT::FigureLayoutSpec{.PeriodAfterLabel = layout.periodAfterLabel,
                                .PeriodAfterCaption = layout.periodAfterCaption,
                                .SepFromText = layout.separationFromText,
                                .SepBetween = layout.separationBetween,
                                .PageBreak = layout.pageBreak,
                                .FigurePlacement = layout.figurePlacement == FigurePlacement::AtEnd,
                                .FigureCaption = layout.figureCaption == CaptionPlacement::Below,
                                .FigureSeparateLines = layout.figureSeparateLines,
                                .TablePlacement = layout.tablePlacement == FigurePlacement::AtEnd,
                                .TableCaption = layout.tableCaption == CaptionPlacement::Below,
                                .TableSeparateLines = layout.tableSeparateLines};
}

} // namespace Engine

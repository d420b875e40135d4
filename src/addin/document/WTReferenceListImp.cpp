/*
 * Writes the bibliography into the result of its field. Update first tries to replace just the
 * entries that differ from the list it last wrote, and otherwise clears the field and appends
 * title, headings and entries from scratch. Both ways insert the joined text first, then set
 * indents, spacing and bookmarks by counting characters, and turn web addresses into links last,
 * because links shift the positions. What was written is remembered under the field's revision,
 * which is how the next update knows that nobody has touched it since.
 */
#include "addin/document/WTReferenceListImp.h"

#include "addin/document/BibliographyStyles.h"
#include "addin/document/Fields.h"
#include "addin/document/StyledText.h"
#include "addin/document/WTProgress.h"
#include "addin/document/WebAddresses.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/AddinBuild.h"

namespace {

using Items = std::span<const WT::RefListItem>;

constexpr int kTwipsInPoint = 20;
// Indexed by the layout's SpaceAfter. spaceApart takes a value beyond the table as no space.
constexpr float kLinesAfterEntry[] = {0, 1, 1.5, 2};

void setIndents(const Word::RangePtr& paragraphs, bool hangs, const WT::LayoutSpec& layout)
{
    // The first line is measured from the left indent. With a hanging indent of 720 twips and a
    // first line indent of 0, the paragraph gets 36 and -36 points. The division is between
    // integers, so fractions of a point are dropped.
    const int left = hangs ? layout.HangingIndent : 0;
    const Word::ParagraphFormatPtr format = paragraphs->ParagraphFormat();
    format->SetLeftIndent(static_cast<float>(left / kTwipsInPoint));
    format->SetFirstLineIndent(static_cast<float>((layout.FirstLineIndent - left) / kTwipsInPoint));
}

// Neighbouring paragraphs of one kind are indented together.
void indent(const Word::RangePtr& text, Items items, const WT::LayoutSpec& layout)
{
    // With entries of 10 and 8 characters from 100 on, of which the first hangs, the run turns to
    // hanging at 100 with nothing before it to format. At 110 it turns back and 100 to 110 is
    // indented, and the call after the loop does 110 to 118.
    int runStart = text->Start(), itemStart = runStart;
    bool runHangs = false;
    for (const WT::RefListItem& item : items) {
        for (int offset = 0; offset < item.Text.length(); ++offset) {
            if (offset > 0 && item.Text.text()[offset - 1] != Word::kParagraphMark)
                continue;
            // Indents lists the offsets within the entry at which hanging paragraphs begin.
            const bool hangs = std::ranges::count(item.Indents, offset) > 0;
            if (hangs == runHangs)
                continue;
            if (itemStart + offset > runStart) {
                setIndents(RangeAt(text, runStart, itemStart + offset), runHangs, layout);
                WTProgress::Serve();
            }
            runStart = itemStart + offset;
            runHangs = hangs;
        }
        itemStart += item.Text.length();
    }
    setIndents(RangeAt(text, runStart, text->End()), runHangs, layout);
}

void spaceApart(const Word::RangePtr& text, Items items, const WT::LayoutSpec& layout)
{
    const auto choice = static_cast<std::size_t>(layout.SpaceAfter);
    const float points =
        Word::LinesToPoints(choice < std::size(kLinesAfterEntry) ? kLinesAfterEntry[choice] : 0);
    // Moved from entry to entry, with its format going along.
    const Word::RangePtr mark = text->Duplicate();
    const Word::ParagraphFormatPtr format = mark->ParagraphFormat();
    int end = text->Start();
    for (const WT::RefListItem& item : items) {
        end += item.Text.length();
        // Just the entry's last character, its closing mark, so that an entry of several
        // paragraphs gets space after the last one alone. An empty entry is passed over, since
        // this would be the mark of the one before.
        mark->SetRange(end - 1, end);
        if (!item.Text.empty() && format->SpaceAfter() != points)
            format->SetSpaceAfter(points);
        WTProgress::Serve();
    }
}

int paragraphsOf(const CStyledString& text)
{
    return static_cast<int>(std::ranges::count(text.text(), Word::kParagraphMark));
}

// Where each entry's paragraphs begin, counted from the first entry's, and at the end their number.
std::vector<int> firstParagraphs(Items items)
{
    // Entries with 1, 2 and 1 marks give 0, 1, 3, 4. The extra number at the end lets callers find
    // the end of any entry as the start of the next.
    std::vector<int> starts{0};
    for (const WT::RefListItem& item : items)
        starts.push_back(starts.back() + paragraphsOf(item.Text));
    return starts;
}

} // namespace

std::wstring MakeReflistBookmarkName(int section, int entry)
{
    // Entry 4 is named by the prefix and 5, or in section 2 by the prefix and 2_5.
    return std::wstring(kRefListBookmarkPrefix) + (section == 0 ? L"" : std::to_wstring(section) + L'_') +
           std::to_wstring(entry + 1);
}

void WTReferenceListImp::Update(Items items, std::span<const WT::GroupedRefListItem> groups,
                                const WT::LayoutSpec& layout)
{
    const Word::StylePtr titleStyle = GetBibliographyTitleStyle(m_document, layout);
    const Word::StylePtr style = GetBibliographyStyle(m_document, m_field->Result(), layout);
    const bool linksAddresses = gWordApp->Options().AutoFormatAsYouTypeReplaceHyperlinks;
    // Read before anything is written, so that remember can drop the record that this update
    // replaces.
    const std::uint64_t revision = m_field->Revision();
    if (groups.empty() && updateChangedEntries(items, style, layout, linksAddresses))
        return remember(revision, items, layout, linksAddresses);
    m_field->Result()->SetText({});
    WTProgress::Serve();
    // An empty list is left without its title too.
    if (items.empty())
        return remember(revision, {}, layout, linksAddresses);

    if (!layout.ReflistTitle.empty())
        append(layout.ReflistTitle + L"\r\r", titleStyle);
    if (groups.empty())
        InsertReferenceListText({items, {}, true}, style, layout);
    for (const WT::GroupedRefListItem& group : groups) {
        // Counts from the groups are held to what is left: with 10 entries, groups of 4 and 8 get
        // 4 and 6, and a negative count gets none.
        const std::size_t count = std::min<std::size_t>(std::max(group.EntryCount, 0), items.size());
        InsertReferenceListGroupHeading(group);
        InsertReferenceListText({items.first(count), group.BookmarkNumbers, count == items.size()}, style,
                                layout);
        items = items.subspan(count);
    }
    // After all groups are in, since earlier links would lie between the characters that the steps
    // above count.
    if (linksAddresses)
        ActivateLinks(m_field->Result());
    WTProgress::Serve();
    m_field->Result()->SetNoProofing(true);
    // A grouped list is remembered without entries, which makes updateChangedEntries refuse it and
    // the next update write it whole.
    remember(revision, groups.empty() ? items : Items(), layout, linksAddresses);
}

bool WTReferenceListImp::updateChangedEntries(Items items, const Word::StylePtr& style,
                                              const WT::LayoutSpec& layout, bool linksAddresses)
{
    if (!m_written)
        return false;
    const std::uint64_t revision = m_field->Revision();
    // A match means that the field is just as an update left it. Any edit since then moves the
    // revision and leads to a full rewrite.
    const auto written =
        std::ranges::find(m_written->lists, revision, &WrittenReferenceLists::List::revision);
    if (written == m_written->lists.end() || written->items.empty() || items.empty() ||
        written->layout != layout || written->linksAddresses != linksAddresses)
        return false;
    const auto endsParagraph = [](const WT::RefListItem& item) {
        return item.Text.text().ends_with(Word::kParagraphMark);
    };
    const Items old = written->items;
    // Entries are told apart by counting marks, which fails if one runs on into the next.
    if (!std::ranges::all_of(items, endsParagraph) || !std::ranges::all_of(old, endsParagraph))
        return false;

    // Entries are found by their paragraphs, since links to web addresses lie between their characters.
    const Word::RangePtr result = m_field->Result();
    const Word::ParagraphsPtr paragraphs = result->Paragraphs();
    // Paragraphs count from 1. A title of one line brings two marks, so the first entry is then
    // paragraph 3.
    const int firstParagraph =
        1 + (layout.ReflistTitle.empty() ? 0 : paragraphsOf(layout.ReflistTitle + L"\r\r"));
    const std::vector<int> oldStarts = firstParagraphs(old);
    // If the field holds another number of paragraphs than was written, the starts computed from
    // the old entries can't be relied on.
    if (paragraphs->Count() != firstParagraph - 1 + oldStarts.back())
        return false;

    const std::size_t most = std::min(old.size(), items.size());
    std::size_t same = std::ranges::mismatch(old, items).in1 - old.begin();
    std::size_t sameAtEnd = 0;
    // The limit keeps the equal end from overlapping the equal beginning. From A B B to A B, two
    // entries match at the front, so none may be matched again at the end.
    while (sameAtEnd < most - same && old[old.size() - 1 - sameAtEnd] == items[items.size() - 1 - sameAtEnd])
        ++sameAtEnd;
    if (same == old.size() && same == items.size())
        return true;
    // Only the last entry goes without space after it.
    if (sameAtEnd == 0 && same > 0)
        --same;

    const auto startOf = [&](std::size_t entry) {
        if (entry == old.size())
            return result->End();
        // The first paragraph may begin in front of the field's result, which must not be
        // overwritten there.
        return std::max(paragraphs->Item(firstParagraph + oldStarts[entry])->Range()->Start(),
                        result->Start());
    };
    // From A B C to A X B C, one entry is the same in front and two at the end, so the region is
    // the empty place before B and X alone is written. B and C then get new bookmark numbers.
    const Word::RangePtr region = RangeAt(result, startOf(same), startOf(old.size() - sameAtEnd));
    const Items changed = items.subspan(same, items.size() - sameAtEnd - same);
    if (changed.empty())
        region->SetText({});
    else
        replaceEntries(region, {changed, {}, sameAtEnd == 0}, static_cast<int>(same), style, layout,
                       linksAddresses);
    // With equal numbers of entries, those after the region keep their places and their bookmark
    // names.
    if (layout.HyperlinksEnabled && old.size() != items.size())
        renumberBookmarks(firstParagraph, items, static_cast<int>(items.size() - sameAtEnd),
                          static_cast<int>(old.size()) - static_cast<int>(items.size()));
    return true;
}

// As a whole update writes them, with links to their addresses and bookmarks numbered from `first`.
void WTReferenceListImp::replaceEntries(const Word::RangePtr& region, const Entries& entries, int first,
                                        const Word::StylePtr& style, const WT::LayoutSpec& layout,
                                        bool linksAddresses)
{
    CStyledString joined;
    for (const WT::RefListItem& item : entries.items)
        joined += item.Text;
    InsertStyledParagraphs(region, joined, style);
    if (layout.HangingIndent != 0)
        indent(region, entries.items, layout);
    // Needs at least one entry, as taking one from none would wrap around. The caller clears the
    // region itself when nothing is to be written.
    spaceApart(region, entries.items.first(entries.items.size() - (entries.endsList ? 1 : 0)), layout);
    if (layout.HyperlinksEnabled)
        addBookmarks(region, entries, first);
    // Last of the steps that depend on positions, since links put further characters into the
    // region.
    if (linksAddresses)
        ActivateLinks(region);
    region->SetNoProofing(true);
}

// The entries from `from` on have moved, and so their bookmarks have to be named anew.
void WTReferenceListImp::renumberBookmarks(int firstParagraph, Items items, int from, int removed)
{
    const Word::RangePtr result = m_field->Result();
    const Word::ParagraphsPtr paragraphs = result->Paragraphs();
    const int section = m_isSectionList ? result->Sections()->First()->Index() : 0;
    const Word::BookmarksPtr bookmarks = m_document->Bookmarks();
    const std::vector<int> starts = firstParagraphs(items);
    for (int entry = from; entry < std::ssize(items); ++entry) {
        const int start =
            std::max(paragraphs->Item(firstParagraph + starts[entry])->Range()->Start(), result->Start());
        const int lastMark = paragraphs->Item(firstParagraph + starts[entry + 1] - 1)->Range()->End() - 1;
        // Adding a bookmark under a name in use moves it. The closing mark stays outside, as in
        // addBookmarks.
        bookmarks->Add(MakeReflistBookmarkName(section, entry),
                       RangeAt(result, start, std::max(start, lastMark)));
    }
    // When 5 entries became 3, the names numbered 4 and 5 are left over and go. When the list
    // grew, `removed` is negative and the loop doesn't run.
    for (int entry = static_cast<int>(items.size()); entry < static_cast<int>(items.size()) + removed;
         ++entry) {
        if (const std::wstring name = MakeReflistBookmarkName(section, entry); bookmarks->Exists(name))
            bookmarks->Item(name)->Delete();
    }
}

void WTReferenceListImp::remember(std::uint64_t before, Items items, const WT::LayoutSpec& layout,
                                  bool linksAddresses)
{
    if (!m_written)
        return;
    constexpr std::size_t kListsRemembered = 8;
    std::vector<WrittenReferenceLists::List>& lists = m_written->lists;
    const std::uint64_t revision = m_field->Revision();
    // Drops the state just replaced, and one already recorded for the present revision, so that a
    // revision is found once at most.
    std::erase_if(lists,
                  [&](const auto& list) { return list.revision == before || list.revision == revision; });
    // New records go to the back, so the front one is the oldest.
    if (lists.size() >= kListsRemembered)
        lists.erase(lists.begin());
    lists.push_back({revision, {items.begin(), items.end()}, layout, linksAddresses});
}

Word::RangePtr WTReferenceListImp::append(const CStyledString& text, const Word::StylePtr& style)
{
    // Asked for anew each time, since the result has grown with the text before.
    const Word::RangePtr range = m_field->Result();
    range->Collapse(Word::CollapseDirection::End);
    InsertStyledParagraphs(range, text, style);
    return range;
}

void WTReferenceListImp::InsertReferenceListGroupHeading(const WT::GroupedRefListItem& group)
{
    // The first heading decides on the style for all headings of the group.
    const bool isTitle = !group.Headings.empty() && group.Headings.front().Level == 0;
    const Word::StylePtr style =
        isTitle ? GetCategoryTitleStyle(m_document) : GetCategoryHeadingStyle(m_document);
    for (const WT::GroupedRefListHeading& heading : group.Headings) {
        const Word::RangePtr range = append(heading.Text, style);
        // An empty heading has no paragraph of its own, and the alignment would fall on its
        // neighbour.
        if (!heading.Text.empty() && heading.Alignment != WT::ReferenceHeadingAlignment::NotSet)
            range->ParagraphFormat()->SetAlignment(MapAlignment(heading.Alignment));
    }
}

void WTReferenceListImp::InsertReferenceListText(const Entries& entries, const Word::StylePtr& style,
                                                 const WT::LayoutSpec& layout)
{
    CStyledString joined;
    for (const WT::RefListItem& item : entries.items)
        joined += item.Text;
    // Also guards the subtraction below: an empty group can end the list, and it has no last entry
    // to leave out.
    if (joined.empty())
        return;
    // Otherwise the next group's heading would run on in the last entry's paragraph.
    if (!joined.text().ends_with(Word::kParagraphMark))
        joined += Word::kParagraphMark;

    const Word::RangePtr text = append(joined, style);
    WTProgress::Serve();
    if (layout.HangingIndent != 0)
        indent(text, entries.items, layout);
    WTProgress::Serve();
    spaceApart(text, entries.items.first(entries.items.size() - (entries.endsList ? 1 : 0)), layout);
    if (layout.HyperlinksEnabled)
        addBookmarks(text, entries);
}

void WTReferenceListImp::addBookmarks(const Word::RangePtr& text, const Entries& entries, int firstNumber)
{
    const int section = m_isSectionList ? text->Sections()->First()->Index() : 0;
    const Word::BookmarksPtr bookmarks = m_document->Bookmarks();
    int start = text->Start();
    for (int index = 0; index < std::ssize(entries.items); ++index) {
        const int end = start + entries.items[index].Text.length();
        // Numbers given by the group come first, and entries beyond them count on from
        // firstNumber. The name shows the number plus one.
        const int number = index < std::ssize(entries.bookmarkNumbers) ? entries.bookmarkNumbers[index]
                                                                       : firstNumber + index;
        // Leaves out the entry's last character, normally its paragraph mark. For an empty entry
        // the bookmark is empty too, not reversed.
        bookmarks->Add(MakeReflistBookmarkName(section, number),
                       RangeAt(text, start, std::max(start, end - 1)));
        start = end;
        WTProgress::Serve();
    }
}

void WTReferenceListImp::ActivateLinks(const Word::RangePtr& result)
{
    const std::wstring text = result->Text();
    const std::vector<std::wstring_view> addresses = FindWebAddresses(text);
    const int textStart = result->Start();
    // From the last, since each link moves what follows it.
    for (auto address = addresses.rbegin(); address != addresses.rend(); ++address) {
        // The addresses are views into `text`, so the distance between the pointers is the offset
        // in the range. That holds as long as `text` lives and the range has no links yet.
        const int start = textStart + static_cast<int>(address->data() - text.data());
        const Word::RangePtr range = RangeAt(result, start, start + static_cast<int>(address->size()));
        if (CurrentAddinBuild().makesHyperlinkFields)
            range->Fields()->Add(range, Word::FieldType::Hyperlink, L"\"" + range->Text() + L"\"");
        else
            m_document->Hyperlinks()->Add(range, *address);
        WTProgress::Serve();
    }
}

void WTReferenceListImp::Empty()
{
    m_field->Result()->SetText({});
    // Paragraph formatting outlasts the text and would stay on the paragraph that remains.
    m_field->Result()->ParagraphFormat()->Reset();
}

Word::RangePtr WTReferenceListImp::Delete()
{
    const Word::RangePtr place = RemoveField(m_field);
    const Word::RangePtr paragraphs = place->Duplicate();
    // Goes on only if the field left an empty paragraph behind another empty one: expanding adds a
    // single mark, and with the paragraph before it the range is two characters long. Otherwise
    // the surroundings stay untouched.
    if (paragraphs->Expand(Word::Unit::Paragraph) != 1 ||
        paragraphs->MoveStart(Word::Unit::Paragraph, -1) != -1 ||
        paragraphs->End() - paragraphs->Start() != 2)
        return place;
    // The last mark of a section has to stay, so the one in front of the two goes in its stead.
    if (paragraphs->End() == place->Sections()->First()->Range()->End()) {
        const int sectionStart = place->Sections()->First()->Range()->Start();
        // With the two marks at 48 to 50 and the section ending at 50, 47 to 49 is deleted
        // instead. If the section holds nothing but these two, its start limits the range and one
        // mark goes.
        paragraphs->SetRange(std::max(paragraphs->Start() - 1, sectionStart), paragraphs->End() - 1);
    }
    paragraphs->Delete();
    return paragraphs;
}

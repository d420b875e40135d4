/*
 * Prints each multiple citation as one bracketed text and records where in it every surviving
 * citation stands. A multiple is first stripped of hidden and repeated citations and sorted; then
 * its items are printed one after the other, each seeing the last one kept so that it can drop
 * authors already given; runs of numbers are collapsed, and the rest is joined. Which works have
 * been cited before carries over from one call to the next, so multiples must come in document
 * order. Work::appearance indexes that state and must be less than the number of works.
 */
#include "engine/format/InTextCitations.h"

#include "bibstyle/GroupEditing.h"
#include "engine/format/Bibliography.h"
#include "engine/format/WorkOrder.h"
#include "foundation/text/Composition.h"

using namespace Orvane;

namespace Engine {
namespace {

// Two consecutive numbers stay a pair; from three on they become a range, as "1-3".
constexpr std::size_t kShortestRange = 3;

bool hasTextAfter(const Citation& citation)
{
    return !citation.suffix.empty() || !citation.pages.empty();
}

bool hasTextAround(const Citation& citation)
{
    return !citation.prefix.empty() || hasTextAfter(citation);
}

// In "Smith (2001)" the suffix goes before the bracket.
CStyledString withTypedText(const CStyledString& text, const Citation& citation)
{
    // The cut falls before a closing bracket that ends an author-year citation: "Smith (2001)" has
    // 12 characters, so `end` is 11 and a suffix ", p. 3" gives "Smith (2001, p. 3)". Otherwise
    // `end` is the whole length and the suffix comes last.
    const int end =
        text.length() - (citation.authorYear && !text.empty() && IsClosingBracket(text.text().back()));
    const std::wstring suffix = text.empty() ? citation.suffix : SpacedSuffix(citation.suffix);
    const std::wstring prefix =
        text.empty() && suffix.empty() ? citation.prefix : SpacedPrefix(citation.prefix);
    return CStyledString(prefix) + text.Left(end) + suffix + text.Mid(end);
}

} // namespace

InTextCitations::InTextCitations(const CitationPrinter& printer, std::span<Work* const> works)
    : m_printer(printer), m_format(printer.style().citation), m_works(works), m_citedBefore(works.size())
{
}

void InTextCitations::format(const MultipleCitation& multiple, std::vector<FormattedCitation>& results)
{
    const MultipleCitation shown = shownOf(multiple);
    std::vector<Item> items;
    for (const CitedWork& cited : shown) {
        Item item = printItem(cited, items.empty() ? nullptr : &items.back(), shown);
        // Set only after printing, since the form of an item depends on whether its work was cited
        // earlier. Hidden citations don't get here and so don't count.
        m_citedBefore[cited.work->appearance] = true;
        // Members of a group cited together can all print as the bare group number, "3" and "3",
        // which is then shown once.
        const bool sameNumber =
            !items.empty() && !cited.work->group().empty() && item.text == items.back().text;
        if (!item.text.empty() && !sameNumber)
            items.push_back(std::move(item));
    }
    if (m_format.numberRanges.useNumberRanges)
        collapseRanges(items);
    results[multiple.front().index].text = join(items, results);
}

// Sorted, with each work once unless its citations say different things.
MultipleCitation InTextCitations::shownOf(const MultipleCitation& multiple)
{
    MultipleCitation shown;
    for (const CitedWork& cited : multiple) {
        // A plain citation adds nothing to an earlier one of the same work, even one with a
        // prefix. After "Smith 2001, p. 5" it stays, because without it the whole work would seem
        // not to be cited.
        const auto repeats = [&](const CitedWork& other) {
            return other.work == cited.work && !hasTextAround(*cited.citation) &&
                   !hasTextAfter(*other.citation);
        };
        if (!cited.citation->hidden && std::ranges::none_of(shown, repeats))
            shown.push_back(cited);
    }
    if (shown.size() > 1 && m_format.sort.sortOrder != SortOrder::ByAppearance) {
        // False sorts before true, so author-year citations come first and the brackets change at
        // most once. The index settles ties, as the sort isn't stable.
        std::ranges::sort(shown, {}, [this](const CitedWork& cited) {
            return std::tuple(!cited.citation->authorYear, rankOf(*cited.work), cited.work->position,
                              cited.index);
        });
    }
    return shown;
}

int InTextCitations::rankOf(const Work& work)
{
    // A grouped work ranks by the first of its group, which keeps the members together; their own
    // positions then order them.
    if (m_format.sort.sortOrder == SortOrder::AsBibliography)
        return work.group().empty() ? work.position : work.group().front()->position;
    if (m_format.sort.fields.sortBy.empty())
        return 0;
    // The ranks are made once and kept, so the bibliography's positions must be final before the
    // first call.
    if (m_ranks.empty()) {
        // Starting from the bibliography's order keeps 2001a before 2001b.
        std::vector<Work*> works(m_works.begin(), m_works.end());
        std::ranges::sort(works, {}, &Work::position);
        m_ranks.resize(works.size());
        for (int rank = 0;
             const Work* sorted : SortedByKeys(works, m_format.sort.fields, false, m_printer.templates()))
            m_ranks[sorted->appearance] = rank++;
    }
    return m_ranks[work.appearance];
}

InTextCitations::Item InTextCitations::printItem(const CitedWork& cited, const Item* previous,
                                                 const MultipleCitation& shown) const
{
    const Citation& citation = *cited.citation;
    const Work& work = *cited.work;
    const CitationPrinter::Form form{citation.authorYear, m_citedBefore[work.appearance]};
    const CitationTemplate& layout = m_printer.templateOf(work, citation.authorYear);

    Item item{.cited = cited, .separatorBefore = m_format.separator};
    // Without an author group in the layout, the authors stay empty, and abbreviate then leaves
    // the item alone.
    if (!citation.excludeAuthor && FindGroup(layout.groups, LocalField::Author))
        item.authors = m_printer.authors(work, form);
    FieldOverrides overrides{
        {LocalField::Author, item.authors},
        {LocalField::CitedPages, m_printer.templates().fields().citedPages(citation.pages)}};
    if (citation.excludeYear)
        overrides[LocalField::Year] = {};
    if (!work.group().empty())
        overrides[LocalField::BibliographyNumber] = numberOf(work, shown);
    if (previous && !layout.numberGroup())
        abbreviate(item, *previous, overrides);
    // Between raised numbers the separator is raised too.
    if (layout.numberGroup() && !citation.authorYear && item.separatorBefore.styleAt(0) == TextStyle{})
        item.separatorBefore = {item.separatorBefore.text(), layout.numberGroup()->style};

    item.text = m_printer.print(work, form, std::move(overrides));
    if (hasTextAround(citation))
        item.text = withTypedText(item.text, citation);
    return item;
}

// Drops the authors, and perhaps the year, that the citation before has just given.
void InTextCitations::abbreviate(Item& item, const Item& previous, FieldOverrides& overrides) const
{
    const Citation& citation = *item.cited.citation;
    const Citation& before = *previous.cited.citation;
    const Work& work = *item.cited.work;
    const Work& workBefore = *previous.cited.work;
    const std::wstring& authors = item.authors.text();
    // Both items keep their authors here even when these were dropped from the print, so a third
    // citation can still be compared with an abbreviated second. Texts that differ are compared
    // again composed, so that "é" equals "e" with a combining accent.
    const bool sameAuthors = item.authors == previous.authors ||
                             (authors != previous.authors.text() &&
                              Common::Composed(authors) == Common::Composed(previous.authors.text()));
    if (item.authors.empty() || !sameAuthors || citation.authorYear || before.authorYear ||
        citation.excludeYear || !citation.prefix.empty() || YearOf(work).empty())
        return;

    const bool suffixed = hasTextAfter(citation) || hasTextAfter(before);
    // Gives "2001a, b": the letter stands in for the year, so the citation before must show that
    // same year with a letter and have nothing typed after it. This is tested first and applies
    // whatever abbreviatedCitations says.
    const bool letterAlone = m_format.ambiguityLetter.code == AmbiguityLetter::LetterAlone &&
                             !hasTextAfter(before) && !before.excludeYear && !work.yearLetter().empty() &&
                             !workBefore.yearLetter().empty() &&
                             work.field(Field::Year) == workBefore.field(Field::Year);
    if (letterAlone) {
        overrides[LocalField::Author] = {};
        overrides[LocalField::Year] = work.yearLetter();
        item.separatorBefore = m_format.abbreviatedSeparator;
    } else if (m_format.abbreviatedCitations == AbbreviatedCitations::On ||
               (m_format.abbreviatedCitations == AbbreviatedCitations::UnlessSuffixed && !suffixed)) {
        overrides[LocalField::Author] = {};
        if (m_format.overrideSeparator)
            item.separatorBefore = m_format.abbreviatedSeparator;
    }
}

// Of a work in a grouped reference: with its letter, unless the whole group is cited.
std::wstring InTextCitations::numberOf(const Work& work, const MultipleCitation& shown) const
{
    const GroupedRefsRec& grouping = m_format.groupedRefs;
    const std::wstring number = std::to_wstring(work.number);
    const auto isCitedPlainly = [&](const Work* member) {
        return std::ranges::any_of(
            shown, [&](const CitedWork& c) { return c.work == member && !hasTextAround(*c.citation); });
    };
    // With works a and b under number 3, citing both plainly gives "3", and citing only b gives
    // "3b", "3(b)" or "3[b]". Pages or other typed text on one of them bring the letters back for
    // all.
    if (!grouping.useLetters || std::ranges::all_of(work.group(), isCitedPlainly))
        return number;
    const std::wstring letter = GroupLetterOf(work, grouping.letterStyle);
    switch (grouping.letterNumberFormat) {
    case LetterNumberFormat::Joined: return number + letter;
    case LetterNumberFormat::Parentheses: return number + L'(' + letter + L')';
    case LetterNumberFormat::Brackets: return number + L'[' + letter + L']';
    default: return number;
    }
}

bool InTextCitations::isBareNumber(const Item& item) const
{
    // The text must be the number and nothing else, so "3b" or a number with pages never
    // disappears into a range.
    return m_printer.templateOf(*item.cited.work, item.cited.citation->authorYear).numberGroup() &&
           item.text.text() == std::to_wstring(item.cited.work->number);
}

void InTextCitations::collapseRanges(std::vector<Item>& items) const
{
    const auto follows = [&](std::size_t index) {
        return isBareNumber(items[index - 1]) && isBareNumber(items[index]) &&
               items[index].cited.work->number - 1L == items[index - 1].cited.work->number;
    };
    for (std::size_t first = 0; first < items.size(); ++first) {
        std::size_t end = first + 1;
        while (end < items.size() && follows(end))
            ++end;
        if (end - first < kShortestRange)
            continue;
        // The last item gets its dash before the erasure shifts the indexes. Of 1, 2, 3, 5 the
        // first three give `end` 3: item 3 takes the dash, item 2 goes, and "1-3" and 5 remain. An
        // erased citation gets no offset or length from join.
        items[end - 1].separatorBefore = {L"-", items[end - 1].text.styleAt(0)};
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                    items.begin() + static_cast<std::ptrdiff_t>(end) - 1);
    }
}

// Neighbours of the same form share their outer brackets.
CStyledString InTextCitations::join(const std::vector<Item>& items,
                                    std::vector<FormattedCitation>& results) const
{
    CStyledString text;
    const CitationTemplate* brackets = nullptr;
    for (const Item& item : items) {
        const bool authorYear = item.cited.citation->authorYear;
        if (brackets && authorYear == (&item - 1)->cited.citation->authorYear) {
            text += item.separatorBefore;
        } else {
            if (brackets)
                text += brackets->close + L" ";
            // The first item of a run lends its brackets to the whole run, even if later works
            // have other templates.
            brackets = &m_printer.templateOf(*item.cited.work, authorYear);
            text += brackets->open;
        }
        // Offsets count from the start of the joined text, brackets included: in "(Smith 2001;
        // Jones 2003)" they are 1 and 13, each with length 10.
        results[item.cited.index].offset = text.length();
        results[item.cited.index].length = item.text.length();
        text += item.text;
    }
    return brackets ? text + brackets->close : text;
}

} // namespace Engine

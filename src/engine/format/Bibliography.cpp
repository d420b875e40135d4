/*
 * Orders the cited works once, in the constructor, and prints entries from that order afterwards.
 * Each step there builds on the one before: sorting, moving works into categories, fixing
 * positions, forming groups, and numbering. The results are written into the shared Work objects,
 * so position, category, group and number hold for whoever reads the works later. makeList and
 * printAll both reduce works to the positions of their leaders and go through printEntries, which
 * carries the previously printed work along for repeated authors and category changes.
 */
#include "engine/format/Bibliography.h"

#include "bibstyle/GroupEditing.h"
#include "engine/core/Guard.h"
#include "engine/format/WorkOrder.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include <algorithm>
#include <limits>

using namespace Orvane;

namespace Engine {
namespace {

// The work whose entry it is, or shares.
const Work& leaderOf(const Work& work)
{
    return work.group().empty() ? work : *work.group().front();
}

bool hangs(HangingIndent indent, int paragraph)
{
    switch (indent) {
    case HangingIndent::All: return true;
    case HangingIndent::First: return paragraph == 0;
    case HangingIndent::Second: return paragraph == 1;
    case HangingIndent::AllButFirst: return paragraph > 0;
    default: return false;
    }
}

// The offsets in the text at which hanging paragraphs begin. With AllButFirst, L"ab\rcd\ref" has
// lines at 0, 3 and 6 and gives 3 and 6. The subtraction needs lines that are views into the text
// itself, not copies.
std::vector<int> indentsOf(const std::wstring& text, HangingIndent indent)
{
    std::vector<int> indents;
    int paragraph = 0;
    for (const std::wstring_view line : Common::Split(text, L'\r')) {
        if (hangs(indent, paragraph++))
            indents.push_back(static_cast<int>(line.data() - text.data()));
    }
    return indents;
}

// Styles keep a heading with the break that ends its line.
CStyledString withoutLineEnd(const CStyledString& heading)
{
    // For L"Books\r" the last other character is at 4, so five are kept. A heading of nothing but
    // breaks finds npos, which wraps to 0 when 1 is added and leaves an empty heading.
    return heading.Left(static_cast<int>(heading.text().find_last_not_of(L"\r\n") + 1));
}

} // namespace

std::wstring GroupLetterOf(const Work& work, LetterStyle style)
{
    // The letter follows the place in the group, which formGroups has sorted by position, so
    // letters run in list order.
    const std::wstring letter = LetterOf(std::ranges::find(work.group(), &work) - work.group().begin());
    return style == LetterStyle::Upper ? ToUpper(letter) : letter;
}

Bibliography::Bibliography(const CitationPrinter& printer, const FormatRequest& request,
                           const CitedWorks& cited, SortKeys sortKeys, const KeptSortKey& kept)
    : m_printer(printer), m_cited(cited), m_format(printer.style().bibliography)
{
    // Keys made beforehand give the order straight from the works, with no copy of a long list beside it.
    if (!sortKeys.empty()) {
        m_order = SortedByKeys(cited.works(), sortKeys);
    } else {
        m_order.assign(cited.works().begin(), cited.works().end());
        if (m_format.sort.sortOrder == SortOrder::ByKeys)
            m_order =
                SortedByKeys(m_order, m_format.sort.fields, m_format.sortEdited, printer.templates(), kept);
    }
    if (request.useCategories)
        assignCategories(request);
    // A position is the index in m_order, and printing looks works up by it. It can be set only
    // now that the categories have stopped moving works, and nothing may reorder m_order
    // afterwards.
    for (int position = 0; Work * work : m_order)
        work->position = position++;
    if (printer.style().citation.groupedRefs.useGroupReferences)
        formGroups(cited);
    // After the groups, because the members of a group share one number.
    assignNumbers(request.startingNumber);
}

void Bibliography::assignCategories(const FormatRequest& request)
{
    // Of records, or else of local type numbers.
    std::unordered_map<int, int> categories;
    const auto add = [&](CategoryHeading heading, std::span<const int> members) {
        // The size before the push is the index the heading is about to get. try_emplace leaves a
        // member that two categories name with the first of them.
        for (const int member : members)
            categories.try_emplace(member, static_cast<int>(m_headings.size()));
        m_headings.push_back(std::move(heading));
    };
    if (request.customCategories) {
        for (const CustomCategory& category : *request.customCategories)
            add(category.heading, category.records);
    } else {
        for (const ReferenceGroup& category : m_format.categories.groups)
            add({withoutLineEnd(category.heading), category.kind}, category.refTypes);
    }
    if (m_headings.empty())
        return;
    // The empty heading for works that no category names; it must stay last, because its index
    // serves as the value for none.
    m_headings.emplace_back();
    // A work keeps its category in little room: no document has thousands of them.
    Require(m_headings.size() <= std::numeric_limits<decltype(Work::category)>::max(), Status::Failed);

    const auto none = static_cast<decltype(Work::category)>(m_headings.size() - 1);
    std::vector<std::vector<Work*>> members(m_headings.size());
    for (Work* work : m_order) {
        work->category = none;
        // A work can stand for several records, and the lowest category among them wins. With two
        // headings none is 2, so a work with records in categories 1 and 0 ends in 0, and one
        // without a match stays at 2.
        for (const int key : request.customCategories ? m_cited.recordsOf(*work)
                                                      : std::vector{MapRefType::GlobaltoQM(work->type())}) {
            if (const auto found = categories.find(key); found != categories.end())
                work->category =
                    std::min(work->category, static_cast<decltype(Work::category)>(found->second));
        }
        // A style's categories leave out the works of types that none names, as its Categories page says.
        if (work->category == none && !request.customCategories)
            work->listed = false;
        // Works enter their category in the sorted order, so the sort still holds within each one.
        members[work->category].push_back(work);
    }
    // The document's own categories list the works of none first, under no heading: after the last heading
    // they would read as members of it.
    if (request.customCategories)
        std::ranges::rotate(members, members.end() - 1);
    m_order.clear();
    for (const std::vector<Work*>& works : members)
        m_order.insert(m_order.end(), works.begin(), works.end());
}

void Bibliography::formGroups(const CitedWorks& cited)
{
    // Indexed by appearance. A work counts only in the first multiple citation that has it, even
    // when no group comes of that one, so it can't end up in two groups.
    std::vector<bool> seen(m_order.size());
    for (const MultipleCitation& multiple : cited.multiples()) {
        std::vector<Work*> group;
        for (const CitedWork& item : multiple) {
            Work& work = *item.work;
            // Only works whose citation shows the bibliography number are grouped, as the group is
            // cited by a number in common.
            if (!seen[work.appearance] && work.listed && m_printer.templateOf(work, false).numberGroup())
                group.push_back(&work);
            seen[work.appearance] = true;
        }
        if (group.size() < 2)
            continue;
        // The front of the sorted group is its leader: the work whose position, heading and number
        // the entry takes.
        std::ranges::sort(group, {}, &Work::position);
        // The entry stands under its first work's heading, whatever the category of the others.
        for (Work* work : group) {
            work->setGroup(group);
            work->category = group.front()->category;
        }
    }
}

void Bibliography::assignNumbers(int firstNumber)
{
    // Unsigned, so that no starting number can overflow.
    auto next = static_cast<unsigned>(firstNumber);
    // A leader comes before its members in this order, so its number is there when they read it.
    // Starting at 1 with A, B, C, where A and C are grouped, A gets 1, B 2 and C 1. Unlisted works
    // use up no number.
    for (Work* work : m_order) {
        if (work->listed)
            work->number = &leaderOf(*work) == work ? static_cast<int>(next++) : leaderOf(*work).number;
    }
}

ReferenceList Bibliography::makeList(std::span<const CitedWork> citations,
                                     std::vector<FormattedCitation>& results) const
{
    // Serves twice: its keys first gather the leaders' positions, sorted and without duplicates,
    // and its values then become indices into the list. Works at 4 and 7 in one group both fall on
    // key 4, so their entry is printed once and both citations are told its index.
    std::map<int, int> entriesByPosition;
    for (const CitedWork& item : citations) {
        if (item.work->listed)
            entriesByPosition[leaderOf(*item.work).position];
    }
    std::vector<int> positions;
    positions.reserve(entriesByPosition.size());
    for (const auto& [position, entry] : entriesByPosition)
        positions.push_back(position);

    ReferenceList list;
    // Starting from null makes the first entry begin a category, so there is a category to count
    // it in below.
    const Work* previous = nullptr;
    printEntries(positions, previous, [&](const Work& work, bool beginsCategory, BibliographyEntry entry) {
        if (!m_headings.empty()) {
            if (beginsCategory)
                list.categories.push_back({m_headings[work.category]});
            ++list.categories.back().entryCount;
        }
        entriesByPosition[work.position] = static_cast<int>(list.entries.size());
        list.entries.push_back(std::move(entry));
    });
    // Citations of unlisted works get -1 for want of an entry.
    for (const CitedWork& item : citations)
        results[item.index].entry = item.work->listed ? entriesByPosition[leaderOf(*item.work).position] : -1;
    return list;
}

void Bibliography::printAll(const std::function<void(BibliographyEntry)>& take, const LoadRecords& load)
{
    std::vector<int> positions;
    for (const Work* work : m_order) {
        if (work->listed && &leaderOf(*work) == work)
            positions.push_back(work->position);
    }
    // Both pointers live across the batches, so a batch boundary changes neither the repeated
    // authors nor the category breaks.
    const Work* previous = nullptr;
    Work* lastPrinted = nullptr;
    // A batch counts entries, not works: a group is one entry but brings all its members along.
    for (std::size_t begin = 0; begin < positions.size(); begin += kRecordBatch) {
        const auto batch =
            std::span(positions).subspan(begin, std::min(kRecordBatch, positions.size() - begin));
        const auto print = [&] {
            printEntries(batch, previous,
                         [&](const Work&, bool, BibliographyEntry entry) { take(std::move(entry)); });
        };
        if (!load) {
            print();
            continue;
        }
        // The work printed last, whose authors the first entry may not repeat.
        std::vector<Work*> works;
        if (lastPrinted)
            works.push_back(lastPrinted);
        for (const int position : batch) {
            Work* leader = m_order[position];
            if (leader->group().empty())
                works.push_back(leader);
            works.insert(works.end(), leader->group().begin(), leader->group().end());
        }
        // The last member of the last entry, which is also where printEntries leaves previous.
        lastPrinted = works.back();
        WithRecords(works, load, true, print);
    }
}

void Bibliography::printEntries(
    std::span<const int> positions, const Work*& previous,
    const std::function<void(const Work&, bool beginsCategory, BibliographyEntry)>& take) const
{
    for (const int position : positions) {
        const Work& work = *m_order[position];
        // The first entry under a heading is printed as if nothing came before it, so its authors
        // are not shortened against an entry of another category. The null also tells take that a
        // category begins.
        if (previous && previous->category != work.category)
            previous = nullptr;
        take(work, !previous, printEntry(work, previous));
        previous = work.group().empty() ? &work : work.group().back();
    }
}

BibliographyEntry Bibliography::printEntry(const Work& work, const Work* previous) const
{
    const GroupedRefsRec& grouping = m_printer.style().citation.groupedRefs;
    BibliographyEntry entry;
    EntryWriter writer = m_printer.templates().newWriter();
    printAffix(writer, m_format.prefixGroups, work);
    if (work.group().empty()) {
        printWork(writer, work, previous);
        entry.records = m_cited.recordsOf(work);
    }
    // Doesn't run for a work without a group, whose own group is empty.
    for (const Work* member : work.group()) {
        if (member != &work) {
            // A separator that starts with a comma or semicolon takes the place of the full stop
            // that ends the member before it.
            if (grouping.groupSeparator.text().find_first_of(L",;") == 0)
                writer.takeFinalStop();
            // Without a separator a space keeps the members from running together.
            writer.literal(grouping.groupSeparator.empty() ? L" " : grouping.groupSeparator);
        }
        if (grouping.useLetters) {
            writer.field(grouping.letterPrefix + GroupLetterOf(*member, grouping.letterStyle) +
                         grouping.letterSuffix);
            // A suffix of L")" gives "a) " before the member, while one that already ends in a
            // space gets no second one.
            if (!grouping.letterSuffix.text().ends_with(L' '))
                writer.literal(L" ");
        }
        // The first member is compared with the work before this entry, and each later one with
        // the member before it.
        printWork(writer, *member, std::exchange(previous, member));
        const std::vector<int> records = m_cited.recordsOf(*member);
        entry.records.insert(entry.records.end(), records.begin(), records.end());
    }
    printAffix(writer, m_format.suffixGroups, work);
    entry.text = writer.finish();
    // Taken from the finished text, because the affixes and separators shift the offsets.
    entry.indents = indentsOf(entry.text.text(), m_format.layout.indent);
    return entry;
}

void Bibliography::printWork(EntryWriter& writer, const Work& work, const Work* previous) const
{
    const Groups& groups = TemplateFor(m_format.templates, work.type());
    FieldOverrides overrides;
    m_printer.addCitationField(overrides, groups, work);
    AbbreviateRepeatedAuthors(overrides, m_format.authors, work, previous);
    writer.beginTemplate();
    m_printer.templates().print(writer, groups, work, m_printer.templates().bibliographySettings(),
                                overrides);
    writer.endTemplate();
}

// Printed once around the whole entry, with the leader's fields for a group. Authors are not
// shortened here, as there is no previous work to compare with.
void Bibliography::printAffix(EntryWriter& writer, const Groups& groups, const Work& work) const
{
    FieldOverrides overrides;
    m_printer.addCitationField(overrides, groups, work);
    m_printer.templates().print(writer, groups, work, m_printer.templates().bibliographySettings(),
                                overrides);
}

} // namespace Engine

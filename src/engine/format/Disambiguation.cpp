#include "engine/format/Disambiguation.h"

#include "foundation/text/Composition.h"
#include "foundation/text/TextCase.h"

using namespace Orvane;

namespace Engine {
namespace {

using Works = std::vector<Work*>;

// The works that have the same key, for each key that occurs. Each part keeps the order.
template <class KeyOf>
std::vector<Works> partition(std::span<Work* const> works, KeyOf keyOf)
{
    std::vector<Works> parts;
    std::unordered_map<std::decay_t<std::invoke_result_t<KeyOf&, const Work&>>, std::size_t> indexes;
    for (Work* work : works) {
        const auto [entry, isNew] = indexes.try_emplace(keyOf(*work), parts.size());
        if (isNew)
            parts.emplace_back();
        parts[entry->second].push_back(work);
    }
    return parts;
}

// Whether a number doesn't tell it apart.
bool isUnnumbered(const CitationPrinter& printer, const Work& work)
{
    const CitationTemplate& citation = printer.templateOf(work, false);
    return !citation.groups.empty() && !citation.numberGroup();
}

// Each set of two or more of the unnumbered works whose first citations have the same key, in the works'
// order; found by sorting each key beside its work's index in one number, so that a long list makes no set
// of each work that reads unlike the others. The keys are let go of before that sort.
void forEachAlike(const CitationPrinter& printer, std::span<Work* const> works, WorkKeys keys,
                  const std::function<void(Works)>& use)
{
    std::vector<std::uint64_t> keyed;
    {
        const WorkKeys held = std::move(keys);
        std::vector<bool> unnumbered(works.size());
        for (std::size_t index = 0; index < works.size(); ++index)
            unnumbered[index] = isUnnumbered(printer, *works[index]);
        keyed.reserve(std::ranges::count(unnumbered, true));
        for (std::size_t index = 0; index < works.size(); ++index) {
            if (unnumbered[index])
                keyed.push_back(std::uint64_t{held.citation(*works[index])} << 32 | index);
        }
    }
    std::ranges::sort(keyed);
    const auto keyOf = [](std::uint64_t keyAndIndex) { return keyAndIndex >> 32; };
    for (auto first = keyed.begin(); first != keyed.end();) {
        const auto last = std::ranges::find_if(
            first, keyed.end(), [&](std::uint64_t other) { return keyOf(other) != keyOf(*first); });
        if (last - first > 1) {
            Works alike;
            for (auto member = first; member != last; ++member)
                alike.push_back(works[*member & 0xFFFF'FFFF]);
            use(std::move(alike));
        }
        first = last;
    }
}

// The works whose first authors share a surname but not their given names show those. Each surname is
// known by what its first work gave, so that no set of the works is made for each: a long list has about as
// many surnames as works.
template <class SurnameOf, class GivenNamesOf>
void markNamesakes(std::span<Work* const> works, InitialsFormat initials, SurnameOf surnameOf,
                   GivenNamesOf givenNamesOf)
{
    struct Surname {
        std::decay_t<std::invoke_result_t<GivenNamesOf&, const Work&>> firstGivenNames;
        bool shared = false;      // By another work.
        bool otherPeople = false; // Whose given names differ from the first's.
    };
    std::unordered_map<std::decay_t<std::invoke_result_t<SurnameOf&, const Work&>>, Surname> surnames;
    for (const Work* work : works) {
        auto givenNames = givenNamesOf(*work);
        const auto [entry, isNew] = surnames.try_emplace(surnameOf(*work), Surname{givenNames});
        if (isNew)
            continue;
        entry->second.shared = true;
        entry->second.otherPeople = entry->second.otherPeople || givenNames != entry->second.firstGivenNames;
    }
    for (Work* work : works) {
        const Surname& surname = surnames.at(surnameOf(*work));
        if (surname.shared)
            work->firstAuthorInitials = surname.otherPeople ? std::optional(initials) : std::nullopt;
    }
}

// Those that a number doesn't tell apart.
Works unnumbered(const CitationPrinter& printer, std::span<Work* const> works)
{
    Works unnumbered;
    std::ranges::copy_if(works, std::back_inserter(unnumbered),
                         [&](const Work* work) { return isUnnumbered(printer, *work); });
    return unnumbered;
}

int namesShown(const CitationPrinter& printer, const Work& work, CitationPrinter::Form form)
{
    return printer.namesFormat(work, form).leadingNames(static_cast<int>(work.authors().size()));
}

// Of a work's first and later citations, the one that shows fewer names.
CitationPrinter::Form shortestForm(const CitationPrinter& printer, const Work& work)
{
    return {.citedBefore = namesShown(printer, work, {.citedBefore = true}) < namesShown(printer, work, {})};
}

class Disambiguator {
public:
    explicit Disambiguator(const CitationPrinter& printer)
        : m_printer(printer), m_format(printer.style().citation)
    {
    }

    void run(std::span<Work* const> works) const
    {
        for (const Works& alike : byCitation(works)) {
            for (const Works& afterInitials : addInitials(alike)) {
                for (const Works& afterNames : addNames(afterInitials)) {
                    for (const Works& afterTitle : addTitle(afterNames))
                        addLetters(afterTitle);
                }
            }
        }
    }

private:
    std::vector<Works> byCitation(std::span<Work* const> works) const
    {
        return partition(works, [this](const Work& w) { return FirstCitationText(m_printer, w); });
    }

    // Keeps the change only when it tells some of the works apart. Answers those that still read the same.
    template <class Value>
    std::vector<Works> tryChange(const Works& alike, Value Work::* member,
                                 std::type_identity_t<Value> value) const
    {
        const Value before = alike.front()->*member;
        for (Work* work : alike)
            work->*member = value;
        std::vector<Works> parts = byCitation(alike);
        if (parts.size() == 1) {
            for (Work* work : alike)
                work->*member = before;
        }
        return parts;
    }

    std::vector<Works> addInitials(const Works& alike) const
    {
        if (!m_format.ambiguityInitials.on || alike.size() == 1)
            return {alike};
        return tryChange(alike, &Work::initials, m_format.ambiguityInitials.code);
    }

    std::vector<Works> addNames(const Works& alike) const
    {
        const Work& first = *alike.front();
        const auto sameAuthors = [&](const Work* work) {
            return work->field(Field::Author) == first.field(Field::Author);
        };
        if (!m_format.ambiguityExpandAuthors || std::ranges::all_of(alike, sameAuthors))
            return {alike};

        std::size_t most = 0;
        for (const Work* work : alike)
            most = std::max(most, work->authors().size());
        for (int names = namesShown(m_printer, first, shortestForm(m_printer, first)) + 1;
             names <= static_cast<int>(most); ++names) {
            const std::vector<Works> parts = tryChange(alike, &Work::minNames, names);
            if (parts.size() == 1)
                continue;
            std::vector<Works> result;
            for (const Works& part : parts)
                std::ranges::move(addNames(part), std::back_inserter(result));
            return result;
        }
        return {alike};
    }

    std::vector<Works> addTitle(const Works& alike) const
    {
        if (!m_format.ambiguityTitle.on || alike.size() == 1)
            return {alike};
        return tryChange(alike, &Work::citedWithTitle, true);
    }

    void addLetters(const Works& alike) const
    {
        if (!m_format.ambiguityLetter.on || alike.size() == 1)
            return;
        for (std::size_t index = 0; index < alike.size(); ++index)
            alike[index]->yearLetterIndex = static_cast<int>(index);
    }

    const CitationPrinter& m_printer;
    const CitFmtRec& m_format;
};

} // namespace

std::wstring FirstCitationText(const CitationPrinter& printer, const Work& work)
{
    return Common::Composed(printer.print(work, shortestForm(printer, work)).text());
}

bool TellsCitationsApart(const CitFmtRec& format)
{
    return format.ambiguityInitials.on || format.ambiguityExpandAuthors || format.ambiguityTitle.on ||
           format.ambiguityLetter.on;
}

void Disambiguate(const CitationPrinter& printer, std::span<Work* const> works)
{
    // One work has no other to be told apart from.
    if (works.size() < 2)
        return;
    const CitFmtRec& format = printer.style().citation;
    if (format.primaryAuthorsInitials.on) {
        const InitialsFormat initials = format.primaryAuthorsInitials.code;
        markNamesakes(
            works, initials, [](const Work& w) { return NameKey(FirstAuthorOf(w).surname); },
            [&](const Work& w) { return NameKey(GivenNames(FirstAuthorOf(w), initials)); });
    }
    if (TellsCitationsApart(format))
        Disambiguator(printer).run(unnumbered(printer, works));
}

void Disambiguate(const CitationPrinter& printer, std::span<Work* const> works, WorkKeys keys,
                  const LoadRecords& load)
{
    if (works.size() < 2)
        return;
    const CitFmtRec& format = printer.style().citation;
    if (format.primaryAuthorsInitials.on) {
        markNamesakes(
            works, format.primaryAuthorsInitials.code, [&](const Work& w) { return keys.surname(w); },
            [&](const Work& w) { return keys.givenNames(w); });
        keys.forgetNames();
    }
    if (!TellsCitationsApart(format))
        return;
    // Works whose citations differ stay apart whatever is added, and equal keys are the same citation but
    // for a rare clash, which the citations themselves then tell apart. The records of many such sets are
    // loaded together.
    std::vector<Works> sets;
    std::size_t held = 0;
    const auto tellApart = [&] {
        Works all;
        all.reserve(held);
        for (const Works& alike : sets)
            all.insert(all.end(), alike.begin(), alike.end());
        WithRecords(all, load, false, [&] {
            for (const Works& alike : sets)
                Disambiguator(printer).run(alike);
        });
        sets.clear();
        held = 0;
    };
    forEachAlike(printer, works, std::move(keys), [&](Works alike) {
        held += alike.size();
        sets.push_back(std::move(alike));
        if (held >= kRecordBatch)
            tellApart();
    });
    if (!sets.empty())
        tellApart();
}

} // namespace Engine

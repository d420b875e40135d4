#include "engine/format/Disambiguation.h"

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
    std::unordered_map<std::wstring, std::size_t> indexes;
    for (Work* work : works) {
        const auto [entry, isNew] = indexes.try_emplace(keyOf(*work), parts.size());
        if (isNew)
            parts.emplace_back();
        parts[entry->second].push_back(work);
    }
    return parts;
}

void markNamesakes(std::span<Work* const> works, InitialsFormat initials)
{
    const auto firstAuthor = [](const Work& work) {
        return work.authors.empty() ? PersonName() : work.authors.front();
    };
    for (const Works& sameSurname :
         partition(works, [&](const Work& w) { return FoldCase(firstAuthor(w).surname); })) {
        if (sameSurname.size() == 1)
            continue;
        const auto people = partition(
            sameSurname, [&](const Work& w) { return FoldCase(GivenNames(firstAuthor(w), initials)); });
        for (Work* work : sameSurname)
            work->firstAuthorInitials = people.size() > 1 ? std::optional(initials) : std::nullopt;
    }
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
    // Of a work's first and later citations, the one that shows fewer names.
    CitationPrinter::Form shortestForm(const Work& work) const
    {
        return {.citedBefore = namesShown(work, {.citedBefore = true}) < namesShown(work, {})};
    }

    int namesShown(const Work& work, CitationPrinter::Form form) const
    {
        return m_printer.namesFormat(work, form).leadingNames(static_cast<int>(work.authors.size()));
    }

    std::vector<Works> byCitation(std::span<Work* const> works) const
    {
        return partition(works, [this](const Work& w) { return m_printer.print(w, shortestForm(w)).text(); });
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
            most = std::max(most, work->authors.size());
        for (int names = namesShown(first, shortestForm(first)) + 1; names <= static_cast<int>(most);
             ++names) {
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
            alike[index]->yearLetter = LetterOf(index);
    }

    const CitationPrinter& m_printer;
    const CitFmtRec& m_format;
};

} // namespace

void Disambiguate(const CitationPrinter& printer, std::span<Work* const> works)
{
    // One work has no other to be told apart from.
    if (works.size() < 2)
        return;
    const CitFmtRec& format = printer.style().citation;
    if (format.primaryAuthorsInitials.on)
        markNamesakes(works, format.primaryAuthorsInitials.code);
    if (!format.ambiguityInitials.on && !format.ambiguityExpandAuthors && !format.ambiguityTitle.on &&
        !format.ambiguityLetter.on)
        return;
    Works unnumbered;
    std::ranges::copy_if(works, std::back_inserter(unnumbered), [&](const Work* work) {
        const CitationTemplate& citation = printer.templateOf(*work, false);
        return !citation.groups.empty() && !citation.numberGroup();
    });
    Disambiguator(printer).run(unnumbered);
}

} // namespace Engine

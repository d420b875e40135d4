/*
 * Turns each work into a string of bytes whose plain comparison gives the bibliography's order,
 * then arranges the works by those strings. For each sort field, SortKeyMaker picks a text, has
 * the collator turn it into bytes and appends them, so an earlier field outweighs the later ones.
 * SortedByKeys makes or fetches one key for each work and lets SortKeys work out the order.
 */
#include "engine/format/WorkOrder.h"

#include "engine/format/NameList.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/text/Words.h"

using namespace Orvane;

namespace Engine {
namespace {

// Collation puts it before every character, so "Li, Bo" comes before "Lia, Al".
constexpr wchar_t kPartSeparator = 0xFFFE;

// Titles sort without their leading stop words; other plain fields sort by their trimmed text.
bool isTitle(Field field)
{
    return field == Field::Title || field == Field::SecondaryTitle || field == Field::TertiaryTitle ||
           field == Field::ShortTitle || field == Field::AlternateTitle || field == Field::TranslatedTitle;
}

} // namespace

// Keeps references to the keys and the printer, so both must outlive the maker. Digits compare as
// numbers, so "Part 9" comes before "Part 10".
SortKeyMaker::SortKeyMaker(const SortFieldsRec& keys, bool editedLast, const TemplatePrinter& printer)
    : m_keys(keys),
      m_editedLast(editedLast),
      m_printer(printer),
      m_collator(Common::ToUTF8(keys.text), Collator::Case::Ignore, Collator::Digits::AsNumbers)
{
}

std::string SortKeyMaker::keyOf(const Work& work) const
{
    std::string key;
    for (const SortByRec& by : m_keys.sortBy) {
        // An id without a global counterpart is taken as a Field as it stands.
        const Field mapped = MapField::QMtoGlobal(by.fieldId);
        const Field field = mapped == Field::None ? Field{by.fieldId} : mapped;
        // The zero byte ends the part, so a text that begins another one sorts before it, whatever
        // the next field holds.
        std::string part = m_collator.sortKey(textOf(work, field)) + '\0';
        // Inverting the bytes reverses their order: 0x41 and 0x42 become 0xBE and 0xBD. The end
        // mark is inverted too, to 0xFF, so a longer text then precedes its own beginning.
        if (by.direction != 0)
            std::ranges::transform(part, part.begin(), std::bit_not<char>());
        key += part;
        // Added after the inversion, so edited books follow the same people's other works in
        // descending order too.
        if (m_editedLast && (field == Field::Author || field == Field::FirstAuthor))
            key += work.type() == RefType::EditedBook ? '1' : '0';
    }
    return key;
}

std::wstring SortKeyMaker::textOf(const Work& work, Field field) const
{
    // A work without authors sorts by what stands in for them, or else by its title. Returning
    // here also keeps first(1) below from being asked of an empty list.
    if ((field == Field::Author || field == Field::FirstAuthor) && work.authors().empty()) {
        const CStyledString standIn = m_printer.fields().anonymous(work, TitleCapitalization::AsTyped);
        return titleText(standIn.empty() ? work.field(Field::Title) : standIn);
    }
    switch (field) {
    case Field::Author: return namesText(work.authors());
    case Field::FirstAuthor: return namesText(std::span(work.authors()).first(1));
    case Field::NumberOfAuthors: return std::to_wstring(work.authors().size());
    case Field::ReferenceType:
        return m_printer.context().typeName ? m_printer.context().typeName(work.type()) : L"";
    default: break;
    }
    if (IsAuthorField(field))
        return namesText(ParseNames(work.field(field)));
    return isTitle(field) ? titleText(work.field(field))
                          : std::wstring(Common::Trim(work.field(field).text()));
}

std::wstring SortKeyMaker::titleText(const CStyledString& title) const
{
    return std::wstring(WithoutLeadingStopWords(title.text(), m_printer.context().titleStopWords));
}

// Where the bibliography shows only initials, readers look the names up by those.
std::wstring SortKeyMaker::namesText(std::span<const PersonName> names) const
{
    // With initials, names that differ just in what the initials leave out get the same text, and
    // the next sort field decides.
    const bool full = m_printer.style().bibliography.authors.initialsFormat == InitialsFormat::FullName;
    std::wstring text;
    for (const PersonName& name : names) {
        text.append(WithoutLeadingStopWords(name.surname, m_printer.context().authorStopWords)) +=
            kPartSeparator;
        text.append(GivenNames(name, full ? InitialsFormat::FullName : InitialsFormat::Bare)) +=
            kPartSeparator;
    }
    return text;
}

std::vector<Work*> SortedByKeys(std::span<Work* const> works, SortKeys& keys)
{
    std::vector<Work*> sorted;
    sorted.reserve(works.size());
    for (const int index : keys.order())
        sorted.push_back(works[index]);
    return sorted;
}

std::vector<Work*> SortedByKeys(std::span<Work* const> works, const SortFieldsRec& keys, bool editedLast,
                                const TemplatePrinter& printer, const KeptSortKey& kept)
{
    // Nothing to compare, so no collator or key is made.
    if (works.size() < 2)
        return {works.begin(), works.end()};
    const SortKeyMaker maker(keys, editedLast, printer);
    SortKeys made(works.size());
    for (std::size_t index = 0; index < works.size(); ++index) {
        const Work& work = *works[index];
        if (kept)
            made.set(index, kept(work.recordIndex, [&] { return maker.keyOf(work); }));
        else
            made.set(index, maker.keyOf(work));
    }
    return SortedByKeys(works, made);
}

} // namespace Engine

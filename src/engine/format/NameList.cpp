/*
 * Splits an author field into names and prints them as a list in a style's order, initials,
 * capitals and separators. Parsed names are views into the field's text, and printing uses their
 * place in it to find the typed character styles again, so the field must outlive them and be the
 * same one that was parsed. The list printer first decides how many leading names to keep, then
 * prints each through a short-lived name printer, and ends a cut list with an ellipsis and the
 * last name or with an abbreviation.
 */
#include "engine/format/NameList.h"

#include "foundation/text/Composition.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"

using namespace Orvane;

namespace Engine {
namespace {

// For a style that asks for an ellipsis without saying where.
constexpr int kEllipsisMinNames = 8;
constexpr int kEllipsisListFirst = 6;
// Among given names "JR" counts as initials and stays, while "JRR" becomes "Jrr".
constexpr std::size_t kLongestJoinedInitials = 2;

bool has(std::wstring_view text, bool (*isOfKind)(wchar_t))
{
    return std::ranges::any_of(text, isOfKind);
}

// Chinese, Japanese and Korean characters, from the CJK radicals to the Hangul syllables, the compatibility
// ideographs and the ideographs beyond the first plane.
bool isCjk(wchar_t code)
{
    return (code >= 0x2E80 && code <= 0xD7AF) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0x20000 && code <= 0x3FFFF);
}

// Such names have their surname first, whatever the style.
bool isEastAsian(const PersonName& name)
{
    return !name.surname.empty() && isCjk(name.surname.front());
}

// "o'neil-SMITH" becomes "O'Neil-Smith". In a surname the particles typed small stay so; among given names,
// so do initials in capitals.
void capitalizeWords(std::wstring& text, bool isSurname)
{
    for (auto word = NextWordOffset(text, 0, false); word; word = NextWordOffset(text, word->end, false)) {
        const std::span<wchar_t> letters = std::span(text).subspan(word->start, word->end - word->start);
        // A particle is a word typed small with a space after it, so the last word never is one:
        // "van gogh" becomes "van Gogh".
        const bool particle = IsLower(letters[0]) && word->end < text.size() && text[word->end] == L' ';
        if (isSurname ? particle : letters.size() <= kLongestJoinedInitials && IsUpper(letters[0]))
            continue;
        MakeLower(letters);
        letters[0] = ToUpper(letters[0]);
    }
}

// Prints one name.
class NamePrinter {
public:
    NamePrinter(const AuthFmt& format, const CStyledString& field, const PersonName& name)
        : m_format(format), m_field(field), m_name(name)
    {
    }

    void appendTo(CStyledString& list, NameOrder order, InitialsFormat initials) const
    {
        // A corporate name is printed just as typed, with no reordering, recasing or suffix.
        if (m_name.corporate) {
            list += typed(m_name.surname);
            return;
        }
        const CStyledString given = givenNames(initials);
        if (given.empty()) {
            list += surname();
        } else if (order == NameOrder::GivenFirst && !isEastAsian(m_name)) {
            append(list += given, L" ", surname());
        } else {
            // Written in their own characters, the two join with nothing between: "李明", "山田太郎".
            const bool joined = isEastAsian(m_name) && isCjk(given.text().front());
            const bool comma = order == NameOrder::SurnameCommaGiven && !isEastAsian(m_name);
            append(list += surname(), joined ? L"" : comma ? L", " : L" ", given);
        }
        if (!m_name.suffix.empty() && initials != InitialsFormat::SurnameOnly)
            append(list, order == NameOrder::SurnameCommaGiven ? L", " : L" ", typed(m_name.suffix));
    }

private:
    static void append(CStyledString& list, std::wstring_view separator, const CStyledString& part)
    {
        // The separator takes on a character style only if the text on both sides has it; between
        // a bold and a plain part it is plain.
        list.AddStyledText(separator,
                           part.styleAt(0) == list.styleAt(list.length()) ? part.styleAt(0) : TextStyle{});
        list += part;
    }

    CStyledString typed(std::wstring_view part) const
    {
        // An empty part may not point into the field at all, so it must not reach the pointer
        // subtraction.
        if (part.empty())
            return {};
        return m_field.Mid(static_cast<int>(part.data() - m_field.text().data()),
                           static_cast<int>(part.size()));
    }

    // A lone word in capitals is more likely an acronym than a person.
    bool needsMending(std::wstring_view part) const
    {
        // A name all in small letters is mended throughout. Otherwise only a part without small
        // letters is, and only beside a given name and a surname without any: in "SMITH, John" the
        // surname becomes "Smith" and "John" stays, while a lone "NATO" is left alone.
        if (!has(m_name.surname, IsUpper) && !has(m_name.given, IsUpper))
            return true;
        return !m_name.given.empty() && !has(m_name.surname, IsLower) && !has(part, IsLower);
    }

    CStyledString surname() const
    {
        return capitalized(typed(m_name.surname), true, needsMending(m_name.surname));
    }

    CStyledString givenNames(InitialsFormat initials) const
    {
        if (initials == InitialsFormat::SurnameOnly || m_name.given.empty())
            return {};
        const CStyledString given = typed(m_name.given);
        if (initials == InitialsFormat::FullName)
            return capitalized(given, false, needsMending(m_name.given));
        // Initials are new text with no place in the field, so they all take the style of the
        // first given letter.
        return capitalized({GivenNames(m_name, initials), given.styleAt(0)}, false, false);
    }

    CStyledString capitalized(CStyledString part, bool isSurname, bool mend) const
    {
        NameCapitalization mode = m_format.capitalization;
        if (!isSurname && m_format.capitalizeLastNameOnly && mode != NameCapitalization::AsTyped)
            mode = NameCapitalization::Normal;
        if (mode == NameCapitalization::AsTyped || (mode == NameCapitalization::Normal && !mend))
            return part;

        std::wstring text = part.text();
        CStyleRunArray runs = part.runs();
        // Small capitals are mended too, since "SMITH" would otherwise show as full capitals. Bold
        // or italic that was typed survives, because the face is only added to.
        if (mode == NameCapitalization::Capitals)
            MakeUpper(text);
        else if (mend)
            capitalizeWords(text, isSurname);
        for (CStyleRunElement& run : runs)
            run.style.face |= mode == NameCapitalization::SmallCapitals ? Face::SmallCaps : Face::Plain;
        return CStyledString::FromRuns(text, runs);
    }

    const AuthFmt& m_format;
    const CStyledString& m_field;
    const PersonName& m_name;
};

struct Separators {
    const CStyledString& between;
    const CStyledString& beforeLast;
};

Separators separatorsFor(const NameListFormat& list, int total)
{
    // Static because the result holds references, which would dangle with a local.
    static const CStyledString comma = L", ";
    const std::vector<AuthSeps>& sets = list.format.separators;
    if (sets.empty())
        return {comma, comma};
    const auto fits = [&](const AuthSeps& set) { return total >= set.minAuthors && total <= set.maxAuthors; };
    // The search leaves out the last set, which therefore serves any total that no earlier set
    // fits. The check for an empty vector above keeps end() - 1 valid.
    const std::size_t index = std::find_if(sets.begin(), sets.end() - 1, fits) - sets.begin();
    const CStyledString* other = index < list.beforeLast.size() ? list.beforeLast[index] : nullptr;
    return {sets[index].betweenAuthors, other && !other->empty() ? *other : sets[index].beforeLast};
}

void appendAbbreviation(CStyledString& list, const AuthListAbb& abbreviation, int names)
{
    const std::wstring_view text = abbreviation.abbreviationText;
    // Leading commas and spaces stay upright, so of " et al." only "et al." turns italic. If the
    // text holds nothing else, `word` is its length and the second part is empty.
    const std::size_t word = std::min(text.find_first_not_of(L", "), text.size());
    if (abbreviation.commaAfterSeveralNames && names > 1 && !text.starts_with(L','))
        list.AddStyledText(L",", {});
    list.AddStyledText(text.substr(0, word), {});
    list.AddStyledText(text.substr(word), {.face = abbreviation.italic ? Face::Italic : Face::Plain});
}

} // namespace

std::vector<PersonName> ParseNames(const CStyledString& field)
{
    std::vector<PersonName> names;
    for (const std::wstring_view line : Common::NonEmptyLines(field.text())) {
        // A line that yields no surname is dropped, so there can be fewer names than lines.
        if (const PersonName name = PersonName::Parse(line); !name.surname.empty())
            names.push_back(name);
    }
    return names;
}

std::wstring GivenNames(const PersonName& name, InitialsFormat format)
{
    switch (format) {
    case InitialsFormat::PeriodsAndSpaces: return name.initials(true, true);
    case InitialsFormat::Periods: return name.initials(true, false);
    case InitialsFormat::Spaces: return name.initials(false, true);
    case InitialsFormat::Bare: return name.initials(false, false);
    case InitialsFormat::SurnameOnly: return {};
    default: return std::wstring(name.given);
    }
}

std::wstring NameKey(std::wstring_view name)
{
    return FoldCase(Common::Composed(name));
}

int NameListFormat::leadingNames(int total) const
{
    if (abbreviation->abbreviate == ListAbbreviation::None)
        return total;
    const bool ellipsis = abbreviation->abbreviate == ListAbbreviation::Ellipsis;
    const int from = ellipsis && abbreviation->minAuthors == 0 ? kEllipsisMinNames : abbreviation->minAuthors;
    const int first = ellipsis && abbreviation->listFirst == 0 ? kEllipsisListFirst : abbreviation->listFirst;
    const int kept = std::max({first, minNames, 1});
    // A cut must leave out at least one name. With the ellipsis defaults 8 and 6, eight names give
    // 6 + 1 < 8, so six are kept, then the ellipsis and the eighth; seven are printed in full. At
    // least one name is kept, and a total of 0 gives 0.
    return total >= from && kept + ellipsis < total ? kept : total;
}

CStyledString NameListFormat::print(const CStyledString& field, std::span<const PersonName> names) const
{
    const int total = static_cast<int>(names.size());
    const int leading = leadingNames(total);
    // Separators are chosen by the full number of names, not by how many are printed.
    const Separators separators = separatorsFor(*this, total);
    CStyledString list;
    const auto append = [&](int index) {
        NamePrinter(format, field, names[index])
            .appendTo(list, index == 0 ? format.firstAuthorFormat : format.otherAuthorsFormat,
                      index == 0 ? firstNameInitials : initials);
    };
    for (int index = 0; index < leading; ++index) {
        // The separator before the last goes only before the field's real last name, so a cut list
        // doesn't use it.
        if (index > 0)
            list += index + 1 == total ? separators.beforeLast : separators.between;
        append(index);
    }
    if (leading < total && abbreviation->abbreviate == ListAbbreviation::Ellipsis) {
        list.AddStyledText(abbreviation->ellipsis, {});
        append(total - 1);
    } else if (leading < total) {
        appendAbbreviation(list, *abbreviation, leading);
    }
    return list;
}

} // namespace Engine

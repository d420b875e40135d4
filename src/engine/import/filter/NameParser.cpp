/*
 * Splits a field of names by the filter's settings, or by their look where the settings leave it
 * open, and answers them in inverted form. parse() moves what stands in parentheses aside, lets
 * split() cut the rest into names, and passes those that have a letter to invert(), which finds
 * the surname and has assemble() spell out initials. The pieces in between are views into the one
 * wide string that parse() holds, and several steps join neighbours by running from the start of
 * one to the end of another. A closing comma marks a name to be left as it is, as for an
 * organization.
 */
#include "engine/import/filter/NameParser.h"

#include "foundation/text/PersonName.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/text/Words.h"

using namespace Quillmark::FilterChoice;
using Common::ToUTF8;
using Common::Trim;
using Quillmark::FilterParameter;

namespace Engine {

namespace {

using Texts = std::vector<std::wstring_view>;

// A backslash and the letter n, as the setting spells it, and not a line feed.
constexpr std::wstring_view kLineEnd = L"\\n";
constexpr std::wstring_view kAnd = L"and ";
constexpr std::wstring_view kConjunctions[] = {L" and ", L" & "};
constexpr std::size_t kMaxJoinedInitials = 4;
// By the numbers of NameSeparator and PartSeparator.
constexpr const wchar_t* kSeparators[] = {L"", L"", L";", L",", L"/"};
constexpr const wchar_t* kPartSeparators[] = {L"", L"", L",", L" ", L"."};

constexpr std::wstring_view kOrganizationWords[] = {
    L"Academy",      L"Administration", L"Agency",        L"Alliance",      L"Association", L"Bureau",
    L"Center",       L"Centers",        L"Centre",        L"College",       L"Commission",  L"Committee",
    L"Consortium",   L"Collaboration",  L"Collaborators", L"Company",       L"Corporation", L"Council",
    L"Department",   L"Federation",     L"Foundation",    L"Group",         L"Hospital",    L"Inc.",
    L"Initiative",   L"Institute",      L"Institutes",    L"Investigators", L"Laboratory",  L"Library",
    L"Ltd.",         L"Ministry",       L"Museum",        L"Nations",       L"Network",     L"Office",
    L"Organisation", L"Organization",   L"Project",       L"Society",       L"Team",        L"University",
};

// Drops empty pieces, so "a;;b;" gives two when cut at ";". The separator mustn't be empty, or the
// loop would stand still; split() sends an empty one to detection instead.
Texts splitAt(std::wstring_view text, std::wstring_view separator)
{
    Texts pieces;
    while (!text.empty()) {
        const std::size_t length = std::min(text.find(separator), text.size());
        if (const std::wstring_view piece = Trim(text.substr(0, length)); !piece.empty())
            pieces.push_back(piece);
        text.remove_prefix(std::min(length + separator.size(), text.size()));
    }
    return pieces;
}

bool has(std::wstring_view text, std::wstring_view part)
{
    return text.find(part) != text.npos;
}

// "Council, John" is a person, so the word must have company before any comma.
bool isOrganization(std::wstring_view name)
{
    const std::wstring_view start = name.substr(0, name.find(L','));
    if (!has(start, L" "))
        return false;
    const Texts words = splitAt(start, L" ");
    const bool hasInitial = words.front().size() == 2 && words.front().ends_with(L'.');
    return !hasInitial && std::ranges::find_first_of(words, kOrganizationWords) != words.end();
}

bool isSuffix(std::wstring_view word)
{
    // Leaves the knowledge of suffixes to PersonName: the word counts if it is taken for the
    // suffix of a made-up name.
    const std::wstring name = L"A, B " + std::wstring(word);
    return PersonName::Parse(name).suffix == word;
}

// Without the accents that are marks of their own, as macOS writes them.
std::size_t lettersIn(std::wstring_view word)
{
    return word.size() - static_cast<std::size_t>(std::ranges::count_if(word, Orvane::IsMark));
}

// "J", "JA", "J.A." or "J-P", and "Ş" with a combining cedilla.
bool isInitials(std::wstring_view word)
{
    const auto capitals = static_cast<std::size_t>(std::ranges::count_if(word, Orvane::IsUpper));
    const auto marks = static_cast<std::size_t>(
        std::ranges::count_if(word, [](wchar_t c) { return c == L'.' || c == L'-' || Orvane::IsMark(c); }));
    return capitals > 0 && capitals <= kMaxJoinedInitials && capitals + marks == word.size();
}

// "Smith JA" and "van der Berg J A Jr", but not "JOHN DOE".
std::optional<PersonName> withTrailingInitials(std::wstring_view text)
{
    Texts words = splitAt(text, L" ");
    PersonName name;
    if (words.size() > 2 && isSuffix(words.back())) {
        name.suffix = words.back();
        words.pop_back();
    }
    std::size_t first = words.size();
    // Stops at 1 so that a word is left for the surname. "van der Berg J A" ends with `first` at
    // 3.
    while (first > 1 && isInitials(words[first - 1]))
        --first;
    if (first == words.size())
        return {};
    name.surname = {words.front().begin(), words[first - 1].end()};
    name.given = {words[first].begin(), words.back().end()};
    // In capitals a short surname looks like initials. "JOHN DOE" has no lower case, three letters
    // at the end and no period, so it is refused, while "SMITH JA" passes with two.
    const bool hasCase = std::ranges::any_of(name.surname, Orvane::IsLower);
    return hasCase || lettersIn(words.back()) <= 2 || has(name.given, L".") ? std::optional(name)
                                                                            : std::nullopt;
}

// Whether it can only be all of a name, and not just its last or first part.
bool isWholeName(std::wstring_view text)
{
    const Texts words = splitAt(text, L" ");
    // A part that is all initials, as "J. A.", may be the given names that a comma cut from their
    // surname.
    if (std::ranges::all_of(words, isInitials))
        return false;
    return words.size() > 1 && (isInitials(words.front()) || withTrailingInitials(text));
}

// "JA" becomes "J. A." and "J-P" becomes "J.-P."; the periods of the word itself are skipped, as
// each letter brings its own.
std::wstring spelledAsInitials(std::wstring_view word)
{
    std::wstring initials;
    for (const wchar_t c : word) {
        if (c == L'-')
            initials += c;
        else if (Orvane::IsMark(c) && initials.ends_with(L'.'))
            initials.insert(initials.size() - 1, 1, c);
        else if (Orvane::IsLetter(c))
            initials.append(initials.ends_with(L'.') ? L" " : L"").append({Orvane::ToUpper(c), L'.'});
    }
    return initials;
}

void takeAsides(std::wstring& text, std::vector<std::string>& asides)
{
    for (std::size_t open; (open = text.find(L'(')) != text.npos;) {
        const std::size_t close = text.find(L')', open);
        // Without a closing parenthesis the rest stays in the text, and the loop must end, as
        // find() would give the same place again.
        if (close == text.npos)
            return;
        if (const auto aside = Trim(std::wstring_view(text).substr(open + 1, close - open - 1));
            !aside.empty())
            asides.push_back(ToUTF8(aside));
        // The spaces before the parenthesis go too, so "Smith, J. (Ed.), Jones, B." becomes
        // "Smith, J., Jones, B.".
        const std::size_t start = text.substr(0, open).find_last_not_of(L' ') + 1;
        text.erase(start, close + 1 - start);
    }
}

} // namespace

NameParser::NameParser(const Quillmark::IFilter& filter, Role role)
{
    const auto idOf = [role](FilterParameter author) {
        // The editors' settings must follow the authors' in the same order, since one distance
        // serves them all.
        constexpr int distance =
            int(FilterParameter::EditorNameOrder) - int(FilterParameter::AuthorNameOrder);
        return FilterParameter{int(author) + (role == Role::Editor ? distance : 0)};
    };
    const auto separator = [&](FilterParameter choice, FilterParameter custom,
                               std::span<const wchar_t* const> fixed) {
        const auto number = static_cast<std::size_t>(filter.number(idOf(choice)));
        // One past the end of the table, as 5 is for both, means the custom text, so an entry
        // added to a table moves that number. Numbers beyond it fall back to the empty text, which
        // leaves the separator to detection.
        if (number == fixed.size())
            return Common::UTF8ToWide(filter.text(idOf(custom)));
        return std::wstring(number < fixed.size() ? fixed[number] : L"");
    };
    m_order = NameOrder{filter.number(idOf(FilterParameter::AuthorNameOrder))};
    m_firstNames = FirstNames{filter.number(idOf(FilterParameter::AuthorFirstNames))};
    m_separator =
        separator(FilterParameter::AuthorSeparator, FilterParameter::AuthorSeparatorText, kSeparators);
    m_partSeparator = separator(FilterParameter::AuthorPartSeparator,
                                FilterParameter::AuthorPartSeparatorText, kPartSeparators);
    if (Parentheses{filter.number(idOf(FilterParameter::AuthorParentheses))} == Parentheses::IntoField)
        m_asideField = Field{filter.number(idOf(FilterParameter::AuthorParenthesesField))};
}

bool NameParser::hasOneNameToALine() const
{
    return m_separator == kLineEnd;
}

NameParser::Result NameParser::parse(std::string_view utf8) const
{
    Result result;
    std::wstring text = Common::CollapseSpaces(Common::UTF8ToWide(utf8));
    // Comes before the split, so that a comma or semicolon in parentheses can't part names. Asides
    // are taken out whether or not a field is set for them.
    takeAsides(text, result.asides);
    for (const std::wstring_view name : split(Trim(text))) {
        if (std::ranges::any_of(name, Orvane::IsLetter))
            result.names.push_back(ToUTF8(invert(name)));
    }
    return result;
}

NameParser::Texts NameParser::split(std::wstring_view text) const
{
    if (m_separator.empty())
        return splitByDetection(text);
    // A line may still hold several names, parted by semicolons.
    if (hasOneNameToALine())
        return splitAt(text, L";");
    return m_separator == L"," ? splitAtCommas(text, true) : splitAt(text, m_separator);
}

NameParser::Texts NameParser::splitByDetection(std::wstring_view text) const
{
    const bool hasSemicolons = has(text, L";");
    Texts names;
    for (const std::wstring_view piece : splitAt(text, L";")) {
        // Comes before the search for conjunctions, so that "Department of Health and Ageing"
        // stays whole.
        if (piece.ends_with(L',') || isOrganization(piece)) {
            names.push_back(piece);
            continue;
        }
        const auto conjunction =
            std::ranges::find_if(kConjunctions, [&](auto word) { return has(piece, word); });
        const Texts parts =
            conjunction == std::end(kConjunctions) ? Texts{piece} : splitAt(piece, *conjunction);
        // The name after "and" shows how the others are written.
        const bool commasPartNames = !has(parts.back(), L",");
        for (std::wstring_view part : parts) {
            // "Smith J; and Jones B" leaves a piece that begins with the word, as the space before
            // it has been trimmed.
            if (part.starts_with(kAnd))
                part.remove_prefix(kAnd.size());
            const Texts found = hasSemicolons ? Texts{part} : splitAtCommas(part, commasPartNames);
            names.insert(names.end(), found.begin(), found.end());
        }
    }
    return names;
}

// A comma may stand between names, inside them, or both: "Smith, J., Jones, B.".
NameParser::Texts NameParser::splitAtCommas(std::wstring_view text, bool isList) const
{
    Texts parts;
    for (const std::wstring_view part : splitAt(text, L",")) {
        // Keeps the pairs in step: "Smith, J, Jr, Jones, B" makes four parts, with "J, Jr" as one.
        if (!parts.empty() && isSuffix(part))
            parts.back() = {parts.back().begin(), part.end()};
        else
            parts.push_back(part);
    }
    const auto hasSeveralWords = [](std::wstring_view part) {
        const Texts words = splitAt(part, L" ");
        return words.size() > 1 && !std::ranges::all_of(words, isInitials);
    };
    const bool inPairs = m_order != NameOrder::FirstLast &&
                         (m_partSeparator.empty() || m_partSeparator == L",") && parts.size() % 2 == 0;
    // Two parts on their own may be a single name, as "Garcia Lopez, Maria Jose", so they need the
    // stricter test: "J. Smith, M. Jones" passes it and is two names. In a list, or with more
    // parts, several words in each are enough.
    const bool wholeNames = isList || parts.size() > 2 ? std::ranges::all_of(parts, hasSeveralWords)
                                                       : std::ranges::all_of(parts, isWholeName);
    // A part separator of "," settles it: unless first names lead, an even number of parts is
    // paired, whatever they look like.
    if (!inPairs || (wholeNames && m_partSeparator.empty()))
        return parts;
    Texts names;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        names.emplace_back(parts[i].begin(), parts[i + 1].end());
    return names;
}

std::wstring NameParser::invert(std::wstring_view text) const
{
    if (text.ends_with(L','))
        return std::wstring(text);
    if (isOrganization(text))
        return std::wstring(text) + L',';

    const bool hasComma = has(text, L",");
    // From the right when first names lead, since they may hold the separator themselves:
    // "J.P.Smith" with "." gives "J.P" and "Smith". An empty separator is found too, but the test
    // below passes over it.
    const std::size_t at =
        m_order == NameOrder::FirstLast ? text.rfind(m_partSeparator) : text.find(m_partSeparator);
    const bool hasOwnSeparator =
        m_partSeparator != L"," && m_partSeparator != L" " && !m_partSeparator.empty();
    if (at != text.npos &&
        (hasOwnSeparator || (m_partSeparator == L"," && m_order == NameOrder::FirstLast))) {
        const std::wstring_view first = Trim(text.substr(0, at)),
                                second = Trim(text.substr(at + m_partSeparator.size()));
        return m_order == NameOrder::FirstLast ? assemble(second, first, {}) : assemble(first, second, {});
    }
    // Must precede the reading by word order below, which would end the surname of "Garcia Lopez
    // JA" after "Garcia".
    if (!hasComma && m_order != NameOrder::FirstLast) {
        if (const auto name = withTrailingInitials(text))
            return assemble(name->surname, name->given, name->suffix);
    }
    if (!hasComma && m_order == NameOrder::LastFirst && has(text, L" ")) {
        if (m_partSeparator == L",") // A person's name would have one.
            return std::wstring(text) + L',';
        const Texts words = splitAt(text, L" ");
        // The surname runs through the first word that doesn't begin in lower case: "van der Berg
        // Jan" gives "van der Berg" and "Jan". The search ends at the last word, so "de la cruz"
        // is all surname.
        const auto last = std::find_if_not(words.begin(), words.end() - 1,
                                           [](auto word) { return Orvane::IsLower(word.front()); });
        const auto length = static_cast<std::size_t>(last->end() - text.begin());
        return assemble(text.substr(0, length), Trim(text.substr(length)), {});
    }
    const PersonName name = PersonName::Parse(text);
    return assemble(name.surname, name.given, name.suffix);
}

std::wstring NameParser::assemble(std::wstring_view surname, std::wstring_view given,
                                  std::wstring_view suffix) const
{
    // In "SMITH, IAN" the capitals are no sign of initials.
    const bool hasCase = std::ranges::any_of(surname, Orvane::IsLower);
    const auto standsForInitials = [&](std::wstring_view word) {
        if (m_firstNames == FirstNames::Whole || !isInitials(word))
            return false;
        // Where the setting doesn't decide, a period or few letters do: "Smith, IAN" gives "I. A.
        // N.", but "Smith, JOHN" stays, with its four letters.
        return m_firstNames == FirstNames::Initials || has(word, L".") ||
               lettersIn(word) <= (hasCase ? 3 : 2);
    };
    std::wstring spelled;
    for (const std::wstring_view word : splitAt(given, L" ")) {
        if (!spelled.empty())
            spelled += L' ';
        spelled += standsForInitials(word) ? spelledAsInitials(word) : std::wstring(word);
    }
    return PersonName{surname, spelled, suffix}.inverted();
}

} // namespace Engine

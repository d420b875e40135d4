#include "engine/import/filter/FieldValue.h"

#include "engine/import/filter/FilterRules.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"

#include <algorithm>
#include <optional>

namespace Engine {

namespace {

// Whether "Smith, J. A." or the like stands for the other name: the same surname and first initial, and no
// small letter, in whatever script, among the given names.
bool abbreviates(std::string_view name, std::string_view full)
{
    const std::wstring initials = Common::UTF8ToWide(name);
    const std::size_t comma = initials.find(L", ");
    if (comma == initials.npos || !Common::UTF8ToWide(full).starts_with(initials.substr(0, comma + 3)))
        return false;
    const std::wstring_view given =
        std::wstring_view(initials).substr(comma + 2, initials.find(L',', comma + 1) - comma - 2);
    return std::ranges::none_of(given, Orvane::IsLower);
}

struct NameParts {
    std::wstring surname;
    std::wstring initials;
};

// A person's surname and the initials of the given names, "H C" for "Heinz C." and for "H. C."; none for an
// organization, which ends in a comma.
std::optional<NameParts> personParts(std::string_view text)
{
    const std::wstring name = Common::UTF8ToWide(text);
    if (name.empty() || name.ends_with(L','))
        return std::nullopt;
    const std::size_t comma = name.find(L", ");
    NameParts parts{name.substr(0, comma), {}};
    if (comma == name.npos)
        return parts;
    const std::wstring_view given =
        std::wstring_view(name).substr(comma + 2, name.find(L',', comma + 2) - comma - 2);
    bool atWord = true;
    for (const wchar_t c : given) {
        if (c == L' ' || c == L'.' || c == L'-')
            atWord = true;
        else if (atWord || Orvane::IsUpper(c))
            parts.initials += Orvane::ToUpper(c), atWord = false;
    }
    return parts;
}

// Whether two names that stand at the same place of two lists of the same authors can be one person, spelt
// otherwise ("Schroder, H. C." and "Schroeder, Heinz C.", "Wu" and "Wu, De"): the same surname, or one that
// begins alike and the same initials as far as both go.
bool canBeOnePerson(std::string_view one, std::string_view other)
{
    const auto a = personParts(one);
    const auto b = personParts(other);
    if (!a || !b || a->surname.empty() || b->surname.empty())
        return false;
    if (Orvane::ToUpper(a->surname.front()) != Orvane::ToUpper(b->surname.front()))
        return false;
    const std::size_t shared = std::min(a->initials.size(), b->initials.size());
    const bool initialsAgree = a->initials.substr(0, shared) == b->initials.substr(0, shared);
    return initialsAgree && (a->surname == b->surname || shared > 0);
}

// Whether the first page is not already the range. Pages that are numbered within an article ("S21-1",
// "41103-1") hold a hyphen of their own, and then so does the end page.
bool isStartPage(std::string_view first, std::string_view end)
{
    const bool endsInEnd =
        first.size() > end.size() && first.ends_with(end) && first[first.size() - end.size() - 1] == '-';
    return first.find('-') == first.npos || (end.find('-') != end.npos && !endsInEnd);
}

// What a name that abbreviates it, or that it abbreviates, begins with too.
std::wstring surnameOf(std::string_view name)
{
    std::wstring surname = Common::UTF8ToWide(name);
    return surname.substr(0, surname.find(L", "));
}

// Of one surname, those compared with a name that matches none by its place. Only a made-up record holds more
// of them that no other tag has matched.
constexpr int kMostNamesakes = 100;

bool isNoteField(Field field)
{
    return field == Field::Notes || field == Field::ResearchNotes || field == Field::AuthorAddress;
}

} // namespace

void FieldValue::add(std::string_view text, int tag, int rank, int line)
{
    Entry entry{std::string(text), tag, rank, line};
    if (IsAuthorField(m_field))
        addName(std::move(entry));
    else if (m_texts.insert(entry.text).second)
        m_entries.push_back(std::move(entry));
}

FieldValue::TagNames& FieldValue::namesOf(int tag)
{
    const auto counted = std::ranges::find(m_namesOfTag, tag, &TagNames::tag);
    return counted != m_namesOfTag.end() ? *counted : m_namesOfTag.emplace_back(TagNames{tag});
}

void FieldValue::markRepeated(std::size_t at)
{
    Entry& entry = m_entries[at];
    if (m_indexed) {
        const auto namesakes = m_aloneBySurname.find(surnameOf(entry.text));
        namesakes->second.erase(at);
        if (namesakes->second.empty())
            m_aloneBySurname.erase(namesakes);
    }
    entry.isRepeated = true;
    --namesOf(entry.tag).alone;
    --m_alone;
}

void FieldValue::indexAlone()
{
    m_indexed = true;
    for (std::size_t at = 0; at < m_entries.size(); ++at) {
        if (!m_entries[at].isRepeated)
            m_aloneBySurname[surnameOf(m_entries[at].text)].insert(at);
    }
}

// Databases list each author twice, in full and with initials, each list in the order of the paper: the
// name at the same place of the first tag's list is the same author, whatever the spelling. Names of other
// tags that aren't so are the same author when one abbreviates the other.
void FieldValue::addName(Entry name)
{
    const std::size_t place = std::size_t(namesOf(name.tag).given++);
    if (!m_entries.empty() && m_entries.front().tag != name.tag && place < m_firstTagAt.size()) {
        const std::size_t at = m_firstTagAt[place];
        Entry& same = m_entries[at];
        if (!same.isRepeated && canBeOnePerson(same.text, name.text)) {
            markRepeated(at);
            if (Common::UTF8ToWide(name.text).size() > Common::UTF8ToWide(same.text).size())
                same.text = std::move(name.text);
            return;
        }
    }
    // Only names of other tags that no other tag has given too can be this one.
    if (m_alone > namesOf(name.tag).alone && !m_indexed)
        indexAlone();
    const std::wstring surname = m_indexed ? surnameOf(name.text) : std::wstring();
    const auto namesakes = m_aloneBySurname.find(surname);
    if (m_alone > namesOf(name.tag).alone && namesakes != m_aloneBySurname.end()) {
        int compared = 0;
        for (const std::size_t at : namesakes->second) {
            Entry& known = m_entries[at];
            if (++compared > kMostNamesakes)
                break;
            if (known.tag == name.tag)
                continue;
            const bool repeated = known.text == name.text || abbreviates(name.text, known.text);
            const bool abbreviated = !repeated && abbreviates(known.text, name.text);
            if (!repeated && !abbreviated)
                continue;
            markRepeated(at);
            if (abbreviated)
                known.text = std::move(name.text);
            return;
        }
    }
    if (m_entries.empty() || m_entries.front().tag == name.tag)
        m_firstTagAt.push_back(m_entries.size());
    ++namesOf(name.tag).alone;
    ++m_alone;
    if (m_indexed)
        m_aloneBySurname[surname].insert(m_entries.size());
    m_entries.push_back(std::move(name));
}

std::string FieldValue::text() const
{
    if (m_entries.size() == 1)
        return m_entries.front().text;
    if (const bool isList = IsListField(m_field); isList || isNoteField(m_field)) {
        std::string text;
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
            const bool repeated =
                entry != m_entries.begin() && entry[-1].tag == entry->tag && entry[-1].line != entry->line;
            text.append(entry == m_entries.begin() ? ""
                        : isList || repeated       ? "\r"
                                                   : " ")
                .append(entry->text);
        }
        return text;
    }
    const std::vector<Entry> ranked = alternatives();
    return m_field == Field::Pages && ranked.size() > 1 && isStartPage(ranked[0].text, ranked[1].text)
               ? ranked[0].text + '-' + ranked[1].text
               : ranked[0].text;
}

std::string FieldValue::runnerUp() const
{
    const std::vector<Entry> ranked = m_entries.size() > 1 ? alternatives() : std::vector<Entry>();
    return ranked.size() > 1 ? ranked[1].text : std::string();
}

std::vector<FieldValue::Entry> FieldValue::alternatives() const
{
    std::vector<Entry> ranked;
    for (const Entry& entry : m_entries) {
        const auto same = std::ranges::find(ranked, entry.tag, &Entry::tag);
        if (same == ranked.end()) {
            ranked.push_back(entry);
        } else {
            // A tag that comes again gives a value of its own, such as a second DOI.
            same->text.append(same->line == entry.line ? " " : "\r").append(entry.text);
            same->line = entry.line;
        }
    }
    std::ranges::sort(ranked, {}, &Entry::rank);
    return ranked;
}

} // namespace Engine

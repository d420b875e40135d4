#include "engine/import/filter/FieldValue.h"

#include "engine/import/filter/FilterRules.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"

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

// Whether the first page is not already the range. Pages that are numbered within an article ("S21-1",
// "41103-1") hold a hyphen of their own, and then so does the end page.
bool isStartPage(std::string_view first, std::string_view end)
{
    const bool endsInEnd =
        first.size() > end.size() && first.ends_with(end) && first[first.size() - end.size() - 1] == '-';
    return first.find('-') == first.npos || (end.find('-') != end.npos && !endsInEnd);
}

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
    else if (std::ranges::find(m_entries, text, &Entry::text) == m_entries.end())
        m_entries.push_back(std::move(entry));
}

// Databases list each author twice, in full and with initials.
void FieldValue::addName(Entry name)
{
    for (Entry& known : m_entries) {
        if (known.tag == name.tag || known.isRepeated)
            continue;
        known.isRepeated = known.text == name.text || abbreviates(name.text, known.text);
        if (!known.isRepeated && abbreviates(known.text, name.text)) {
            known.text = std::move(name.text);
            known.isRepeated = true;
        }
        if (known.isRepeated)
            return;
    }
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

#include "engine/import/filter/FieldValue.h"

#include "engine/import/filter/FilterRules.h"

namespace Engine {

namespace {

// Whether "Smith, J. A." or the like stands for the other name.
bool abbreviates(std::string_view name, std::string_view full)
{
    const std::size_t comma = name.find(", ");
    if (comma == name.npos || !full.starts_with(name.substr(0, comma + 3)))
        return false;
    const std::string_view given = name.substr(comma + 2, name.find(',', comma + 1) - comma - 2);
    return std::ranges::none_of(given, [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isNoteField(Field field)
{
    return field == Field::Notes || field == Field::ResearchNotes || field == Field::AuthorAddress;
}

} // namespace

void FieldValue::add(std::string_view text, int tag, int rank)
{
    Entry entry{std::string(text), tag, rank};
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
        for (const Entry& entry : m_entries)
            text.append(text.empty() ? "" : isList ? "\r" : " ").append(entry.text);
        return text;
    }
    const std::vector<Entry> ranked = alternatives();
    const bool isFirstPage =
        m_field == Field::Pages && ranked.size() > 1 && ranked[0].text.find('-') == std::string::npos;
    return isFirstPage ? ranked[0].text + '-' + ranked[1].text : ranked[0].text;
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
        if (same == ranked.end())
            ranked.push_back(entry);
        else
            same->text.append(" ").append(entry.text);
    }
    std::ranges::sort(ranked, {}, &Entry::rank);
    return ranked;
}

} // namespace Engine

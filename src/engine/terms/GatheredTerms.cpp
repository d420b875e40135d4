/*
 * Gathers the terms of records, with the keys that tell them apart, before they are entered in
 * their lists. RecordTerms splits a record's fields and puts plain terms into one GatheredTerms
 * for each list, and journals into a vector of their own. GatheredTerms keeps texts and keys in
 * one buffer and refers to them by offset, so that buffers can be joined and later reduced to one
 * text for each key.
 */
#include "engine/terms/GatheredTerms.h"

#include "engine/query/SortOrder.h"
#include "foundation/text/TextPieces.h"

namespace Engine {

void GatheredTerms::add(std::string_view text)
{
    Term term{static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(text.size()), 0};
    m_bytes += text;
    AppendTermKey(m_bytes, text);
    // A key may differ in length from its text, so its size is what the buffer grew by. "Cats"
    // added at byte 10 ends at 18 with its key, which leaves 18 - 10 - 4 = 4.
    term.keySize = static_cast<std::uint32_t>(m_bytes.size() - term.start - term.textSize);
    m_terms.push_back(term);
}

// Must be given another object, as it reads `more` while adding to its own terms.
void GatheredTerms::add(const GatheredTerms& more, std::uint32_t rank)
{
    const auto offset = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes += more.m_bytes;
    for (Term term : more.m_terms) {
        term.start += offset;
        term.rank = rank;
        m_terms.push_back(term);
    }
}

GatheredTerms::Firsts GatheredTerms::firstOfEachKey() const
{
    std::vector<std::string_view> keys(m_terms.size());
    std::ranges::transform(m_terms, keys.begin(), [this](const Term& term) { return keyOf(term); });
    Firsts first;
    first.pairs.reserve(keys.size());
    first.ranks.reserve(keys.size());
    // Equal keys keep the order in which they came.
    for (const std::uint32_t position : OrderOf(keys)) {
        const Term& term = m_terms[position];
        // Equal keys are neighbours after sorting, so comparing with the last pair is enough.
        // Texts of ranks 2, 1 and 1 under one key give the second: it is lower than the first, and
        // the third isn't lower than it.
        if (first.pairs.empty() || first.pairs.back()[0] != keys[position]) {
            first.pairs.push_back({keys[position], textOf(term)});
            first.ranks.push_back(term.rank);
        } else if (term.rank < first.ranks.back()) {
            first.pairs.back()[1] = textOf(term);
            first.ranks.back() = term.rank;
        }
    }
    return first;
}

void RecordTerms::add(const ListDefinition& list, std::span<const Field> fields, RefType type,
                      const std::function<std::string_view(Field)>& textOf)
{
    if (fields.empty() || !list.appliesTo(type))
        return;
    if (list.isJournalList) {
        Quillmark::Term journal{std::string(textOf(fields[0]))};
        // Fields beyond the abbreviations that a journal has room for are left out.
        for (std::size_t i = 1; i < fields.size() && i <= journal.abbreviations.size(); ++i)
            journal.abbreviations[i - 1] = textOf(fields[i]);
        std::string key =
            std::to_string(list.row) + '\t' + journal.text + '\t' + Common::Join(journal.abbreviations, "\t");
        // Made before the key is moved into the journal.
        const std::size_t keyHash = std::hash<std::string>()(key);
        journals.push_back({list.row, std::move(journal), std::move(key), keyHash});
        return;
    }
    // Found or made at the first valid piece, so a record without terms for the list adds no
    // entry. The pointer holds because plain gets no other entry during the call.
    GatheredTerms* gathered = nullptr;
    for (const Field field : fields) {
        for (const std::string_view piece : list.split(textOf(field))) {
            if (!IsValidTermText(piece))
                continue;
            if (!gathered) {
                const auto kept = std::ranges::find(plain, list.row, &decltype(plain)::value_type::first);
                gathered = kept != plain.end() ? &kept->second
                                               : &plain.emplace_back(list.row, GatheredTerms()).second;
            }
            gathered->add(Common::Trim(piece));
        }
    }
}

bool RecordTerms::empty() const
{
    // clear() leaves the lists' entries in place for their memory, so an entry alone doesn't mean
    // that there are terms.
    return journals.empty() &&
           std::ranges::all_of(plain, [](const auto& list) { return list.second.size() == 0; });
}

void RecordTerms::clear()
{
    for (auto& [list, terms] : plain)
        terms.clear();
    journals.clear();
}

} // namespace Engine

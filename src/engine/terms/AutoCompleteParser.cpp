/*
 * Finds the terms in a field's text, marks the new ones and completes the one at the caret.
 * AttachTermList decides whether there is a list to work with; without one, the other methods
 * succeed with empty results. Parse walks the pieces of the text from left to right, because its
 * position counter can only go forward.
 */
#include "engine/terms/AutoCompleteParser.h"

#include "engine/core/Guard.h"
#include "foundation/text/TextPieces.h"

namespace Engine {

namespace {

// Turns places in UTF-8 text, asked for in ascending order, into character positions.
class PositionCounter {
public:
    explicit PositionCounter(std::string_view text) : m_place(text.data()) {}

    // Counts only the characters since the last place asked for, so a whole text is counted once.
    // A place before the last one would make a backward range.
    int at(const char* place)
    {
        return m_position += static_cast<int>(CharacterCount({std::exchange(m_place, place), place}));
    }

private:
    const char* m_place;
    int m_position = 0;
};

bool isKnown(const TermStore& store, const ListDefinition& list, std::string_view term)
{
    return list.isJournalList ? store.findJournal(list, term).has_value() : store.contains(list, term);
}

} // namespace

void AutoCompleteParser::AttachTermList(CBasePtr<Quillmark::ITermList> list, Field field)
{
    // A list of another class gives null here, which leaves the parser without a list.
    m_list = dynamic_cast<TermList*>(list.get());
    if (m_list && m_list->IsJournalList()) {
        const std::vector<Field> columns = m_list->GetLinkedFields();
        if (!columns.empty() && field != columns.front())
            m_list = nullptr;
    }
}

bool AutoCompleteParser::AcceptOnReturn() const
{
    return m_list && m_list->IsJournalList();
}

Status AutoCompleteParser::Parse(std::string_view text, int caret, ParseResult& result) const
{
    result = {};
    return !m_list ? Status::Ok : Guard([&] {
        const TermStore& store = m_list->store();
        const ListDefinition list = m_list->definition();
        const bool awaited = store.awaitsTerms(list);
        PositionCounter positions(text);
        for (const std::string_view piece : list.split(text)) {
            const std::string_view term = Common::Trim(piece);
            if (term.empty())
                continue;
            const int start = positions.at(term.begin());
            const int end = positions.at(term.end());
            // The caret may stand right after the term or in the white space that follows it, but
            // not inside the term. In "ab  ,cd" split at commas, carets 2 to 4 complete "ab", and
            // caret 3 does so with one space typed.
            const bool atCaret = caret >= end && caret <= positions.at(piece.end());
            if (atCaret) {
                // White space is a byte for each character.
                const std::string_view typed(term.data(), term.size() + (caret - end));
                result.termAtCaret = static_cast<int>(result.terms.size());
                result.completion = store.step(list, typed, {}, 1);
            }
            // A term that can still be completed isn't marked as new, since it may be only half
            // typed.
            const bool completed = atCaret && !result.completion.empty();
            // While a change that may bring it is stored, the file may lack a term that is no longer new.
            result.terms.push_back({start, end, !completed && !awaited && !isKnown(store, list, term)});
        }
    });
}

Status AutoCompleteParser::StepTerm(std::string_view prefix, std::string_view current, int steps,
                                    std::string& term) const
{
    // Emptied first, so that no earlier term is left when there is no list.
    term.clear();
    return !m_list
               ? Status::Ok
               : Guard([&] { term = m_list->store().step(m_list->definition(), prefix, current, steps); });
}

} // namespace Engine

/*
 * Applies an edit to a record's packed bytes when asked, one record at a time, and leaves storing
 * them to the caller. The edit is a function that changes a draft, a function that gives the
 * values to set, or a series of other edits, and revise follows whichever was given.
 */
#include "engine/store/records/PendingEdit.h"

#include "engine/store/records/RecordStore.h"

namespace Engine {

PendingEdit::PendingEdit(std::vector<int> numbers, Change change, std::int64_t now, std::vector<Field> fields)
    : m_numbers(std::move(numbers)), m_change(std::move(change)), m_now(now), m_fields(std::move(fields))
{
    // The numbers must ascend, as the last one sizes the table: 3 and 9 give ten entries.
    m_covered.resize(m_numbers.empty() ? 0 : std::size_t(m_numbers.back()) + 1);
    for (const int number : m_numbers)
        m_covered[std::size_t(number)] = true;
}

PendingEdit::PendingEdit(std::vector<int> numbers, Settings settings, std::int64_t now,
                         std::vector<Field> fields)
    : PendingEdit(std::move(numbers), Change(), now, std::move(fields))
{
    m_settings = std::move(settings);
}

PendingEdit::PendingEdit(std::vector<int> numbers, std::vector<std::shared_ptr<const PendingEdit>> inTurn)
    : PendingEdit(std::move(numbers), Change(), 0, {})
{
    m_inTurn = std::move(inTurn);
    for (const auto& edit : m_inTurn) {
        for (const Field field : edit->fields()) {
            if (std::ranges::find(m_fields, field) == m_fields.end())
                m_fields.push_back(field);
        }
    }
}

unsigned PendingEdit::revise(int number, std::string& bytes) const
{
    if (!covers(number))
        return 0;
    // Each edit works on the bytes that the one before it left, and passes over a record it
    // doesn't cover itself.
    if (!m_inTurn.empty()) {
        unsigned actions = 0;
        for (const auto& edit : m_inTurn)
            actions |= edit->revise(number, bytes);
        return actions;
    }
    const RecordView before(number, bytes);
    if (m_settings) {
        const Setting setting = m_settings(number);
        return RecordStore::Revise(before, setting.values, setting.fields, m_now, bytes);
    }
    RecordDraft record(before);
    m_change(number, record);
    const unsigned actions = RecordStore::Revise(before, record, m_now);
    // Without an action the bytes stay as they were, not even packed again.
    if (actions != 0)
        bytes = record.pack();
    return actions;
}

} // namespace Engine

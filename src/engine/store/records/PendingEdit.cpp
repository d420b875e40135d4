#include "engine/store/records/PendingEdit.h"

#include "engine/store/records/RecordStore.h"

namespace Engine {

PendingEdit::PendingEdit(std::vector<int> numbers, Change change, std::int64_t now)
    : m_numbers(std::move(numbers)), m_change(std::move(change)), m_now(now)
{
    m_covered.resize(m_numbers.empty() ? 0 : std::size_t(m_numbers.back()) + 1);
    for (const int number : m_numbers)
        m_covered[std::size_t(number)] = true;
}

unsigned PendingEdit::revise(int number, std::string& bytes) const
{
    if (!covers(number))
        return 0;
    const RecordView before(number, bytes);
    RecordDraft record(before);
    m_change(number, record);
    const unsigned actions = RecordStore::Revise(before, record, m_now);
    if (actions != 0)
        bytes = record.pack();
    return actions;
}

} // namespace Engine

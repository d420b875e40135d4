/*
 * Looks up, replaces and compares the members of a record, which is a plain vector searched from
 * the front.
 */
#include "platform/events/EventValue.h"

#include <algorithm>

namespace Platform {

const EventValue& EventValue::operator[](FourCC keyword) const
{
    static const EventValue none;
    const Record* record = get<Record>();
    if (!record)
        return none;
    const auto found = std::ranges::find(*record, keyword, &Record::value_type::first);
    return found == record->end() ? none : found->second;
}

void EventValue::set(FourCC keyword, EventValue value)
{
    Record& record = get<Record>() ? std::get<Record>(m_data) : m_data.emplace<Record>();
    // Drops the old member before appending, so setting A, B, then A again leaves B, A; equality
    // minds that order.
    std::erase_if(record, [&](const auto& member) { return member.first == keyword; });
    record.emplace_back(keyword, std::move(value));
}

bool EventValue::operator==(const EventValue& other) const
{
    return m_data == other.m_data;
}

} // namespace Platform

#pragma once

#include "citation/automation/Calls.h"
#include "citation/automation/Serialize.h"
#include "foundation/text/Utf8.h"
#include "platform/events/Event.h"

#include <utility>

// How a call and its reply lie in events. Numbers, flags and texts travel as such, all else as archives.
namespace Automation {

using Platform::Event;
using Platform::EventValue;

// The record set or document sink that a call is for; 0 where there is only one object.
inline constexpr FourCC kObject = 'DSPO';
inline constexpr FourCC kDispatchID = 'DSPI';
inline constexpr FourCC kParameterCount = 'PCNT';

// Keeps the place of a parameter that only the reply fills.
inline constexpr std::monostate kOut;

// For 1 to 9.
constexpr FourCC ParameterKeyword(int position)
{
    return 'IKP0' + position;
}

template <class T>
EventValue Marshal(const T& value)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::monostate>)
        return value;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<std::int64_t>(value);
    else if constexpr (std::is_convertible_v<T, std::wstring_view>)
        return Common::ToUTF8(value);
    else
        return EventValue::Bytes{CArchive::Store(value)};
}

// Throws CArchiveException for a value that is missing or of another type.
template <class T>
T Unmarshal(const EventValue& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (const auto* flag = value.get<bool>())
            return *flag;
    } else if constexpr (std::is_enum_v<T>) {
        return T{Unmarshal<std::underlying_type_t<T>>(value)};
    } else if constexpr (std::is_integral_v<T>) {
        if (const auto* number = value.get<std::int64_t>(); number && std::in_range<T>(*number))
            return static_cast<T>(*number);
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        if (const auto* text = value.get<std::string>())
            return Common::UTF8ToWide(*text);
    } else if (const auto* bytes = value.get<EventValue::Bytes>()) {
        return CArchive::Load<T>(bytes->data);
    }
    throw CArchiveException();
}

template <class... Arguments>
Event MakeEvent(FourCC id, const Arguments&... arguments)
{
    Event event{Platform::kAddinEventClass, id, {}};
    event.parameters.set(kParameterCount, Marshal(sizeof...(arguments)));
    [[maybe_unused]] int position = 0;
    (event.parameters.set(ParameterKeyword(++position), Marshal(arguments)), ...);
    return event;
}

template <class Call, class... Arguments>
Event MakeCall(std::int64_t object, Call call, const Arguments&... arguments)
{
    Event event = MakeEvent(kInterfaceOf<Call>, arguments...);
    event.parameters.set(kObject, object);
    event.parameters.set(kDispatchID, Marshal(call));
    return event;
}

// Reads an event that has come in. Parameters count from 1.
class Request {
public:
    explicit Request(const Event& event) : m_values(event.parameters) {}

    template <class Call>
    Call call() const
    {
        return Unmarshal<Call>(m_values[kDispatchID]);
    }
    std::int64_t object() const { return Unmarshal<std::int64_t>(m_values[kObject]); }
    int requestId() const { return Unmarshal<int>(m_values[kRequestID]); }
    template <class T>
    T parameter(int position) const
    {
        return Unmarshal<T>(m_values[ParameterKeyword(position)]);
    }
    std::wstring text(int position) const { return parameter<std::wstring>(position); }
    bool has(int position) const { return !m_values[ParameterKeyword(position)].isNull(); }

private:
    const EventValue& m_values;
};

// A call's result, and the parameters that come back.
class Reply {
public:
    Reply() = default;
    explicit Reply(EventValue values) : m_values(std::move(values)) {}

    template <class T>
    static Reply Result(const T& value)
    {
        return Reply().with(Platform::kResult, value);
    }
    template <class T>
    Reply withParameter(int position, const T& value) &&
    {
        return std::move(*this).with(ParameterKeyword(position), value);
    }
    operator Platform::EventReply() && { return {std::move(m_values), {}, {}}; }

    template <class T>
    T result() const
    {
        return Unmarshal<T>(m_values[Platform::kResult]);
    }
    template <class T>
    T parameter(int position) const
    {
        return Unmarshal<T>(m_values[ParameterKeyword(position)]);
    }

private:
    template <class T>
    Reply with(FourCC keyword, const T& value) &&
    {
        m_values.set(keyword, Marshal(value));
        return std::move(*this);
    }

    EventValue m_values;
};

} // namespace Automation

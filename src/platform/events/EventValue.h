#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Platform {

// Four characters as a number, written as a literal: 'INKW'.
using FourCC = std::uint32_t;

// A node in the tree of typed values that an event or its reply carries.
class EventValue {
public:
    struct Bytes {
        std::string data;
        bool operator==(const Bytes&) const = default;
    };
    using List = std::vector<EventValue>;
    using Record = std::vector<std::pair<FourCC, EventValue>>;
    // A std::string is UTF-8 text.
    using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, List, Record>;

    EventValue() = default;
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, EventValue> && std::is_constructible_v<Data, T>)
    EventValue(T&& value) : m_data(std::forward<T>(value))
    {
    }

    // Null when the value is of another type. What a peer sent can be of any.
    template <class T>
    const T* get() const
    {
        return std::get_if<T>(&m_data);
    }
    template <class T>
    T valueOr(T fallback) const
    {
        return get<T>() ? *get<T>() : fallback;
    }
    bool isNull() const { return get<std::monostate>() != nullptr; }
    const Data& data() const { return m_data; }

    // A record's member; a null value when there is none or this is no record.
    const EventValue& operator[](FourCC keyword) const;
    // Makes this a record if it is none.
    void set(FourCC keyword, EventValue value);

    bool operator==(const EventValue& other) const;

private:
    Data m_data;
};

} // namespace Platform

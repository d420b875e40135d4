#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class CStyledString;

// The bytes don't hold the value that was asked for.
class CArchiveException : public std::runtime_error {
public:
    CArchiveException();
};

// The bytes in which values cross between the add-in and the desktop application. A type has one function
// for both directions, which names its members in order:
//
//     void Serialize(CArchive& archive, RefListItem& item) { archive(item.Text, item.Indents); }
//
// Loading trusts nothing: memory is taken only for bytes that are there.
class CArchive {
public:
    template <class T>
    static std::string Store(const T& value)
    {
        CArchive archive(false, {});
        archive(const_cast<T&>(value)); // Storing changes nothing.
        return std::move(archive.m_stored);
    }

    template <class T>
    static T Load(std::string_view bytes)
    {
        T value{};
        CArchive(true, bytes)(value);
        return value;
    }

    bool IsLoading() const { return m_loading; }

    template <class... Values>
    void operator()(Values&... values)
    {
        (transfer(values), ...);
    }

private:
    static_assert(std::endian::native == std::endian::little);

    CArchive(bool loading, std::string_view bytes) : m_loading(loading), m_rest(bytes) {}

    std::string_view take(std::size_t count);
    std::uint32_t transferCount(std::size_t count);

    void transfer(bool& flag); // 32 bits
    void transfer(std::string& bytes);
    void transfer(std::wstring& text); // UTF-8
    void transfer(CStyledString& text);
    void transfer(std::vector<std::wstring>& texts); // With a short count.
    void transfer(std::set<int>& numbers);

    template <class T>
    void transfer(T& value)
    {
        if constexpr (!std::is_integral_v<T> && !std::is_enum_v<T>)
            Serialize(*this, value);
        else if (m_loading)
            std::memcpy(&value, take(sizeof value).data(), sizeof value);
        else
            m_stored.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    template <class T>
    void transfer(std::vector<T>& elements)
    {
        transferElements(elements, transferCount(elements.size()));
    }

    template <class T>
    void transferElements(std::vector<T>& elements, std::size_t count)
    {
        for (std::size_t index = 0; index < count; ++index)
            transfer(m_loading ? elements.emplace_back() : elements[index]);
    }

    template <class Key, class Value>
    void transfer(std::map<Key, Value>& entries)
    {
        const std::uint32_t count = transferCount(entries.size());
        if (!m_loading) {
            for (auto& [key, value] : entries)
                (*this)(const_cast<Key&>(key), value);
            return;
        }
        for (std::uint32_t index = 0; index < count; ++index) {
            std::pair<Key, Value> entry;
            (*this)(entry.first, entry.second);
            entries.insert_or_assign(std::move(entry.first), std::move(entry.second));
        }
    }

    bool m_loading;
    std::string_view m_rest;
    std::string m_stored;
};

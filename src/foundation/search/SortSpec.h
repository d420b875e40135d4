#pragma once

#include "services/FieldID.h"

#include <string>
#include <string_view>
#include <vector>

// The order of a list of records: keys by priority, and the locale in which texts compare.
class SortSpec {
public:
    struct SortItem {
        Field field = Field::None;
        bool ascending = true;
        bool operator==(const SortItem&) const = default;
    };

    static constexpr std::size_t kDefaultMaxKeys = 5;

    explicit SortSpec(std::size_t maxKeys = kDefaultMaxKeys) : m_maxKeys(maxKeys) {}
    bool operator==(const SortSpec&) const = default;

    // Empty for the default.
    const std::wstring& locale() const { return m_locale; }
    void setLocale(std::wstring locale) { m_locale = std::move(locale); }

    const std::vector<SortItem>& keys() const { return m_keys; }
    // Does nothing when the field is a key already, or there is no room.
    void AppendField(Field field, bool ascending = true);
    // Past the end: no field, ascending.
    SortItem GetFieldSpec(std::size_t index) const
    {
        return index < m_keys.size() ? m_keys[index] : SortItem();
    }

    // A click on a column header: sorts by that field, or turns the order round when it is so sorted.
    void ResetPrimaryField(Field field);
    std::vector<SortItem> MakeClickSortItems(Field field) const;

    // The form that the engine takes and keeps.
    std::string GetXML() const;
    // False, with no keys left, when the text is malformed or names no key.
    bool SetXML(std::string_view xml);

private:
    std::wstring m_locale;
    std::vector<SortItem> m_keys;
    std::size_t m_maxKeys;
};

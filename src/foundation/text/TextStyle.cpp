/*
 * Interns font names: the constructor finds or adds a text under the table's mutex, and the last
 * user erases it under the same mutex, so equal texts in use share one address.
 */
#include "foundation/text/TextStyle.h"

#include <memory>
#include <mutex>
#include <unordered_map>

// The names in use, by their texts. Never destroyed, as styled text in other static objects may hold names
// until the very end.
class FontNameTable {
public:
    static FontNameTable& instance()
    {
        static auto& table = *new FontNameTable;
        return table;
    }

    std::mutex mutex;
    std::unordered_map<std::wstring_view, std::unique_ptr<const FontName::Held>> names;
};

FontName::FontName(std::wstring_view name)
{
    if (name.empty())
        return;
    name = name.substr(0, kMaxLength);
    FontNameTable& table = FontNameTable::instance();
    const std::lock_guard lock(table.mutex);
    if (const auto found = table.names.find(name); found != table.names.end()) {
        m_name = found->second.get();
        m_name->users.fetch_add(1, std::memory_order_relaxed);
    } else {
        auto held = std::make_unique<const Held>(name);
        m_name = held.get();
        // The key is a view into the text on the heap, which stays where it is when the pointer
        // moves into the table.
        table.names.emplace(held->text, std::move(held));
    }
}

void FontName::releaseLast(const Held& name)
{
    FontNameTable& table = FontNameTable::instance();
    const std::lock_guard lock(table.mutex);
    // Another thread may have taken the name up since release() saw a count of one, so it is
    // erased only if the count drops to zero here.
    if (name.users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        table.names.erase(table.names.find(name.text));
}

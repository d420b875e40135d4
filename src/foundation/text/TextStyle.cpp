#include "foundation/text/TextStyle.h"

#include <mutex>
#include <set>

FontName::FontName(std::wstring_view name)
{
    if (name.empty())
        return;
    static std::mutex mutex;
    // Never destroyed, since styled text in other static objects points into it.
    static auto& names = *new std::set<std::wstring, std::less<>>;

    name = name.substr(0, kMaxLength);
    const std::lock_guard lock(mutex);
    const auto found = names.find(name);
    m_name = &*(found != names.end() ? found : names.emplace(name).first);
}

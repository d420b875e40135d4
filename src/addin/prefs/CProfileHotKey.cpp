#include "addin/prefs/CProfileHotKey.h"

#include "foundation/prefs/TypedPreferences.h"

#include <cstdio>

namespace Quillmark {

HotKey CProfileHotKey::value() const
{
    const std::string stored = Common::CPrefString(m_key).utf8();
    if (stored.empty())
        return m_default;
    HotKey hotKey;
    std::sscanf(stored.c_str(), "%hu %hu %d %d", &hotKey.character, &hotKey.modifiers, &hotKey.keyValue,
                &hotKey.extra);
    return hotKey;
}

void CProfileHotKey::setValue(const HotKey& hotKey) const
{
    const HotKey current = value();
    if (hotKey.character == current.character && hotKey.modifiers == current.modifiers)
        return;
    Common::CPrefString stored(m_key);
    stored = QString::asprintf("%.2d %.4d %.4d %.4d", hotKey.character, hotKey.modifiers, hotKey.keyValue,
                               hotKey.extra);
}

} // namespace Quillmark

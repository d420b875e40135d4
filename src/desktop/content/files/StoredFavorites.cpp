#include "desktop/content/files/StoredFavorites.h"

#include "platform/settings/PreferenceDomain.h"

QStringList StoredFavorites(std::string_view key)
{
    PreferenceDomain& defaults = PreferenceDomain::application();
    QStringList names = defaults.strings(key);
    for (const QVariant& value : defaults.dictionary(key))
        names << value.toString();
    return names;
}

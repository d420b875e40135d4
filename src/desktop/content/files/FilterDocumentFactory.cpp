#include "desktop/content/files/FilterDocumentFactory.h"

#include "desktop/content/files/StoredFavorites.h"
#include "gateway/Accessors.h"
#include "platform/settings/PreferenceDomain.h"

namespace {
constexpr std::string_view kFavoritesKey = "favoriteFilters";
}

CBasePtr<Quillmark::IFilterService> FilterDocumentFactory::service() const
{
    return GetFilterService();
}

QStringList FilterDocumentFactory::loadFavorites() const
{
    return StoredFavorites(kFavoritesKey);
}

void FilterDocumentFactory::doSaveFavorites(const QStringList& fileNames)
{
    PreferenceDomain::application().setValue(kFavoritesKey, fileNames);
}

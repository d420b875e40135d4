/*
 * Supplies the connection service as the filter service of the base class, and converts the
 * favourites between its strings and Qt's.
 */
#include "desktop/content/files/ConnectionDocumentFactory.h"

#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IConnectionService.h"

CBasePtr<Quillmark::IFilterService> ConnectionDocumentFactory::service() const
{
    return GetConnectionService();
}

QStringList ConnectionDocumentFactory::loadFavorites() const
{
    QStringList fileNames;
    for (const std::string& fileName : GetConnectionService()->GetFavorites())
        fileNames << ToQString(fileName);
    return fileNames;
}

void ConnectionDocumentFactory::doSaveFavorites(const QStringList& fileNames)
{
    const auto connections = GetConnectionService();
    // Cleared first, so that the list replaces the stored favourites instead of adding to them; an
    // empty list leaves none.
    connections->ClearFavorites();
    for (const QString& fileName : fileNames)
        connections->AddFavorite(fileName.toStdString());
}

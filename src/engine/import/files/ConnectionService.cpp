/*
 * Answers what only connections are asked: the encodings and record syntaxes on offer, and the
 * favourites. The favourites are held in no member, so their methods read the list from the
 * application's preferences and write it back whole.
 */
#include "engine/import/files/ConnectionService.h"

#include "engine/import/filter/TextDecoder.h"
#include "foundation/text/QtText.h"
#include "platform/settings/PreferenceDomain.h"

namespace Engine {

namespace {

constexpr std::string_view kFavoritesKey = "favoriteConnections";

QStringList favorites()
{
    return PreferenceDomain::application().strings(kFavoritesKey);
}

void setFavorites(const QStringList& fileNames)
{
    PreferenceDomain::application().setValue(kFavoritesKey, fileNames);
}

} // namespace

std::vector<std::string> ConnectionService::GetEncodings() const
{
    return TextDecoder::Translations();
}

std::vector<std::string> ConnectionService::GetRecordSyntaxes() const
{
    return {"MARC 21", "UNIMARC", "OPAC", "SUTRS", "XML"};
}

std::vector<std::string> ConnectionService::GetFavorites() const
{
    std::vector<std::string> fileNames;
    for (const QString& fileName : favorites())
        fileNames.push_back(fileName.toStdString());
    return fileNames;
}

void ConnectionService::AddFavorite(std::string_view fileName)
{
    // A name already in the list isn't added twice and keeps its place. Case counts: "Abc" and
    // "abc" are two favourites.
    if (!IsFavorite(fileName))
        setFavorites(favorites() << ToQString(fileName));
}

void ConnectionService::ClearFavorites()
{
    // Stores an empty list under the key.
    setFavorites({});
}

bool ConnectionService::IsFavorite(std::string_view fileName) const
{
    return favorites().contains(ToQString(fileName));
}

} // namespace Engine

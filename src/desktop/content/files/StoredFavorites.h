#pragma once

#include <QStringList>

#include <string_view>

// The favourites under a key of the user's defaults: an array, or the values of a dictionary as earlier
// versions wrote it.
QStringList StoredFavorites(std::string_view key);

/*
 * Adds to the shared file operations of FilterService what only connections need, and binds them
 * to the connections' folders; the class has no state of its own, so its favourites outlive the
 * object.
 */
#pragma once

#include "engine/import/files/FilterService.h"
#include "services/IConnectionService.h"

namespace Engine {

// The connection files. Their favourites are kept with the preferences.
class ConnectionService final : public FilterService<Quillmark::IConnectionService> {
public:
    ConnectionService() : FilterService(FilterFolders::Connections()) {}

    std::vector<std::string> GetEncodings() const override;
    std::vector<std::string> GetRecordSyntaxes() const override;
    std::vector<std::string> GetFavorites() const override;
    void AddFavorite(std::string_view fileName) override;
    void ClearFavorites() override;
    bool IsFavorite(std::string_view fileName) const override;
};

} // namespace Engine

#pragma once

#include "services/IFilterService.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// The connection files of online databases.
class IConnectionService : public IFilterService {
public:
    virtual std::vector<std::string> GetEncodings() const = 0;
    virtual std::vector<std::string> GetRecordSyntaxes() const = 0;
    // File names, with their extension.
    virtual std::vector<std::string> GetFavorites() const = 0;
    virtual void AddFavorite(std::string_view fileName) = 0;
    virtual void ClearFavorites() = 0;
    virtual bool IsFavorite(std::string_view fileName) const = 0;
};

} // namespace Quillmark

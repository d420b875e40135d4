#pragma once

#include "services/IUIServicesCallback.h"

// The output styles, as the engine asks for them on the add-in's behalf. The styles feature offers this
// through Providers::application(). Names are UTF-8, without the extension.
class IStyleProvider {
public:
    // Whether there is a readable style of that name.
    virtual bool ValidateStyle(std::string_view name) = 0;
    // Every style in the styles folder, read afresh.
    virtual std::vector<Quillmark::StyleListEntry> GetStyleList() = 0;
    virtual std::vector<std::string> GetStyleFavoritesList() = 0;
    // Empty when there is none.
    virtual std::string GetCurrentStyle() = 0;
    // Also makes it a favourite.
    virtual void SetCurrentStyle(std::string_view name) = 0;
    virtual void AddStyleToFavorites(std::string_view name) = 0;

protected:
    ~IStyleProvider() = default;
};

#pragma once

#include "services/IBase.h"
#include "services/IFilter.h"
#include "services/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// The import filter files. The user's folder is searched before the shipped one, and a name may come
// with or without its extension.
class IFilterService : public Orvane::IBase {
public:
    virtual CBasePtr<IFilter> Create(std::string_view name) = 0;
    virtual Status Open(std::string_view path, CBasePtr<IFilter>& filter) = 0;
    virtual Status Save(IFilter& filter, std::string_view path) = 0;
    // The user's folder, which is a preference.
    virtual Status SetFolder(std::string_view path) = 0;
    // Every filter, answering its path, name, category, based-on and comments. One refused unread answers
    // its path and name, and to the rest why it was refused.
    virtual Status GetCatalogue(std::vector<CBasePtr<IFilter>>& items) = 0;
    virtual Status GetPathForName(std::string_view name, std::string& path) = 0;
};

} // namespace Quillmark

#pragma once

#include "engine/store/LibraryExtension.h"
#include "services/INotifyChanged.h"

#include <map>
#include <string>

// What the add-in is told without having asked.
namespace Engine {

class NotifyChangedRecord final : public CBaseObject<Quillmark::INotifyChangedRecord> {
public:
    Status RecordWasLoaded(const RecordId& id) override;
    Status RecordWasSaved(const RecordId& id) override;

private:
    struct CitedAs {
        std::wstring author, year;
        bool operator==(const CitedAs&) const = default;
    };
    static CitedAs citedAs(const RecordId& id);

    std::map<RecordId, CitedAs> m_loaded;
};

class NotifyChangedStyles final : public CBaseObject<Quillmark::INotifyChangedStyles> {
public:
    void StylesDidChange() override;
};

// Has the add-in told when the library opens, changes or closes, so that it can repeat its search.
std::unique_ptr<LibraryExtension> WatchForAddin(Library& library);

} // namespace Engine

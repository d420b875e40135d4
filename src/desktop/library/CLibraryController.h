#pragma once

#include "desktop/shell/library/ILibraryWindow.h"
#include "services/DatabaseProperty.h"

#include <optional>

// The databases of one library window: the user's, and the one that the display mode has it work on.
class CLibraryController {
public:
    using Database = CBasePtr<OVServices::IDatabase>;

    explicit CLibraryController(const Database& database) : m_userDatabase(database), m_database(database) {}

    const Database& userDatabase() const { return m_userDatabase; }
    const Database& database() const { return m_database; }
    // Whether the window works on the user's own library.
    bool isOwnView() const { return m_database.get() == m_userDatabase.get(); }

    DisplayMode mode() const { return m_mode; }
    // A null database stands for the user's.
    void changeMode(DisplayMode mode, const Database& database);

    // These are the user's library's. One that can't be written forgets what is stored.
    std::optional<std::string> property(OVServices::DatabaseProperty property) const;
    void setProperty(OVServices::DatabaseProperty property, std::string_view value);

private:
    Database m_userDatabase;
    Database m_database;
    DisplayMode m_mode = DisplayMode::Local;
};

/*
 * Switches the database that a window works on, while the stored properties, the display mode
 * among them, stay with the user's own database in every mode.
 */
#include "desktop/library/CLibraryController.h"

#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

using OVServices::DatabaseProperty;

void CLibraryController::changeMode(DisplayMode mode, const Database& database)
{
    m_mode = mode;
    m_database = database ? database : m_userDatabase;
    // A library never opens in the online mode.
    const DisplayMode stored = mode == DisplayMode::Online ? DisplayMode::Local : mode;
    setProperty(DatabaseProperty::DisplayMode, std::to_string(static_cast<int>(stored)));
}

std::optional<std::string> CLibraryController::property(DatabaseProperty property) const
{
    std::string value;
    if (GetDatabaseExtension()->GetDatabaseProperty(*m_userDatabase, property, value) != Status::Ok)
        return std::nullopt;
    return value;
}

void CLibraryController::setProperty(DatabaseProperty property, std::string_view value)
{
    // A property that can't be read is nullopt, which equals no text, so it is written. One that
    // already holds the value is skipped, sparing the library a needless write.
    if (this->property(property) != value)
        (void)GetDatabaseExtension()->SetDatabaseProperty(*m_userDatabase, property, value);
}

#pragma once

#include "foundation/files/CTemporaryFolder.h"
#include "services/IDatabase.h"

// A new library in a private folder. It is closed and deleted with this object.
class TemporaryLibrary {
public:
    // Throws a StatusError, which has not been reported.
    TemporaryLibrary();
    ~TemporaryLibrary();

    const CBasePtr<OVServices::IDatabase>& database() const { return m_database; }

private:
    CTemporaryFolder m_folder;
    CBasePtr<OVServices::IDatabase> m_database;
};

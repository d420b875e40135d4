#include "desktop/online/groups/TemporaryLibrary.h"

#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

TemporaryLibrary::TemporaryLibrary()
{
    if (m_folder.path().empty())
        ThrowOnError(Status::WritePermission);
    ThrowOnError(GetDatabaseService()->CreateDatabase((m_folder / "Online Search.qmk").utf8(), m_database));
}

TemporaryLibrary::~TemporaryLibrary()
{
    // Nothing in it is wanted any more, so a failure is no loss.
    static_cast<void>(m_database->Close());
}

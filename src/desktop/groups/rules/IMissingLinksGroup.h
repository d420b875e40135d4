#pragma once

#include "desktop/groups/rules/CGroupIdleTask.h"

// Missing Links: a member that has been changed leaves when all its files are there again. Nothing joins.
class IMissingLinksGroup : public CGroupIdleTask {
public:
    IMissingLinksGroup(CBasePtr<OVServices::IDatabase> database, CBasePtr<OVServices::IGroup> group);

    void HintForExecute(const Hint& hint) override;

private:
    bool executeTask() override;

    RecordList m_changed;
};

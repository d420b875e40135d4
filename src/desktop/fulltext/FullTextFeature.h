#pragma once

#include "desktop/fulltext/FindFullTextLoginModule.h"
#include "desktop/fulltext/engine/FindFullTextTasks.h"
#include "desktop/shell/features/Feature.h"

// Finding the full texts of references: one run of find full text for the application, and its commands
// and groups in each library window. It comes after the groups.
class FullTextFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
    void willQuit() override;
    const CFindFullTextTasks& tasks() const { return m_tasks; }

private:
    FindFullTextLoginModule m_login; // Before the run that asks it.
    CFindFullTextTasks m_tasks;
};

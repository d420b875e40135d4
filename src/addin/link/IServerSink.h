#pragma once

#include "citation/HotKey.h"
#include "services/IBase.h"

namespace WT {

// Notices to the desktop application. Nothing comes back, and nothing is thrown.
class IServerSink : public Orvane::IBase {
public:
    // Null unless the desktop application is running.
    static CBasePtr<IServerSink> GetActiveInstance();

    virtual void OnChangePrefs() = 0;
    virtual void OnDocumentClosed(int documentId) = 0;
    // Asks it to quit.
    virtual void OnRequestExit() = 0;
    virtual void OnApplicationChanged() = 0;
    virtual void OnChangeSandboxedPrefs(const HotKeys& hotKeys) = 0;
};

} // namespace WT

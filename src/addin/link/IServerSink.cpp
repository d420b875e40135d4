/*
 * Passes notices to the desktop application as one-way events over the link that was running when
 * the instance was made.
 */
#include "addin/link/IServerSink.h"

#include "addin/link/CAEDispatchDriver.h"
#include "addin/link/DesktopApplication.h"

using Call = Automation::ServerSinkCall;

namespace WT {
namespace {

class IServerSinkImp final : public CBaseObject<IServerSink> {
public:
    explicit IServerSinkImp(std::shared_ptr<Platform::EventConnection> link) : m_driver(std::move(link)) {}

    void OnChangePrefs() override { m_driver.notify(Call::OnChangePrefs); }
    void OnDocumentClosed(int documentId) override { m_driver.notify(Call::OnDocumentClosed, documentId); }
    // Quitting is a core event and no ServerSinkCall, so it is posted as it stands instead of
    // through notify.
    void OnRequestExit() override { m_driver.post({Platform::kCoreEventClass, Platform::kQuit, {}}); }
    void OnApplicationChanged() override { m_driver.notify(Call::OnApplicationChanged); }
    void OnChangeSandboxedPrefs(const HotKeys& hotKeys) override
    {
        m_driver.notify(Call::OnChangeSandboxedPrefs, hotKeys);
    }

private:
    CAEDispatchDriver m_driver;
};

} // namespace

CBasePtr<IServerSink> IServerSink::GetActiveInstance()
{
    // Takes only a link that is there already: a notice must not start the application.
    if (auto link = RunningServer())
        return CreateInstance<IServerSinkImp>(std::move(link));
    return nullptr;
}

} // namespace WT

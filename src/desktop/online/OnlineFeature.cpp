/*
 * Connects online searching to the application: initialize offers the DOI lookup and the commands,
 * and attach creates a group controller for each library window it is given. The controllers, the
 * lookup and the status window all work with the same m_manager.
 */
#include "desktop/online/OnlineFeature.h"

#include "desktop/online/OnlineCommands.h"
#include "desktop/online/dialogs/ConnectionStatusController.h"
#include "desktop/online/groups/COnlineSearchGroupController.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>

OnlineFeature::OnlineFeature() = default;
// Defined here, where ConnectionStatusController is a complete type, because the unique_ptr must
// be able to delete it.
OnlineFeature::~OnlineFeature() = default;

QVariantMap OnlineFeature::defaults() const
{
    return {{"favoriteConnections", QStringList{"Library of Congress.qmz", "PubMed (NLM).qmz"}}};
}

void OnlineFeature::initialize()
{
    Providers::application().provide<IDoiLookup>(&m_doiLookup);
    Providers::application().provide<IRecordLookup>(&m_doiLookup);
    CommandRegistry::add({&kOnlineSearch, &kCopyToLocalLibrary});
    CommandTarget::of(qApp).handle(
        kConnectionStatus, [this] { OnShowConnectionStatus(); },
        [this](CommandState& state) {
            // The title is replaced only while the window is visible; otherwise the command's own
            // title, which says Show, stands.
            if (isStatusShowing())
                state.title = qLocalString("Hide &Connection Status");
        });
}

void OnlineFeature::attach(ILibraryWindow& library)
{
    new COnlineSearchGroupController(library, m_manager);
}

void OnlineFeature::willQuit()
{
    m_statusWindow.reset();
}

bool OnlineFeature::isStatusShowing() const
{
    return m_statusWindow && m_statusWindow->isVisible();
}

void OnlineFeature::OnShowConnectionStatus()
{
    if (isStatusShowing())
        return void(m_statusWindow->close());
    // Created at first use. Closing hides it but leaves the pointer set, so the same window is
    // shown again.
    if (!m_statusWindow)
        m_statusWindow = std::make_unique<ConnectionStatusController>(m_manager);
    BringToFront(m_statusWindow.get());
}

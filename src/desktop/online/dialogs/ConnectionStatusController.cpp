/*
 * Shows one of the search manager's two status texts in a read-only window. A new choice in the
 * combo box and the manager's statusChanged signal both lead to OnUpdateStatus, which fetches the
 * whole text afresh. It does nothing while the window is hidden, and setVisible makes up for that.
 * The manager is held by reference and must outlive the window.
 */
#include "desktop/online/dialogs/ConnectionStatusController.h"

#include "desktop/online/COnlineSearchMgr.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/frames/WindowFrame.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

using StatusType = COnlineSearchMgr::StatusType;

namespace {

constexpr QSize kSize(720, 440);

} // namespace

ConnectionStatusController::ConnectionStatusController(const COnlineSearchMgr& manager)
    : m_manager(manager), m_statusType(new QComboBox), m_statusText(new QPlainTextEdit)
{
    setWindowTitle(qLocalString("Remote Status"));
    setCloseTitle("&Close Status");
    QMHelpContext::setSecretIdentity(this, "Remote Status");
    ResizeWithinScreen(*this, kSize);
    move(screen()->availableGeometry().center() - rect().center());
    m_statusType->setAccessibleName(qLocalString("Show"));
    m_statusType->addItem(qLocalString("Record Data"), static_cast<int>(StatusType::Records));
    m_statusType->addItem(qLocalString("Connection Status"), static_cast<int>(StatusType::Connection));
    // Looked up by its data, not by its position, so the items above can change their order
    // without changing the initial choice.
    m_statusType->setCurrentIndex(m_statusType->findData(static_cast<int>(StatusType::Connection)));
    m_statusText->setReadOnly(true);
    m_statusText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    setCentralWidget(new QWidget);
    auto* layout = new QVBoxLayout(centralWidget());
    layout->addWidget(m_statusType, 0, Qt::AlignLeft);
    layout->addWidget(m_statusText);

    connect(m_statusType, &QComboBox::currentIndexChanged, this, &ConnectionStatusController::OnUpdateStatus);
    connect(&manager, &COnlineSearchMgr::statusChanged, this, &ConnectionStatusController::OnUpdateStatus);
}

void ConnectionStatusController::setVisible(bool visible)
{
    // Must come before the update, which returns at once unless isVisible() is already true.
    AppWindow::setVisible(visible);
    OnUpdateStatus();
    CommandRouter::shared().invalidate();
}

void ConnectionStatusController::OnUpdateStatus()
{
    if (!isVisible())
        return;
    // Read before the text is replaced, because setPlainText moves the scroll bar. A reader at the
    // end keeps following: at 100 of 100, the bar goes to 130 if that is the new maximum. A reader
    // who has scrolled back to 40 returns to 40.
    QScrollBar& scroller = *m_statusText->verticalScrollBar();
    const int position = scroller.value();
    const bool follows = position == scroller.maximum();
    const auto type = static_cast<StatusType>(m_statusType->currentData().toInt());
    // The text edit gets a line feed for each carriage return, so a pair of the two would show as
    // an extra empty line.
    m_statusText->setPlainText(QString::fromStdWString(m_manager.GetStatus(type)).replace('\r', '\n'));
    scroller.setValue(follows ? scroller.maximum() : position);
}

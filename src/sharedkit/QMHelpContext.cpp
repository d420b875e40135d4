/*
 * Opens the help page that fits the widget with the focus. An event filter on the application
 * object sees F1 and What's This requests for every window and passes them to onHelpbutton(),
 * which looks up a topic and hands it to showTopic(). Topics travel as a dynamic property on the
 * widgets themselves, so no table of windows has to be kept in step.
 */
#include "sharedkit/QMHelpContext.h"

#include "platform/Folders.h"
#include "sharedkit/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWhatsThis>

namespace {

constexpr char kTopicProperty[] = "secretIdentity";

QString topicOf(const QWidget& window)
{
    const QWidget* widget = window.focusWidget() ? window.focusWidget() : &window;
    // Climbs from the focus widget up to the window itself and stops there, so a topic set on the
    // window's own parent never answers for it.
    for (; widget; widget = widget == &window ? nullptr : widget->parentWidget()) {
        if (const QString topic = widget->property(kTopicProperty).toString(); !topic.isEmpty())
            return topic;
    }
    return window.windowTitle();
}

bool isHelpKey(const QEvent& event)
{
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_F1 && key.modifiers() == Qt::NoModifier;
}

} // namespace

QMHelpContext::QMHelpContext() : QObject(qApp)
{
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete m_window; });
}

QMHelpContext& QMHelpContext::shared()
{
    static auto* context = new QMHelpContext;
    return *context;
}

void QMHelpContext::setSecretIdentity(QWidget* widget, const QString& topic)
{
    widget->setProperty(kTopicProperty, topic);
}

bool QMHelpContext::onHelpbutton()
{
    const QWidget* window = QApplication::activeWindow();
    if (!window)
        window = QApplication::activeModalWidget();
    const QString topic = window ? topicOf(*window) : QString();
    if (topic.isEmpty())
        return false;
    showTopic(topic);
    return true;
}

void QMHelpContext::showTopic(const QString& topic)
{
    // While a modal dialog is up, only its own child windows get input.
    QWidget* owner = QApplication::activeModalWidget();
    // The help window must be a child of the modal dialog in front to get input, so one with
    // another parent is closed and replaced.
    if (m_window && m_window->parentWidget() != owner)
        std::exchange(m_window, nullptr)->close();
    if (!m_window || !m_window->isVisible())
        m_window = new HelpWindow(HelpBook(Platform::Folders::resources() + "/Help"), owner);
    m_window->showTopic(topic);
}

bool QMHelpContext::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Keeps F1 from being taken as a menu's shortcut, so that it arrives as a key press.
        if (isHelpKey(*event))
            event->accept();
        return isHelpKey(*event);
    case QEvent::KeyPress:
        // F1 is consumed even when no topic is found, since the result isn't looked at.
        if (isHelpKey(*event))
            onHelpbutton();
        return isHelpKey(*event);
    case QEvent::EnterWhatsThisMode:
        // Every window is told, while Qt is still setting the mode up.
        QTimer::singleShot(0, this, [this] {
            // The first of the queued calls leaves the mode, so the others find it off and help
            // opens once.
            if (QWhatsThis::inWhatsThisMode()) {
                QWhatsThis::leaveWhatsThisMode();
                onHelpbutton();
            }
        });
        return false;
    default: return false;
    }
}

#include "widgets/commands/CommandRouter.h"

#include "foundation/failure/StatusError.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// A property of each window.
constexpr const char* kFocusBeforeMenuBar = "focusBeforeMenuBar";

// How often a command that waits for the commands to be let go of looks again.
constexpr std::chrono::milliseconds kFreeRetry{10};

const CommandTarget::Handler* handlerOf(const QObject* object, std::string_view id)
{
    const CommandTarget* target = CommandTarget::existing(object);
    return target ? target->handlerFor(id) : nullptr;
}

bool isWithin(const QWidget* widget, const QWidget* window)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == window)
            return true;
    }
    return false;
}

// Qt keeps the keyboard and mouse from the windows that a modal dialog blocks, but their shortcuts still
// match while one of them is the active window, as it stays when the dialog doesn't take the focus. A
// dialog's own child windows, such as its help, are not blocked; a window-modal one blocks its parents.
bool isBlockedByModalDialog(const QWidget* origin)
{
    const QWidget* window = origin ? origin->window() : nullptr;
    if (!window || !QApplication::activeModalWidget())
        return false;
    for (const QWidget* dialog : QApplication::topLevelWidgets()) {
        if (!dialog->isVisible() || !dialog->isModal() || isWithin(window, dialog))
            continue;
        if (dialog->windowModality() == Qt::ApplicationModal || isWithin(dialog, window))
            return true;
    }
    return false;
}

const CommandTarget::Handler* findHandler(std::string_view id, QWidget* origin)
{
    if (QWidget* focused = origin && origin->isWindow() ? CommandRouter::shared().focusOf(*origin) : nullptr)
        origin = focused;
    if (origin)
        AddStandardEditHandlers(*origin);
    for (QObject* object = origin; object; object = CommandTarget::nextInChain(object)) {
        if (const auto* handler = handlerOf(object, id))
            return handler;
    }
    return handlerOf(qApp, id);
}

// Where the keyboard goes back to in a window whose menu bar has it outside the bar's keyboard mode.
QWidget* focusBeforeMenuBar(QMenuBar& bar)
{
    QWidget* window = bar.window();
    if (QWidget* before = window->property(kFocusBeforeMenuBar).value<QPointer<QWidget>>();
        before && window->isAncestorOf(before) && before->isVisibleTo(window) && before->isEnabled())
        return before;
    for (QWidget* next = bar.nextInFocusChain(); next != &bar; next = next->nextInFocusChain()) {
        if (next->window() == window && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(window) &&
            next->isEnabled())
            return next;
    }
    return nullptr;
}

} // namespace

CommandRouter& CommandRouter::shared()
{
    static CommandRouter router;
    return router;
}

CommandRouter::CommandRouter()
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* focused) {
        if (focused && !qobject_cast<QMenuBar*>(focused) && !qobject_cast<QMenu*>(focused))
            focused->window()->setProperty(kFocusBeforeMenuBar, QVariant::fromValue(QPointer(focused)));
        invalidate();
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CommandRouter::invalidate);
}

CommandState CommandRouter::state(std::string_view id, QWidget* origin) const
{
    const auto* handler = findHandler(id, origin);
    // The application's own commands, such as Quit, which declines the questions that are up, still run.
    const bool blocked = handler != handlerOf(qApp, id) && isBlockedByModalDialog(origin);
    CommandState state{.enabled = handler && !isHeldBack() && !blocked};
    if (state.enabled && handler->describe && !RunReportingFailures([&] { handler->describe(state); }))
        state.enabled = false;
    return state;
}

std::vector<MenuEntry> CommandRouter::entries(std::string_view id, QWidget* origin) const
{
    std::vector<MenuEntry> entries;
    if (const auto* handler = findHandler(id, origin); handler && handler->listEntries)
        RunReportingFailures([&] { entries = handler->listEntries(); });
    return entries;
}

bool CommandRouter::run(std::string_view id, QWidget* origin)
{
    ++m_generation;
    if (!state(id, origin).enabled)
        return false;
    // A copy, since the command may close the window that holds its handler.
    if (const CommandTarget::Run run = findHandler(id, origin)->run)
        RunReportingFailures(run);
    invalidate();
    return true;
}

void CommandRouter::runOnceFree(std::string_view id)
{
    // Not at once: the key's handling may be inside a report of the work, whose window the command could
    // take away under it.
    if (const auto [kept, added] = m_awaitingFree.emplace(id); added)
        QTimer::singleShot(0, this, [this, id = *kept] { runWhenFree(id); });
}

void CommandRouter::runWhenFree(const std::string& id)
{
    if (isHeldBack()) {
        QTimer::singleShot(kFreeRetry, this, [this, id] { runWhenFree(id); });
        return;
    }
    m_awaitingFree.erase(id);
    run(id, nullptr);
}

QWidget* CommandRouter::focusOf(const QWidget& window) const
{
    QWidget* focused = window.focusWidget();
    if (!qobject_cast<QMenuBar*>(focused))
        return focused;
    QWidget* before = window.property(kFocusBeforeMenuBar).value<QPointer<QWidget>>();
    return window.isAncestorOf(before) ? before : focused;
}

void CommandRouter::invalidate()
{
    ++m_generation;
    if (std::exchange(m_stale, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_stale)
            refresh();
    });
}

void CommandRouter::refresh()
{
    ++m_generation;
    m_stale = false;
    if (!isHeldBack()) // Short work shouldn't make the toolbar flicker.
        emit statesChanged();
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    // The bar takes the keyboard for its keyboard mode alone. Left in it as another window took the
    // keyboard, which ended that mode, it would get it back as its window is activated again: with nothing
    // lit, Escape and Tab doing nothing, and Alt keeping the bar itself as where to come back to.
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MenuBarFocusReason) {
        if (auto* bar = qobject_cast<QMenuBar*>(watched)) {
            if (QWidget* before = focusBeforeMenuBar(*bar)) {
                before->setFocus(static_cast<QFocusEvent*>(event)->reason());
                return true;
            }
        }
    }
    // A field lets go of its selection when the bar takes the keyboard, as by Alt+E, though not when a
    // menu opens under the mouse: told that a menu took it, it keeps it, and Cut and Copy stay on.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            QFocusEvent asForAMenu(QEvent::FocusOut, Qt::PopupFocusReason);
            QCoreApplication::sendEvent(field, &asForAMenu);
            return true;
        }
    }
    // Qt sends this just before it looks for an enabled action with the key's shortcut.
    if (m_stale && event->type() == QEvent::ShortcutOverride)
        refresh();
    // A modal dialog opening or closing changes which windows' commands may run.
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
        invalidate();
    return false;
}

CommandRouter::HoldBack::HoldBack()
{
    ++shared().m_holds;
}

CommandRouter::HoldBack::~HoldBack()
{
    --shared().m_holds;
    shared().invalidate();
}

#pragma once

#include "widgets/commands/CommandTarget.h"

#include <cstdint>
#include <set>
#include <string>

class QWidget;

// Offers a command to the focused widget, its parents up to the window, what the window names as next
// (its document), then the application. The first that handles it also says how it is shown.
class CommandRouter : public QObject {
    Q_OBJECT

public:
    static CommandRouter& shared();

    // `origin` is a window, whose focused widget is asked first, or the widget at which to begin; null
    // asks the application alone. A command that nobody handles is disabled, and so is every command but the
    // application's in a window that a modal dialog blocks.
    CommandState state(std::string_view id, QWidget* origin) const;
    std::vector<MenuEntry> entries(std::string_view id, QWidget* origin) const;
    // Runs the command if it is enabled, reporting what it throws. False when it is not.
    bool run(std::string_view id, QWidget* origin);
    // Runs the application's command from the event loop once nothing holds the commands back: what the
    // user asked for while long work held them. Asked for again meanwhile, it still runs once.
    void runOnceFree(std::string_view id);

    // The application's command that quits. A progress window, which takes the keyboard from the windows
    // beneath it, answers its key too.
    void setQuitCommand(const Command* quit) { m_quit = quit; }
    const Command* quitCommand() const { return m_quit; }

    // The window's focused widget; while the keyboard is in its menu bar, the one that had the focus before.
    QWidget* focusOf(const QWidget& window) const;

    // Call when selection, group, mode or anything else that a state depends on has changed; focus and
    // clipboard are watched here. Many calls make one refresh, before the next key press at the latest.
    void invalidate();
    // Refreshes now, as an opening menu does.
    void refresh();
    // Changes whenever a state may have: a handler can keep one snapshot for all its commands.
    std::uint64_t generation() const { return m_generation; }

    // While one of these lives, every command is disabled: for long work that lets events through.
    class HoldBack {
    public:
        HoldBack();
        ~HoldBack();
        HoldBack(const HoldBack&) = delete;
        HoldBack& operator=(const HoldBack&) = delete;
    };
    bool isHeldBack() const { return m_holds > 0; }

signals:
    void statesChanged();

private:
    CommandRouter();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void runWhenFree(const std::string& id);

    std::uint64_t m_generation = 0;
    bool m_stale = false;
    int m_holds = 0;
    const Command* m_quit = nullptr;
    std::set<std::string, std::less<>> m_awaitingFree;
};

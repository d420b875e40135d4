#pragma once

#include "platform/clipboard/SelectionTransfer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A clipboard manager as desktops run one (freedesktop's convention), on a connection and a thread of its
// own: it owns CLIPBOARD_MANAGER, and when a program that ends asks it to SAVE_TARGETS, reads every target
// of the CLIPBOARD in one request, makes the clipboard its own and gives them out, each in one property. A
// slow one pauses after each piece that it reads.
class ClipboardManager {
public:
    enum class Answers { Saving, Never };

    explicit ClipboardManager(const std::string& display, Answers answers = Answers::Saving,
                              std::chrono::milliseconds pause = {});
    // Goes away, and the clipboard with it.
    ~ClipboardManager();

    // Whether a program has asked it to save the clipboard.
    bool asked() const { return m_asked; }

private:
    void run();
    void handle(const xcb_generic_event_t& event);
    using Request = Platform::SelectionTransfer::Request;

    void save(const Request& request);
    void give(const Request& request);
    xcb_atom_t atom(const std::string& name);

    std::string m_display;
    Answers m_answers;
    std::chrono::milliseconds m_pause;
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_manager, m_clipboard, m_saveTargets, m_targets;
    std::map<xcb_atom_t, std::string> m_saved; // On its thread only.
    std::atomic<bool> m_asked = false;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

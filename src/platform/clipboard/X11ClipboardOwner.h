#pragma once

#include "platform/clipboard/SelectionTransfer.h"

#include <atomic>
#include <list>
#include <optional>

namespace Platform {

// Owns the CLIPBOARD of an X display on a connection and a thread of its own, and gives each program that
// pastes what it asks for as it reads (ICCCM), written then from the contents. Qt's clipboard, which would
// want each type whole, gives the clipboard up meanwhile, and reads it from here like any other program.
class X11ClipboardOwner {
public:
    // Null when no X display answers at `display` (DISPLAY's when empty).
    static std::unique_ptr<X11ClipboardOwner> connect(const std::string& display = {});
    // Ends the transfers under way.
    ~X11ClipboardOwner();

    // Makes the contents the display's clipboard, in place of any program's; a transfer under way ends with
    // what it began with. False when the display didn't let us have it.
    bool offer(std::shared_ptr<const ClipboardContents> contents);
    // Whether the clipboard is still ours: another program's copy ends it.
    bool owns() const { return m_owns; }
    // Before the program ends: while the clipboard is ours and the display has a clipboard manager, asks it
    // to keep a copy (freedesktop's SAVE_TARGETS) and serves it what it reads, for a few seconds at most.
    // Whether the manager said that it keeps one.
    bool handOver();

private:
    struct Atoms {
        xcb_atom_t clipboard, targets, timestamp, multiple, atomPair, incr, utf8String, text, stamp,
            clipboardManager, saveTargets, saved;
    };
    struct Target {
        xcb_atom_t atom;
        std::string type;
        SelectionTransfer::Encoding encoding;
    };
    using Transfers = std::list<std::unique_ptr<SelectionTransfer>>;

    X11ClipboardOwner(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms);

    void run();
    void handle(const xcb_generic_event_t& event);
    bool take(const std::shared_ptr<const ClipboardContents>& contents);
    void answer(const xcb_selection_request_event_t& event);
    void convert(const SelectionTransfer::Request& request, const SelectionTransfer::Answer& answer);
    void convertEach(const SelectionTransfer::Request& multiple);
    void beginHandOver();
    void endHandOver();
    void advanceTransfers();
    Transfers::iterator end(Transfers::iterator transfer);
    void endTransfersOf(xcb_window_t window, std::optional<xcb_atom_t> property = {});
    xcb_timestamp_t serverTime();
    void wake();

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    Atoms m_atoms;
    SelectionTransfer::Link m_link;
    int m_wakeFd;

    // On the clipboard's thread only.
    std::shared_ptr<const ClipboardContents> m_contents;
    std::vector<Target> m_targets;
    xcb_timestamp_t m_since = XCB_CURRENT_TIME;
    Transfers m_transfers;
    Transfers m_ending; // Given up, their writers not yet stopped.

    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::shared_ptr<const ClipboardContents> m_offered;
    std::uint64_t m_offers = 0;
    std::uint64_t m_answers = 0;
    bool m_taken = false; // The answer to the last offer.
    bool m_handOverAsked = false;
    bool m_handedOver = false;
    bool m_kept = false; // By the clipboard manager.
    bool m_running = true;
    std::atomic<bool> m_owns = false;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace Platform

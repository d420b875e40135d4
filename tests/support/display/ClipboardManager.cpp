/*
 * Claims the CLIPBOARD_MANAGER selection in the constructor, then leaves the connection to a
 * thread where run() waits for events and handle() sorts the selection requests. A request to save
 * goes to save(), which fetches the bytes through a ClipboardReader with a connection of its own,
 * keeps them in m_saved and takes over the clipboard. Later requests for the clipboard are
 * answered from that map by give(). While the thread runs, the test's thread shares just the two
 * atomic flags with it.
 */
#include "support/display/ClipboardManager.h"

#include "support/display/ClipboardReader.h"

#include <poll.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Platform::SelectionTransfer;

// Replies and events from xcb are allocated with malloc, so they must go back through free, not
// delete.
template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* value)
{
    return {value, &std::free};
}

} // namespace

ClipboardManager::ClipboardManager(const std::string& display, Answers answers,
                                   std::chrono::milliseconds pause)
    : m_display(display),
      m_answers(answers),
      m_pause(pause),
      m_connection(xcb_connect(display.c_str(), nullptr)),
      m_window(xcb_generate_id(m_connection))
{
    if (xcb_connection_has_error(m_connection))
        throw std::runtime_error("No display " + display);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    m_manager = atom("CLIPBOARD_MANAGER");
    m_clipboard = atom("CLIPBOARD");
    m_saveTargets = atom("SAVE_TARGETS");
    m_targets = atom("TARGETS");
    xcb_set_selection_owner(m_connection, m_window, m_manager, XCB_CURRENT_TIME);
    // Setting an owner has no reply, so the owner is asked for; that also waits until the server
    // has handled the claim.
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_manager), nullptr));
    if (!owner || owner->owner != m_window)
        throw std::runtime_error("The clipboard manager's selection is taken");
    // Started last, since run() uses the window and the atoms set above.
    m_thread = std::thread([this] { run(); });
}

ClipboardManager::~ClipboardManager()
{
    // The flag must be set before the join, or run() would not return. The connection is closed
    // only once the thread has stopped using it.
    m_stopping = true;
    m_thread.join();
    xcb_disconnect(m_connection);
}

xcb_atom_t ClipboardManager::atom(const std::string& name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, false, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

void ClipboardManager::run()
{
    while (!m_stopping) {
        while (const auto event = owned(xcb_poll_for_event(m_connection)))
            handle(*event);
        xcb_flush(m_connection);
        pollfd waiting{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        // Wakes after at most 50 ms without an event, so that m_stopping is noticed on a quiet
        // connection.
        poll(&waiting, 1, 50);
    }
}

void ClipboardManager::handle(const xcb_generic_event_t& event)
{
    // The top bit only marks an event that another client sent, so it is masked out of the type.
    if ((event.response_type & 0x7F) != XCB_SELECTION_REQUEST)
        return;
    const auto& asked = reinterpret_cast<const xcb_selection_request_event_t&>(event);
    // A requestor may leave the property None; by ICCCM the target's atom then serves as the
    // property.
    const Request request{asked.requestor, asked.selection, asked.target,
                          asked.property ? asked.property : asked.target, asked.time};
    if (request.selection == m_manager && request.target == m_saveTargets) {
        // Noted before saving, and under Never too, where the request gets no answer and the asker
        // is left waiting.
        m_asked = true;
        if (m_answers == Answers::Saving)
            save(request);
    } else if (request.selection == m_clipboard) {
        give(request);
    } else {
        SelectionTransfer::Notify(m_connection, request, XCB_NONE);
    }
}

// Every target but those that are about the selection itself; nothing when the clipboard is its own already.
void ClipboardManager::save(const Request& request)
{
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    if (owner && owner->owner == m_window) {
        SelectionTransfer::Notify(m_connection, request, request.property);
        return;
    }
    ClipboardReader reader(m_display);
    std::vector<std::string> targets;
    for (const std::string& target : reader.targets())
        if (target != "TARGETS" && target != "MULTIPLE" && target != "TIMESTAMP")
            targets.push_back(target);
    if (const auto read = reader.readEach(targets, {.pause = m_pause})) {
        for (std::size_t index = 0; index < targets.size(); ++index)
            if ((*read)[index])
                m_saved[atom(targets[index])] = *(*read)[index];
    }
    // Ownership comes before the answer on the same connection, so a program that ends once it is
    // answered finds the clipboard already taken over.
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    SelectionTransfer::Notify(m_connection, request, m_saved.empty() ? XCB_NONE : request.property);
}

void ClipboardManager::give(const Request& request)
{
    const xcb_atom_t property = request.property;
    if (request.target == m_targets) {
        // The list names TARGETS itself too: two saved targets give three atoms. The count passed
        // below is in items of the given format, so atoms here and bytes for saved data.
        std::vector<xcb_atom_t> atoms{m_targets};
        for (const auto& [target, bytes] : m_saved)
            atoms.push_back(target);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
    } else if (const auto saved = m_saved.find(request.target); saved != m_saved.end()) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target,
                            8, static_cast<std::uint32_t>(saved->second.size()), saved->second.data());
    } else {
        SelectionTransfer::Notify(m_connection, request, XCB_NONE);
        return;
    }
    SelectionTransfer::Notify(m_connection, request, property);
}

/*
 * Pastes from the clipboard through an unmapped window on a connection of its own. read() and
 * readEach() ask the owner to convert, wait in next() for its notice, and pass the properties that
 * it filled to receive(), which takes their contents and follows incremental transfers. The calls
 * block, and next() drops events that it isn't waiting for, so one conversion must be finished
 * before another begins. m_owner is set only within receive(), and lets next() give up when the
 * owner's window is destroyed.
 */
#include "support/display/ClipboardReader.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Limits the wait for one event, not a whole transfer: next() counts anew at each call, so a slow
// owner that keeps sending isn't cut off.
constexpr auto kPatience = std::chrono::seconds(10);

template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* value)
{
    return {value, &std::free};
}

} // namespace

ClipboardReader::ClipboardReader(const std::string& display)
    : m_connection(xcb_connect(display.c_str(), nullptr)), m_window(xcb_generate_id(m_connection))
{
    if (xcb_connection_has_error(m_connection))
        throw std::runtime_error("No display " + display);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    // The pieces of an incremental transfer are announced by property changes on this window;
    // without the mask none would be seen.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    m_clipboard = atom("CLIPBOARD");
    m_property = atom("PASTED");
}

ClipboardReader::~ClipboardReader()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t ClipboardReader::atom(const std::string& name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, false, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::string ClipboardReader::nameOf(xcb_atom_t atom)
{
    const auto reply =
        owned(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    return reply
               ? std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
               : std::string();
}

// Returns the first event that fits and throws away those before it. The properties matter only
// for property events, so callers that wait for a selection notice pass an empty list.
std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>
ClipboardReader::next(std::uint8_t type, const std::vector<xcb_atom_t>& properties)
{
    xcb_flush(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        // While waiting for a reply, xcb may have read events into its queue, where poll() on the
        // socket can't see them, so the queue is emptied before each wait.
        while (auto event = owned(xcb_poll_for_event(m_connection))) {
            if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY && m_owner != XCB_NONE &&
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == m_owner)
                return owned<xcb_generic_event_t>(nullptr);
            if ((event->response_type & 0x7F) != type)
                continue;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                // Deleting a property in take() raises an event as well; only a new value means
                // that the owner has written.
                if (std::ranges::find(properties, changed->atom) == properties.end() ||
                    changed->state != XCB_PROPERTY_NEW_VALUE)
                    continue;
            }
            return event;
        }
        pollfd waiting{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&waiting, 1, 100);
    }
    return owned<xcb_generic_event_t>(nullptr);
}

std::pair<xcb_atom_t, std::string> ClipboardReader::take(xcb_atom_t property)
{
    // Deleting the property as it is read is the owner's signal to write the next piece. The
    // length counts units of four bytes, and ~0u >> 2 is the largest whose byte count fits 32
    // bits. A value read only in part would not be deleted, and the transfer would stall.
    const auto reply = owned(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, true, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, ~0u >> 2),
        nullptr));
    if (!reply)
        return {XCB_NONE, {}};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const auto size = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())); // In bytes.
    return {reply->type, std::string(bytes, size)};
}

std::optional<std::string> ClipboardReader::read(const std::string& target, const Pace& pace)
{
    xcb_convert_selection(m_connection, m_window, m_clipboard, atom(target), m_property, XCB_CURRENT_TIME);
    const auto notified = next(XCB_SELECTION_NOTIFY, {});
    if (!notified)
        return std::nullopt;
    // A refusal arrives as a notice whose property is None, which receive() turns into nothing.
    return receive({reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property}, pace)
        .front();
}

std::optional<std::vector<std::optional<std::string>>>
ClipboardReader::readEach(const std::vector<std::string>& targets, const Pace& pace)
{
    std::vector<xcb_atom_t> pairs;
    // Two targets T0 and T1 give T0, PASTED_0, T1, PASTED_1. With a property for each, the answers
    // don't overwrite one another.
    for (std::size_t index = 0; index < targets.size(); ++index)
        pairs.insert(pairs.end(), {atom(targets[index]), atom("PASTED_" + std::to_string(index))});
    const xcb_atom_t atomPair = atom("ATOM_PAIR");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_property, atomPair, 32,
                        static_cast<std::uint32_t>(pairs.size()), pairs.data());
    xcb_convert_selection(m_connection, m_window, m_clipboard, atom("MULTIPLE"), m_property,
                          XCB_CURRENT_TIME);
    const auto notified = next(XCB_SELECTION_NOTIFY, {});
    if (!notified ||
        reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_NONE)
        return std::nullopt;
    // The owner gives each pair that it refused a property of None.
    const auto [type, answered] = take(m_property);
    // For two targets the answer must be 16 bytes of atom pairs; anything else couldn't be matched
    // to the targets by position.
    if (type != atomPair || answered.size() != pairs.size() * sizeof(xcb_atom_t))
        return std::nullopt;
    std::vector<xcb_atom_t> properties;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        xcb_atom_t property;
        // The property is the second atom of its pair: for index 1 it starts at byte (2 * 1 + 1) *
        // 4 = 12.
        std::memcpy(&property, answered.data() + (2 * index + 1) * sizeof property, sizeof property);
        properties.push_back(property);
    }
    return receive(properties, pace);
}

std::vector<std::optional<std::string>> ClipboardReader::receive(const std::vector<xcb_atom_t>& properties,
                                                                 const Pace& pace)
{
    const xcb_atom_t incr = atom("INCR");
    std::vector<std::optional<std::string>> received(properties.size());
    std::vector<xcb_atom_t> following;
    // An owner that ends before it has handed everything over is known by its window's end, not waited for.
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    m_owner = owner ? owner->owner : XCB_NONE;
    if (m_owner != XCB_NONE) {
        const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_owner, XCB_CW_EVENT_MASK, &events);
    }
    // Taking a property, the program asks for what follows.
    for (std::size_t index = 0; index < properties.size(); ++index) {
        if (properties[index] == XCB_NONE)
            continue;
        auto [type, bytes] = take(properties[index]);
        // A property of type INCR holds a size, not data, so the text starts empty and grows by
        // the pieces.
        received[index] = type == incr ? std::string() : std::move(bytes);
        if (type == incr)
            following.push_back(properties[index]);
    }
    while (!following.empty()) {
        const auto event = next(XCB_PROPERTY_NOTIFY, following);
        const std::size_t index =
            event ? std::ranges::find(
                        properties, reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->atom) -
                        properties.begin()
                  : properties.size();
        if (index == properties.size()) {
            // Transfers still under way lose the pieces that they had; finished ones, and those
            // that afterPiece stopped, keep their text.
            for (const xcb_atom_t given : following)
                received[std::ranges::find(properties, given) - properties.begin()].reset();
            break;
        }
        const std::string piece = take(properties[index]).second;
        std::string& whole = *received[index];
        whole += piece;
        // An empty piece is the owner's end mark, and afterPiece isn't asked about it. It gets the
        // running total: pieces of 100 and 50 bytes report 100, then 150. Data that came without
        // INCR never passes here.
        if (piece.empty() || !pace.afterPiece(whole.size()))
            std::erase(following, properties[index]);
        else
            std::this_thread::sleep_for(pace.pause);
    }
    m_owner = XCB_NONE;
    return received;
}

std::vector<std::string> ClipboardReader::targets()
{
    std::vector<std::string> names;
    const std::optional<std::string> atoms = read("TARGETS");
    // An answer of 12 bytes gives the offsets 0, 4 and 8, so three names. An incomplete atom at
    // the end is ignored, and a refusal leaves the list empty.
    for (std::size_t offset = 0; atoms && offset + sizeof(xcb_atom_t) <= atoms->size();
         offset += sizeof(xcb_atom_t)) {
        xcb_atom_t atom;
        std::memcpy(&atom, atoms->data() + offset, sizeof atom);
        names.push_back(nameOf(atom));
    }
    return names;
}

void ClipboardReader::takeClipboard()
{
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    // No reply is awaited here, so without the flush the request could stay in xcb's buffer.
    xcb_flush(m_connection);
}

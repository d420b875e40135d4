/*
 * Owns the X11 clipboard on a connection and thread of its own and serves the contents to other
 * programs. offer() and handOver() leave their wish under m_mutex, wake the loop through an
 * eventfd and wait on m_answered; run() does the work and passes X events to handle(). Requests
 * end in convert(), which answers on the spot or starts a SelectionTransfer, whose writer thread
 * wakes the loop again. Ended transfers move from m_transfers to m_ending, where they stay until
 * their writer is done.
 */
#include "platform/clipboard/X11ClipboardOwner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ranges>
#include <utility>

namespace Platform {

namespace {

using namespace std::chrono_literals;

// Of a property: large enough to move megabytes quickly, small enough for any server's requests.
constexpr std::size_t kPieceBytes = 256 << 10;
// A program that reads nothing of its paste for so long has gone astray.
constexpr auto kUnreadLimit = 30s;
// As long as Qt's clipboard waits for a clipboard manager when its program ends.
constexpr auto kHandOverLimit = 5s;
// Of the targets that one request for several lists.
constexpr std::uint32_t kMostPairs = 4096;

// xcb allocates replies and events with malloc and leaves it to the caller to free them.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* value)
{
    return {value, &std::free};
}

// Each call is a round trip to the server. The atom is created if the name is new; None means that
// no answer came.
xcb_atom_t intern(xcb_connection_t* connection, std::string_view name)
{
    const auto answer = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return answer ? answer->atom : XCB_NONE;
}

} // namespace

std::unique_ptr<X11ClipboardOwner> X11ClipboardOwner::connect(const std::string& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect() never returns null, and even a failed connection has to be disconnected to
    // release it.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Goes to the screen that the display names, such as 1 for ":0.1", but stops at the last one
    // if there are fewer.
    for (int skipped = 0; skipped < screenNumber && screens.rem > 1; ++skipped)
        xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(connection);
    // The values must follow the order of the mask's bits: override-redirect, then the events.
    // serverTime() depends on hearing of property changes on this window.
    const std::array<std::uint32_t, 2> values = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values.data());
    const Atoms atoms{
        .clipboard = intern(connection, "CLIPBOARD"),
        .targets = intern(connection, "TARGETS"),
        .timestamp = intern(connection, "TIMESTAMP"),
        .multiple = intern(connection, "MULTIPLE"),
        .atomPair = intern(connection, "ATOM_PAIR"),
        .incr = intern(connection, "INCR"),
        .utf8String = intern(connection, "UTF8_STRING"),
        .text = intern(connection, "TEXT"),
        .stamp = intern(connection, "_QUILLMARK_TIMESTAMP"),
        .clipboardManager = intern(connection, "CLIPBOARD_MANAGER"),
        .saveTargets = intern(connection, "SAVE_TARGETS"),
        .saved = intern(connection, "_QUILLMARK_SAVE_TARGETS"),
    };
    // Catches a connection lost on the way, when the atoms not yet answered are None.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11ClipboardOwner>(new X11ClipboardOwner(connection, window, atoms));
}

// The server states its request limit in units of four bytes, and 64 bytes are left for the
// request's own header. A limit of 65535 units gives 262140 - 64 = 262076 bytes, just under
// kPieceBytes with its 262144.
X11ClipboardOwner::X11ClipboardOwner(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms)
    : m_connection(connection),
      m_window(window),
      m_atoms(atoms),
      m_link{connection, atoms.incr,
             std::min<std::size_t>(kPieceBytes,
                                   std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 64),
             [this] { wake(); }},
      m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { run(); });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    // Set before the wake, so that the loop sees it when its poll returns. The join comes before
    // the connection and the eventfd are closed, as the thread uses both.
    m_stopping = true;
    wake();
    m_thread.join();
    // The server lets the clipboard go with the window.
    xcb_disconnect(m_connection);
    close(m_wakeFd);
}

bool X11ClipboardOwner::offer(std::shared_ptr<const ClipboardContents> contents)
{
    std::unique_lock lock(m_mutex);
    m_offered = std::move(contents);
    const std::uint64_t offer = ++m_offers;
    wake();
    // A loop that has ended, for instance because the server went away, also ends the wait; an
    // offer that it never answered counts as not taken.
    m_answered.wait(lock, [&] { return m_answers == offer || !m_running; });
    return m_answers == offer && m_taken;
}

bool X11ClipboardOwner::handOver()
{
    std::unique_lock lock(m_mutex);
    m_handOverAsked = true;
    wake();
    // m_handedOver says only that the attempt is over, also when there was no manager to ask.
    // Whether the contents were kept is in m_kept, which comes from the manager's own answer.
    m_answered.wait_for(lock, kHandOverLimit, [&] { return m_handedOver || !m_running; });
    return m_kept;
}

void X11ClipboardOwner::wake()
{
    // The eventfd adds these up until the loop reads it, so several wakes in a row become one and
    // a wake before the poll isn't lost.
    const std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

void X11ClipboardOwner::run()
{
    const int fd = xcb_get_file_descriptor(m_connection);
    while (!m_stopping && !xcb_connection_has_error(m_connection)) {
        std::unique_lock lock(m_mutex);
        // Contents and number are read under one lock and so belong together. The work is done
        // without it: take() waits for the server, and handle(), which may run meanwhile, locks
        // m_mutex itself.
        if (const auto offered = std::exchange(m_offered, nullptr)) {
            const std::uint64_t offer = m_offers;
            lock.unlock();
            const bool taken = take(offered);
            lock.lock();
            m_taken = taken;
            m_answers = offer;
            m_answered.notify_all();
        }
        // After the offer, so that contents offered in the same pass are the ones handed over.
        if (std::exchange(m_handOverAsked, false)) {
            lock.unlock();
            beginHandOver();
            lock.lock();
        }
        lock.unlock();
        while (const auto event = reply(xcb_poll_for_event(m_connection)))
            handle(*event);
        advanceTransfers();
        // xcb buffers requests; without this the poll could wait for reactions to something that
        // was never sent.
        xcb_flush(m_connection);
        // Replies may have brought events in that the socket no longer announces.
        if (const auto event = reply(xcb_poll_for_queued_event(m_connection))) {
            handle(*event);
            continue;
        }
        std::array<pollfd, 2> waiting = {pollfd{fd, POLLIN, 0}, pollfd{m_wakeFd, POLLIN, 0}};
        // Returns after a second even when nothing happens, so that advanceTransfers() notices a
        // program that has stopped reading.
        poll(waiting.data(), waiting.size(), 1000);
        // Resets the count, or the next poll would return at once. The descriptor is non-blocking,
        // so this doesn't hang when only the X socket was ready.
        std::uint64_t count = 0;
        (void)!::read(m_wakeFd, &count, sizeof count);
    }
    // Destroying the transfers joins their writers, so none is left to call wake() when the
    // destructor closes the eventfd.
    m_transfers.clear();
    m_ending.clear();
    m_owns = false;
    const std::lock_guard lock(m_mutex);
    // Releases callers still waiting in offer() or handOver(), and keeps later ones from waiting
    // for a loop that is gone.
    m_running = false;
    m_answered.notify_all();
}

bool X11ClipboardOwner::take(const std::shared_ptr<const ClipboardContents>& contents)
{
    std::vector<Target> targets;
    for (const std::string& type : contents->types()) {
        targets.push_back({intern(m_connection, type), type, SelectionTransfer::Encoding::AsWritten});
        // Older programs ask for plain text by these names, so this one type is offered as four
        // targets. STRING is Latin-1 by ICCCM and has to be converted.
        if (type == "text/plain") {
            targets.push_back({m_atoms.utf8String, type, SelectionTransfer::Encoding::AsWritten});
            targets.push_back({XCB_ATOM_STRING, type, SelectionTransfer::Encoding::Latin1});
            targets.push_back({m_atoms.text, type, SelectionTransfer::Encoding::Latin1});
        }
    }
    // While this waits, requests are still answered from the former contents; the members change
    // only once the ownership is confirmed.
    const xcb_timestamp_t time = serverTime();
    xcb_set_selection_owner(m_connection, m_window, m_atoms.clipboard, time);
    // The server ignores a claim with an outdated time without reporting an error, so the outcome
    // has to be asked for.
    const auto owner = reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_atoms.clipboard), nullptr));
    if (!owner || owner->owner != m_window)
        return false;
    m_contents = contents;
    m_targets = std::move(targets);
    m_since = time;
    m_owns = true;
    return true;
}

// The manager, with no property of ours to read, keeps every target; it says when it has them all.
void X11ClipboardOwner::beginHandOver()
{
    const auto manager = reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_atoms.clipboardManager), nullptr));
    // Without contents of ours or a manager there is nothing to wait for, and the caller is
    // released at once.
    if (m_owns && manager && manager->owner != XCB_NONE) {
        // The manager now requests the targets like any other program, so the loop has to go on
        // serving. Its SelectionNotify, seen in handle(), ends the wait.
        xcb_convert_selection(m_connection, m_window, m_atoms.clipboardManager, m_atoms.saveTargets,
                              m_atoms.saved, serverTime());
        return;
    }
    endHandOver();
}

void X11ClipboardOwner::endHandOver()
{
    const std::lock_guard lock(m_mutex);
    m_handedOver = true;
    m_answered.notify_all();
}

// ICCCM asks for the time of the event that made the copy; this is the server's time now.
xcb_timestamp_t X11ClipboardOwner::serverTime()
{
    // Appending nothing leaves the property as it is, yet the server reports a change, and that
    // event bears its time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atoms.stamp, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    xcb_flush(m_connection);
    // Ends without a match only when the connection is lost.
    while (const auto event = reply(xcb_wait_for_event(m_connection))) {
        const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && changed->window == m_window &&
            changed->atom == m_atoms.stamp)
            return changed->time;
        // Other events are served here, since they have left the queue and would otherwise be
        // lost. handle() never calls serverTime(), so this doesn't nest.
        handle(*event);
    }
    return XCB_CURRENT_TIME;
}

void X11ClipboardOwner::handle(const xcb_generic_event_t& event)
{
    // The top bit marks an event that another program sent, as a SelectionNotify is; the rest is
    // the type.
    switch (event.response_type & 0x7F) {
    // Errors of requests whose result nobody asks for arrive among the events, as type 0.
    case 0: {
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.error_code == XCB_WINDOW) // A program that went away while we wrote to it.
            endTransfersOf(error.resource_id);
        break;
    }
    case XCB_SELECTION_REQUEST: answer(reinterpret_cast<const xcb_selection_request_event_t&>(event)); break;
    case XCB_SELECTION_NOTIFY:
        if (const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            notify.selection == m_atoms.clipboardManager) {
            {
                // The manager names no property where it refused.
                const std::lock_guard lock(m_mutex);
                m_kept = notify.property != XCB_NONE;
            }
            endHandOver();
        }
        break;
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        // A clear from before m_since concerns an earlier ownership; obeying it would drop
        // contents that were offered since.
        if (clear.selection == m_atoms.clipboard && clear.time >= m_since) {
            // Transfers under way hold the contents by a pointer of their own and go on.
            m_contents.reset();
            m_targets.clear();
            m_owns = false;
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // Our own writes to the property are reported as well; only a deletion means that the
        // program has read it.
        if (changed.state != XCB_PROPERTY_DELETE)
            break;
        for (auto transfer = m_transfers.begin(); transfer != m_transfers.end(); ++transfer) {
            if ((*transfer)->request().requestor == changed.window &&
                (*transfer)->request().property == changed.atom) {
                if (!(*transfer)->propertyDeleted())
                    end(transfer);
                // At most one transfer matches, as convert() ends an earlier one for the same
                // window and property. After end() the loop couldn't go on anyway, because the
                // element is in another list.
                break;
            }
        }
        break;
    }
    case XCB_DESTROY_NOTIFY:
        endTransfersOf(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        break;
    default: break;
    }
}

void X11ClipboardOwner::answer(const xcb_selection_request_event_t& event)
{
    // A property of None is from a program older than ICCCM, which means the target.
    const SelectionTransfer::Request request{event.requestor, event.selection, event.target,
                                             event.property ? event.property : event.target, event.time};
    if (event.selection != m_atoms.clipboard || !m_contents)
        SelectionTransfer::Notify(m_connection, request, XCB_NONE);
    else if (event.target == m_atoms.multiple)
        convertEach(request);
    else
        convert(request, [this](const auto& request, xcb_atom_t property) {
            SelectionTransfer::Notify(m_connection, request, property);
        });
}

void X11ClipboardOwner::convert(const SelectionTransfer::Request& request,
                                const SelectionTransfer::Answer& answer)
{
    // Looked up first but used last: the targets that describe the clipboard itself are answered
    // at once, without a writer thread.
    const auto target = std::ranges::find(m_targets, request.target, &Target::atom);
    if (request.target == m_atoms.targets) {
        std::vector<xcb_atom_t> atoms;
        for (const Target& offered : m_targets)
            atoms.push_back(offered.atom);
        atoms.insert(atoms.end(), {m_atoms.targets, m_atoms.multiple, m_atoms.timestamp});
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
        answer(request, request.property);
    } else if (request.target == m_atoms.timestamp) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            XCB_ATOM_INTEGER, 32, 1, &m_since);
        answer(request, request.property);
    } else if (target != m_targets.end()) {
        // The program asks again into the same property: what it was reading there is of no more use.
        endTransfersOf(request.requestor, request.property);
        // Nothing is sent here. The next advanceTransfers() looks at it, and the transfer calls
        // `answer` itself once its first bytes or its failure are known.
        m_transfers.push_back(std::make_unique<SelectionTransfer>(m_link, request, m_contents, target->type,
                                                                  target->encoding, answer));
    } else {
        answer(request, XCB_NONE);
    }
}

// The program's property lists pairs of a target and the property to put it in (ICCCM's MULTIPLE). Each is
// converted as if asked alone, and the program hears once, when it may read them all, with the property of
// each pair that failed made None.
void X11ClipboardOwner::convertEach(const SelectionTransfer::Request& multiple)
{
    // The length is in units of four bytes, so this reads up to 4096 pairs of two atoms; the rest
    // of a longer list is left out.
    const auto listed =
        reply(xcb_get_property_reply(m_connection,
                                     xcb_get_property(m_connection, false, multiple.requestor,
                                                      multiple.property, m_atoms.atomPair, 0, 2 * kMostPairs),
                                     nullptr));
    // Eight bytes are one pair, the least that makes a request.
    if (!listed || listed->type != m_atoms.atomPair || listed->format != 32 ||
        xcb_get_property_value_length(listed.get()) < 8) {
        SelectionTransfer::Notify(m_connection, multiple, XCB_NONE);
        return;
    }
    struct Pairs {
        SelectionTransfer::Request multiple;
        std::vector<xcb_atom_t> atoms;
        std::size_t waiting;
    };
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(listed.get()));
    // An odd atom at the end is dropped: 20 bytes hold five atoms and give two pairs, of which
    // four atoms are copied.
    const std::size_t count = xcb_get_property_value_length(listed.get()) / 8;
    // Shared by the answers, since the last may come long after this function has returned.
    // `waiting` starts at the full count, so pairs answered during the loop below can't bring it
    // to zero before all have been started.
    auto pairs = std::make_shared<Pairs>(Pairs{multiple, {atoms, atoms + 2 * count}, count});
    const auto answered = [this, pairs](std::size_t pair, xcb_atom_t property) {
        if (property == XCB_NONE)
            pairs->atoms[2 * pair + 1] = XCB_NONE;
        if (--pairs->waiting > 0)
            return;
        // The list goes back before the notification, because the program reads from it which
        // pairs failed.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, pairs->multiple.requestor,
                            pairs->multiple.property, m_atoms.atomPair, 32,
                            static_cast<std::uint32_t>(pairs->atoms.size()), pairs->atoms.data());
        SelectionTransfer::Notify(m_connection, pairs->multiple, pairs->multiple.property);
    };
    for (std::size_t pair = 0; pair < count; ++pair) {
        const SelectionTransfer::Request request{multiple.requestor, multiple.selection, atoms[2 * pair],
                                                 atoms[2 * pair + 1], multiple.time};
        // Two targets in one property would end each other.
        const bool taken =
            std::ranges::any_of(std::views::iota(std::size_t{0}, pair), [&](std::size_t earlier) {
                return atoms[2 * earlier + 1] == request.property;
            });
        // A target put into the list's own property would overwrite the list. Of two pairs with
        // the same property the first is converted and the second refused.
        if (request.property == XCB_NONE || request.property == multiple.property || taken)
            answered(pair, XCB_NONE);
        else
            convert(request,
                    [answered, pair](const auto&, xcb_atom_t property) { answered(pair, property); });
    }
}

void X11ClipboardOwner::advanceTransfers()
{
    const auto unreadSince = std::chrono::steady_clock::now() - kUnreadLimit;
    for (auto transfer = m_transfers.begin(); transfer != m_transfers.end();) {
        // advance() comes first, so a piece that it sends now counts as fresh and isn't mistaken
        // for one left unread.
        if ((*transfer)->advance() && !(*transfer)->unreadSince(unreadSince))
            ++transfer;
        else
            transfer = end(transfer);
    }
    // The destructor joins the writer, so a transfer is destroyed only when that no longer holds
    // up the loop.
    std::erase_if(m_ending, [](const auto& transfer) { return !transfer->writing(); });
}

X11ClipboardOwner::Transfers::iterator X11ClipboardOwner::end(Transfers::iterator transfer)
{
    (*transfer)->abandon();
    const xcb_window_t requestor = (*transfer)->request().requestor;
    // The iterator steps on before its element changes lists; afterwards it would lead through
    // m_ending. Splicing moves the element without touching the transfer, whose writer may still
    // be running.
    m_ending.splice(m_ending.end(), m_transfers, transfer++);
    // The program's other events are none of ours once nothing more of ours is in its properties.
    if (std::ranges::none_of(m_transfers,
                             [&](const auto& other) { return other->request().requestor == requestor; })) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        // If the window is already gone, the error that this causes finds no transfer left to end.
        xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &none);
    }
    return transfer;
}

void X11ClipboardOwner::endTransfersOf(xcb_window_t window, std::optional<xcb_atom_t> property)
{
    // Without a property it ends whatever the window was receiving; with one, just the transfer
    // into that property.
    for (auto transfer = m_transfers.begin(); transfer != m_transfers.end();) {
        const auto& request = (*transfer)->request();
        if (request.requestor == window && (!property || request.property == *property))
            transfer = end(transfer);
        else
            ++transfer;
    }
}

} // namespace Platform

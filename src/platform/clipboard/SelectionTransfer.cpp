/*
 * Carries bytes from a writer thread to an X11 program through the buffer m_pending, guarded by
 * m_mutex. On the writer thread, write() runs the contents, and put() fills the buffer and sleeps
 * on m_room while it is full. On the clipboard's thread, advance() and propertyDeleted() empty it.
 * A text that fits one property goes from Starting straight to Ended; a longer one alternates
 * between Sent and Read. abandon() ends a transfer at any stage and releases a sleeping writer.
 */
#include "platform/clipboard/SelectionTransfer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Platform {

namespace {

// The writer stays this many pieces ahead of the program at most.
constexpr std::size_t kPiecesHeld = 4;

} // namespace

SelectionTransfer::SelectionTransfer(const Link& link, const Request& request,
                                     std::shared_ptr<const ClipboardContents> contents, std::string type,
                                     Encoding encoding, Answer answer)
    : m_link(link),
      m_request(request),
      m_answer(std::move(answer)),
      m_encoding(encoding),
      m_heldBytes(kPiecesHeld * link.pieceBytes)
{
    // Started last, when the members that the thread uses have been set.
    m_writer = std::thread(
        [this, contents = std::move(contents), type = std::move(type)] { write(contents, type); });
}

SelectionTransfer::~SelectionTransfer()
{
    abandon();
    m_writer.join();
}

void SelectionTransfer::Notify(xcb_connection_t* connection, const Request& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(connection, false, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
}

void SelectionTransfer::write(const std::shared_ptr<const ClipboardContents>& contents,
                              const std::string& type)
{
    bool failed = false;
    // An exception that left the thread's function would end the whole process, so it becomes
    // m_failed.
    try {
        contents->write(type, [this](std::string_view bytes) { return put(bytes); });
    } catch (...) {
        failed = true;
    }
    {
        const std::lock_guard lock(m_mutex);
        // The text ended inside a character; the bytes received of it become question marks.
        if (m_bytesToCome > 0)
            endCharacter();
        m_written = !failed;
        m_failed = failed;
        m_writing = false;
    }
    m_link.wake();
}

bool SelectionTransfer::put(std::string_view bytes)
{
    std::unique_lock lock(m_mutex);
    if (m_encoding == Encoding::Latin1)
        appendLatin1(bytes);
    else
        m_pending.append(bytes);
    // m_heldBytes is larger than a piece, so a writer about to sleep below has woken the
    // clipboard's thread first. The callback runs without the lock, and the wait checks the state
    // afresh.
    if (m_pending.size() >= m_link.pieceBytes) {
        lock.unlock();
        m_link.wake();
        lock.lock();
    }
    // The bytes are already appended, so the buffer can pass the limit by those of one call. With
    // pieces of 256 KiB the writer sleeps from 1 MiB on and continues once the buffer is below
    // that.
    m_room.wait(lock, [this] { return m_abandoned || m_pending.size() < m_heldBytes; });
    return !m_abandoned;
}

// As Qt's clipboard gives text as STRING: a character beyond Latin-1 becomes "?", one for each of its UTF-16
// units, and bytes that are no UTF-8 one "?" each.
void SelectionTransfer::appendLatin1(std::string_view utf8)
{
    // The decoder's state is in members because a character may be split between two calls.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (m_bytesToCome > 0 && (byte & 0xC0) == 0x80) {
            m_character = m_character << 6 | (byte & 0x3F);
            ++m_sequenceLength;
            if (--m_bytesToCome == 0)
                endCharacter();
            continue;
        }
        if (m_bytesToCome > 0) // Broken off.
            endCharacter();
        if (byte < 0x80) {
            m_pending += c;
        } else if (byte >= 0xC2 && byte <= 0xF4) {
            // For the euro sign, E2 82 AC, two bytes are to come and the mask 0x3F >> 2 = 0x0F
            // keeps 2; the next bytes make that 0x82 and then 0x20AC.
            m_bytesToCome = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
            m_character = byte & (0x3F >> m_bytesToCome);
            m_sequenceLength = 1;
        } else {
            m_pending += '?';
        }
    }
}

void SelectionTransfer::endCharacter()
{
    // Indexed by length: the least character that needs so many bytes. An overlong form such as E0
    // 80 80 decodes to 0, below 0x800, and so counts as three bad bytes.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool whole = m_bytesToCome == 0 && m_character >= kLeast[m_sequenceLength] &&
                       m_character <= 0x10FFFF && (m_character < 0xD800 || m_character > 0xDFFF);
    if (!whole)
        m_pending.append(m_sequenceLength, '?');
    else if (m_character < 0x100)
        m_pending += static_cast<char>(m_character);
    else
        m_pending += m_character > 0xFFFF ? "??" : "?";
    m_bytesToCome = 0;
}

bool SelectionTransfer::advance()
{
    const std::lock_guard lock(m_mutex);
    // In Starting, less than a piece with the writer still busy matches no branch: whether one
    // property will do isn't known yet, so the program goes on waiting for its answer.
    switch (m_stage) {
    case Stage::Starting:
        if (m_failed) {
            m_answer(m_request, XCB_NONE);
            m_stage = Stage::Ended;
        } else if (m_written && m_pending.size() <= m_link.pieceBytes) {
            change(m_request.target, 8, m_pending.size(), m_pending.data());
            m_answer(m_request, m_request.property);
            m_stage = Stage::Ended;
        } else if (m_pending.size() >= m_link.pieceBytes) {
            // Before the property says INCR, so that its deletion isn't missed.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_link.connection, m_request.requestor, XCB_CW_EVENT_MASK, &events);
            // At least so many bytes follow.
            const auto lowerBound = static_cast<std::uint32_t>(
                std::min<std::size_t>(m_pending.size(), std::numeric_limits<std::int32_t>::max()));
            change(m_link.incr, 32, 1, &lowerBound);
            m_answer(m_request, m_request.property);
            // The INCR marker counts as a piece to be read: its deletion asks for the first bytes.
            m_stage = Stage::Sent;
            m_sent = std::chrono::steady_clock::now();
        }
        break;
    case Stage::Read:
        // With nothing pending and the writer still busy the stage stays at Read, and a later call
        // sends what has come by then. An empty property now would tell the program that the text
        // is over.
        if (!m_pending.empty()) {
            sendPiece();
        } else if (m_written) {
            change(m_request.target, 8, 0, nullptr); // The end.
            m_stage = Stage::Ended;
        } else if (m_failed) {
            // Nothing in the middle of a transfer can say so: the program waits in vain, as for a writer
            // that went away, rather than taking what it has for the whole.
            m_stage = Stage::Ended;
        }
        break;
    case Stage::Sent:
    case Stage::Ended: break;
    }
    return m_stage != Stage::Ended;
}

void SelectionTransfer::sendPiece()
{
    const std::size_t size = std::min(m_pending.size(), m_link.pieceBytes);
    change(m_request.target, 8, size, m_pending.data());
    m_pending.erase(0, size);
    m_room.notify_all();
    m_stage = Stage::Sent;
    m_sent = std::chrono::steady_clock::now();
}

bool SelectionTransfer::propertyDeleted()
{
    {
        // A deletion before anything was put there, as by a program that clears its property
        // first, changes nothing. The lock ends with this block because advance() takes it again.
        const std::lock_guard lock(m_mutex);
        if (m_stage != Stage::Sent)
            return m_stage != Stage::Ended;
        m_stage = Stage::Read;
    }
    return advance();
}

bool SelectionTransfer::unreadSince(std::chrono::steady_clock::time_point time) const
{
    const std::lock_guard lock(m_mutex);
    // Only an unread piece counts against the program, not the time that it waits for our writer.
    return m_stage == Stage::Sent && m_sent < time;
}

void SelectionTransfer::abandon()
{
    const std::lock_guard lock(m_mutex);
    // This doesn't wait for the writer: one asleep in put() returns at once, a busy one learns of
    // it at its next put(). The destructor joins it.
    m_abandoned = true;
    m_stage = Stage::Ended;
    m_room.notify_all();
}

bool SelectionTransfer::writing() const
{
    const std::lock_guard lock(m_mutex);
    return m_writing;
}

void SelectionTransfer::change(xcb_atom_t type, std::uint8_t format, std::size_t count, const void* data)
{
    xcb_change_property(m_link.connection, XCB_PROP_MODE_REPLACE, m_request.requestor, m_request.property,
                        type, format, static_cast<std::uint32_t>(count), data);
}

} // namespace Platform

#pragma once

#include "platform/clipboard/ClipboardContents.h"

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform {

// One type of the clipboard that a program asked for. Its bytes are written on a thread of their own and
// handed to the program as it reads them: in one property when they fit, otherwise a property at a time
// (ICCCM's INCR), with the writer held back while the program is behind. Driven by the clipboard's thread.
class SelectionTransfer {
public:
    enum class Encoding { AsWritten, Latin1 };

    struct Request {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t selection = XCB_NONE;
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };

    struct Link {
        xcb_connection_t* connection;
        xcb_atom_t incr;
        std::size_t pieceBytes;
        // Called from the writing thread when there is something to hand over.
        std::function<void()> wake;
    };

    // Told once, when the program may begin to read: the property that holds the bytes or says INCR, or
    // none when they couldn't be written. Called on the clipboard's thread.
    using Answer = std::function<void(const Request& request, xcb_atom_t property)>;

    SelectionTransfer(const Link& link, const Request& request,
                      std::shared_ptr<const ClipboardContents> contents, std::string type, Encoding encoding,
                      Answer answer);
    // Waits for the writing thread, which stops at its next piece once the transfer is given up.
    ~SelectionTransfer();

    // Tells the program that asked what became of its request: the property that holds the answer, or none.
    static void Notify(xcb_connection_t* connection, const Request& request, xcb_atom_t property);

    const Request& request() const { return m_request; }

    // Hands over what is ready. False once the transfer has ended, whole or not.
    bool advance();
    // The program read the last piece.
    bool propertyDeleted();
    // Whether the program has kept the last piece unread since `time`.
    bool unreadSince(std::chrono::steady_clock::time_point time) const;
    void abandon();
    bool writing() const;

private:
    enum class Stage { Starting, Sent, Read, Ended };

    void write(const std::shared_ptr<const ClipboardContents>& contents, const std::string& type);
    bool put(std::string_view bytes);
    void appendLatin1(std::string_view utf8);
    void endCharacter();
    void change(xcb_atom_t type, std::uint8_t format, std::size_t count, const void* data);
    void sendPiece();

    Link m_link;
    Request m_request;
    Answer m_answer;
    Encoding m_encoding;
    std::size_t m_heldBytes;
    Stage m_stage = Stage::Starting;
    std::chrono::steady_clock::time_point m_sent;

    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::string m_pending;
    char32_t m_character = 0; // Of Latin-1 text: the character being decoded, with its bytes still to come.
    int m_bytesToCome = 0;
    int m_sequenceLength = 0;
    bool m_written = false;
    bool m_failed = false;
    bool m_abandoned = false;
    bool m_writing = true;
    std::thread m_writer;
};

} // namespace Platform

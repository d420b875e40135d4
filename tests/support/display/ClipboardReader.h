#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A program that pastes from the CLIPBOARD of a display as ICCCM asks, a property at a time when the owner
// hands it over so, at the pace that the test gives it.
class ClipboardReader {
public:
    struct Pace {
        // After each piece, with the bytes read so far: false stops reading, as a program that went away.
        std::function<bool(std::size_t read)> afterPiece = [](std::size_t) { return true; };
        std::chrono::milliseconds pause{0};
    };

    explicit ClipboardReader(const std::string& display);
    // Goes away, with its window.
    ~ClipboardReader();

    // The bytes, or nothing when the owner refused or stopped answering. A read that was stopped gives what
    // came before.
    std::optional<std::string> read(const std::string& target, const Pace& pace);
    std::optional<std::string> read(const std::string& target) { return read(target, Pace()); }
    // Several targets in one request (ICCCM's MULTIPLE), each read as the owner hands it over; nothing for
    // each that the owner refused, and nothing at all when it refused the request.
    std::optional<std::vector<std::optional<std::string>>> readEach(const std::vector<std::string>& targets,
                                                                    const Pace& pace);
    std::optional<std::vector<std::optional<std::string>>> readEach(const std::vector<std::string>& targets)
    {
        return readEach(targets, Pace());
    }
    // The targets that the owner offers.
    std::vector<std::string> targets();
    // Makes the clipboard this program's, as a copy of its own does.
    void takeClipboard();

private:
    xcb_atom_t atom(const std::string& name);
    std::string nameOf(xcb_atom_t atom);
    // The next event of that kind for the window, or none after a few seconds or once the owner that is
    // handing a transfer over has gone.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>
    next(std::uint8_t type, const std::vector<xcb_atom_t>& properties);
    std::pair<xcb_atom_t, std::string> take(xcb_atom_t property);
    // What the owner put into the properties, those that say INCR followed to their end; nothing for a
    // property of None, or one whose owner stopped answering.
    std::vector<std::optional<std::string>> receive(const std::vector<xcb_atom_t>& properties,
                                                    const Pace& pace);

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_property;
    xcb_window_t m_owner = XCB_NONE;
};

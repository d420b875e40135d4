#pragma once

#include "desktop/shell/messages/MessageBus.h"

#include <functional>

class QWidget;

// What every feature can hear of a library's life, on that library's messages().

// Sent after the window has been shown.
struct LibraryOpened : Controller::Message<33774> {};

// The moment to ask the user about unsaved or unfinished work. Do nothing when `refused` is already set,
// and give nothing up yet, since a later listener can still refuse.
struct LibraryMayClose : Controller::Message<33776> {
    bool refused = false;
    // Asks again, as the close did. A listener whose question is waiting for an answer in a loop below the
    // close can't let it go on now: it declines that question, refuses, and calls this once the question has
    // returned and its work has stopped.
    std::function<void()> askAgain;
};

// The close that asked LibraryMayClose is over, whatever the answers: every library still open hears it,
// asked or not, since a library that refused before it stops the asking.
struct LibraryCloseAsked : Controller::Message<33781> {};

// The program ends without anyone to ask, as at the end of the session: what the user has typed and not saved
// is stored now, as each editor's Save stores it, whatever would have been asked. What can't be stored is
// told, which then goes to the log, and given up. Sent before LibraryClosing, which no LibraryMayClose
// precedes then. A session manager's request for the data sends it too, the program running on: what can't
// be stored stays in its window, and is told as not stored rather than lost.
struct StoreUnsavedWork : Controller::Message<33782> {
    bool ending = true;
};

// Nobody has refused: stop work and let go. The database is still open.
struct LibraryClosing : Controller::Message<33771> {};

// The library became read-only or writable while open, as a library shared with the account does when a sync
// brings its owner's change of permission: whatever offers to edit it looks again.
struct LibraryReadOnlyChanged : Controller::Message<33777> {};

// The user attached files to the end of the attachments of a record that an editor shows: the PDF pane of the
// window that holds `view`, the editor's field table, shows the last of them that opens.
struct PdfLinksAppended : Controller::Message<33783> {
    const QWidget* view = nullptr;
};

// Files of the library may have been replaced under their names, as a sync replaces one with the server's
// version: whatever shows one reads it again if it isn't the file that it read.
struct LibraryFilesReplaced : Controller::Message<33778> {};

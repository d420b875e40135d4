#pragma once

#include "foundation/files/CPath.h"
#include "web/TransferDetails.h"
#include "web/sync/SharedItems.h"

#include <optional>

class QWidget;

// Not the application's controller, but the command that opens libraries that others share with the account:
// Open Shared Library lists them from the account, lets the user choose one, makes or converts its copy in
// the user's data folder, and opens it, read-only when its owner lets the account only read it.
class CAppController {
public:
    CAppController();

    // The command.
    void openSharedLibraryCommand(QWidget* parent = nullptr);
    // Signs in and lists, asking for an account when there is none. True when any library is shared with
    // it; a failure is told when asked to.
    bool listSharedLibraries(bool showErrors, QWidget* parent = nullptr);
    const QMWebSync::SharedItemMap& sharedLibraries() const { return m_libraries; }
    // False when it could not be opened, the user having been told why.
    bool openSharedLibrary(const QMWebSync::SharedItem& item);
    // Whether the libraries shared with the account hold the one of that copy, as they are listed now.
    // Nothing when they can't be listed, as without an account or a connection: the copy is then the
    // user's as it stands, and its sync tells what the owner allows.
    std::optional<bool> mayOpen(const CPath& copy);

    // Where the copy of the shared library of that id is kept: a folder of its own, named by the id as one
    // plain name. Empty for an id that can't name one.
    static CPath LibraryPath(const std::wstring& id);

private:
    void displayError(int code);

    CBasePtr<Transfer::ITransferDetails> m_details;
    QMWebSync::SharedItemMap m_libraries;
};

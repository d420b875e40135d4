/*
 * Opens a connection file by its name, gets the remote database through its login and runs
 * searches on it. The constructor sets m_remote only once each of its steps has succeeded. The
 * other methods use m_remote without a test, so a caller must check the object first. Credentials
 * arrive by two ways: Search asks for the lacking ones beforehand, and the remote database can
 * demand a user name and password through the sink.
 */
#include "desktop/online/RemoteConnection.h"

#include "desktop/online/dialogs/LoginDialog.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IConnectionService.h"
#include "widgets/commands/CommandRouter.h"

using Quillmark::IRemoteDatabase;

RemoteConnection::RemoteConnection(ILibraryWindow& library, const std::wstring& name, RecordReceiver receiver)
    : m_library(library), m_receiver(std::move(receiver))
{
    const auto files = GetConnectionService();
    const auto remote = CreateRemoteDatabase();
    std::string path;
    // The chain stops at the first failure, so Open gets only a path that was found, and
    // Initialize only a file that was opened. A failed Initialize leaves m_file set but m_remote
    // null, and m_remote is what decides whether the object tests true.
    if (files->GetPathForName(Common::ToUTF8(name), path) == Status::Ok &&
        files->Open(path, m_file) == Status::Ok && remote->Initialize(m_file, *this) == Status::Ok)
        m_remote = remote;
}

Status RemoteConnection::Search(std::string_view queryXml, OVServices::IProgress* progress,
                                IRemoteDatabase::Hits& hits)
{
    if (!askForCredentials())
        return Status::Cancelled;
    // Made after the login, so commands are held back during the search but not by this object
    // while the dialog is open.
    const CommandRouter::HoldBack waiting;
    return m_remote->Search(queryXml, progress, hits);
}

std::wstring RemoteConnection::reasonFor(Status status) const
{
    const std::string reason = m_remote->GetErrorText();
    return reason.empty() ? OVServices::StatusMessage(status) : Common::UTF8ToWide(reason);
}

bool RemoteConnection::OnAuthorizationRequired(std::string_view host, std::string_view realm,
                                               std::string& userName, std::string& password)
{
    BasicAuthorizationController dialog(m_library.window(), ToQString(host), ToQString(realm));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.text(IRemoteDatabase::UserName);
    password = dialog.text(IRemoteDatabase::Password);
    return true;
}

bool RemoteConnection::askForCredentials()
{
    const int needed = m_remote->GetCredentialsNeeded();
    if (needed == 0)
        return true;
    QMRemotePasswordController dialog(m_library.window(),
                                      ToQString(m_file->text(Quillmark::FilterParameter::Name)), needed);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // `needed` is a set of bits. With the bits of UserName and Password set, the group is passed
    // over, so the empty text of its disabled field never replaces what the connection already
    // has.
    for (const auto kind : {IRemoteDatabase::UserName, IRemoteDatabase::Password, IRemoteDatabase::Group}) {
        if (needed & kind)
            m_remote->SetCredential(kind, dialog.text(kind));
    }
    return true;
}

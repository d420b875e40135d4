/*
 * Acts as a library's owner through the client's own sync operations, with one property bag
 * carrying what the calls take and return. The constructor stores the addresses and credentials
 * there, signs in and fetches the account's details. Each later action sets its parameters in the
 * bag, authenticates a new service object and sends its request.
 */
#include "support/sync/SharingOwner.h"

#include "foundation/text/Utf8.h"
#include "web/sync/SharedItems.h"
#include "web/sync/SyncOperations.h"
#include "web/sync/SyncReaders.h"
#include "web/sync/SyncSoapServer.h"

#include <stdexcept>

SharingOwner::SharingOwner(const LoopbackSyncServer& server, const char* user, const char* password)
    : m_bag(Transfer::ITransferDetailsImp::CreateInstance())
{
    m_bag->SetInfo(Transfer::akServer, server.clientAddress().c_str());
    // One server answers for both the library and its file attachments, so both settings get the
    // same address.
    m_bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, server.clientAddress().c_str());
    m_bag->SetInfo(Transfer::akUser, user);
    m_bag->SetInfo(Transfer::akPassword, password);
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, m_bag);
    QMWebSync::GetAccountInfo(service, m_bag);
}

std::wstring SharingOwner::libraryId() const
{
    std::wstring uid;
    m_bag->GetInfo(Transfer::kUID, uid);
    return uid;
}

void SharingOwner::invite(const std::string& email, bool readOnly)
{
    std::vector<std::wstring> invited{Common::UTF8ToWide(email)};
    m_bag->SetInfo(Transfer::kInviteList, &invited);
    m_bag->SetInfo(Transfer::kInviteMessage, L"");
    m_bag->SetInfo(Transfer::kReadOnly, readOnly ? 1L : 0L);
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, m_bag);
    QMWebSync::Request(service, QMWebSync::Operation::InviteMembers, m_bag);
}

void SharingOwner::shareGroup(const std::string& guid, const std::string& email)
{
    std::vector<std::wstring> invited{Common::UTF8ToWide(email)};
    m_bag->SetInfo(Transfer::kInviteList, &invited);
    const std::wstring group = Common::UTF8ToWide(guid);
    m_bag->SetInfo(Transfer::kGroupID, group.c_str());
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, m_bag);
    QMWebSync::Request(service, QMWebSync::Operation::ShareGroup, m_bag);
}

void SharingOwner::permit(bool readOnly)
{
    // Set before toThePerson(), which sends its request from the same bag.
    m_bag->SetInfo(Transfer::kReadOnly, readOnly ? 1L : 0L);
    toThePerson(QMWebSync::Operation::UpdateSharedLibraryPermission);
}

void SharingOwner::revoke()
{
    toThePerson(QMWebSync::Operation::RevokeMember);
}

void SharingOwner::toThePerson(QMWebSync::Operation operation)
{
    QMWebSync::SharedUserList people;
    // The bag gets the list's address, and GetLibraryDetails() fills the list through it.
    m_bag->SetInfo(Transfer::kSharedUserList, &people);
    CSyncSoapServer service;
    QMWebSync::Authenticate(service, m_bag);
    QMWebSync::GetLibraryDetails(service, m_bag);
    // With nobody, or with several people, there is no single target, so the change is not
    // requested.
    if (people.size() != 1)
        throw std::runtime_error("the library has not one person");
    // The token from the details names the person; the e-mail is blanked so that no earlier one
    // goes with it.
    m_bag->SetInfo(Transfer::kToken, people.front().token.c_str());
    m_bag->SetInfo(Transfer::kEmail, L"");
    QMWebSync::Request(service, operation, m_bag);
}

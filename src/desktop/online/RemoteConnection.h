#pragma once

#include "services/IRemoteDatabase.h"

class ILibraryWindow;

// An online database by the name of its connection file, with the dialogs that log in to it.
class RemoteConnection : private Quillmark::IRemoteDatabaseSink {
public:
    using RecordReceiver = std::function<Status(std::string_view recordsXml)>;

    RemoteConnection(ILibraryWindow& library, const std::wstring& name, RecordReceiver receiver);
    virtual ~RemoteConnection() = default;
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    // False when the file is missing or damaged, or names no server. Nothing below may be used then.
    explicit operator bool() const { return bool(m_remote); }
    Quillmark::IRemoteDatabase* operator->() const { return m_remote.get(); }
    const Quillmark::IFilter& file() const { return *m_file; }

    // Asks for the credentials that the connection lacks, if any, and then searches. No command runs
    // meanwhile.
    Status Search(std::string_view queryXml, OVServices::IProgress* progress,
                  Quillmark::IRemoteDatabase::Hits& hits);
    // For the user, after a failure.
    std::wstring reasonFor(Status status) const;

private:
    Status OnImportRecords(std::string_view recordsXml) override { return m_receiver(recordsXml); }
    bool OnAuthorizationRequired(std::string_view host, std::string_view realm, std::string& userName,
                                 std::string& password) override;
    bool askForCredentials();

    ILibraryWindow& m_library;
    RecordReceiver m_receiver;
    CBasePtr<Quillmark::IFilter> m_file;
    CBasePtr<Quillmark::IRemoteDatabase> m_remote;
};

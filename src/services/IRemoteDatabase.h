#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/IFilter.h"
#include "services/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// Hears what a remote database brings back. It must outlive the connection.
class IRemoteDatabaseSink {
public:
    // Retrieved records, as record XML; nothing has been stored.
    virtual Status OnImportRecords(std::string_view recordsXml) = 0;
    virtual void OnLaunchURL(std::string_view url) = 0;
    // False when the user gave none.
    virtual bool OnAuthorizationNeeded(std::string_view realm, std::string& userName,
                                       std::string& password) = 0;

protected:
    ~IRemoteDatabaseSink() = default;
};

// One search of an online database. The window stays alive while a call waits for the network.
class IRemoteDatabase : public Orvane::IBase {
public:
    enum Credential { Password = 1, UserName = 2, Group = 4 };

    virtual Status Connect(CBasePtr<IFilter> connection, IRemoteDatabaseSink& sink,
                           OVServices::IProgress* progress) = 0;
    // A mask of the credentials that the connection asks for and doesn't hold.
    virtual int GetCredentialsNeeded() const = 0;
    virtual void SetCredential(Credential kind, std::string_view value) = 0;
    virtual std::vector<std::string> GetSearchableFields() const = 0;
    virtual Field GetFieldID(std::string_view searchableField) const = 0;

    virtual Status Search(std::string_view queryXml, OVServices::IProgress* progress, int& found) = 0;
    // Starts retrieving hits, counted from 1; ServiceConnection hands them to the sink as they arrive.
    virtual Status RequestRecords(int first, int count) = 0;
    virtual Status ServiceConnection() = 0;
    virtual int GetPendingCount() const = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void Cancel() = 0;

    virtual std::string GetStatusText() const = 0;
    virtual std::string GetErrorText() const = 0;
    virtual std::string GetResultText() const = 0;
};

} // namespace Quillmark

#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IFilter.h"
#include "services/IProgress.h"
#include "services/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// Hears from a remote database, and only during a call to it.
class IRemoteDatabaseSink {
public:
    // Retrieved records, as record XML; nothing has been stored. A failure ends the retrieval.
    virtual Status OnImportRecords(std::string_view recordsXml) = 0;
    // A web server wants a login. False when the user gave none.
    virtual bool OnAuthorizationRequired(std::string_view host, std::string_view realm, std::string& userName,
                                         std::string& password) = 0;

protected:
    ~IRemoteDatabaseSink() = default;
};

// An online database, as a connection file describes it. The network is used on another thread. A call that
// takes a progress object waits for it, serving events but no user input, and answers Cancelled when the user
// gives up; the object may be null.
class IRemoteDatabase : public Orvane::IBase {
public:
    enum Credential { Password = 1, UserName = 2, Group = 4 };

    struct SearchField {
        std::string name; // By which a query names it.
        std::string tag;  // By which the server knows it: its Use attribute.
        Field field;      // The library's field that it stands for, or None.
    };

    struct Hits {
        int found = 0;
        int offered = 0; // Some servers hand out only the first so many.
    };

    // Each line ends in CR, and none holds a credential.
    struct Log {
        std::string status;
        std::string records; // As the server sent them.
    };

    // Comes first. NotFound when the connection names no server.
    virtual Status Initialize(CBasePtr<IFilter> connection, IRemoteDatabaseSink& sink) = 0;
    virtual std::vector<SearchField> GetSearchFields() const = 0;

    // A mask of the credentials that the connection asks for and doesn't hold.
    virtual int GetCredentialsNeeded() const = 0;
    // It is kept until the application quits, or the server refuses it.
    virtual void SetCredential(Credential kind, std::string_view value) = 0;

    // Connects when it has to, and ends a retrieval that is under way.
    virtual Status Search(std::string_view queryXml, OVServices::IProgress* progress, Hits& hits) = 0;

    // Starts retrieving hits of the last search, counted from 0.
    virtual Status RequestRecords(int first, int count) = 0;
    // Hands the records that have arrived to the sink, and never waits. A failure ends the retrieval.
    virtual Status ServiceConnection() = 0;
    // Does so until none is pending.
    virtual Status WaitForRecords(OVServices::IProgress* progress) = 0;
    virtual int GetPendingCount() const = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void Cancel() = 0;

    // Why the last call failed, for the user; empty where its status says all that is known.
    virtual std::string GetErrorText() const = 0;
    // What has happened since it was last taken.
    virtual Log TakeLog() = 0;
};

} // namespace Quillmark

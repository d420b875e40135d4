#pragma once

#include "engine/import/filter/FilterInterpreter.h"
#include "engine/remote/protocols/Session.h"

#include <future>

namespace Engine {

// The logins that the user has typed since the application started, by server.
using TypedCredentials = std::map<std::string, std::map<Quillmark::IRemoteDatabase::Credential, std::string>>;

// Gives a Session one job at a time on another thread, and turns the records that it fetches into record XML.
class RemoteDatabase final : public CBaseObject<Quillmark::IRemoteDatabase> {
public:
    explicit RemoteDatabase(std::shared_ptr<TypedCredentials> typed) : m_typed(std::move(typed)) {}
    ~RemoteDatabase() override { disconnect(); }

    Status Initialize(CBasePtr<Quillmark::IFilter> connection, Quillmark::IRemoteDatabaseSink& sink) override;
    std::vector<SearchField> GetSearchFields() const override { return m_fields.all(); }
    int GetCredentialsNeeded() const override;
    void SetCredential(Credential kind, std::string_view value) override;
    Status Search(std::string_view queryXml, OVServices::IProgress* progress, Hits& hits) override;
    Status RequestRecords(int first, int count) override;
    Status ServiceConnection() override;
    Status WaitForRecords(OVServices::IProgress* progress) override;
    int GetPendingCount() const override { return m_end - m_next; }
    void SetPaused(bool paused) override { m_paused = paused; }
    void Cancel() override;
    std::string GetErrorText() const override { return m_errorText; }
    Log TakeLog() override { return std::exchange(m_log, {}); }

private:
    std::string serverKey() const;
    ServerSettings settingsWithLogin() const;
    // Like Guard; a failure also ends the session and is logged.
    Status attempt(const std::function<void()>& action);
    Hits search(const RemoteQuery& query, OVServices::IProgress* progress);
    void askForLogin(const std::string& realm);
    void service();
    void fetchNextBlock();
    void deliver(const Session::Records& records, int requested);
    void disconnect();
    void log(const std::wstring& line);

    std::shared_ptr<TypedCredentials> m_typed;
    Quillmark::IRemoteDatabaseSink* m_sink = nullptr;
    ServerSettings m_settings;
    int m_flaggedCredentials = 0;
    SearchFields m_fields;
    std::optional<FilterInterpreter> m_interpreter;
    std::string m_translation;

    std::shared_ptr<Session> m_session;
    Hits m_hits;
    int m_next = 0, m_end = 0; // The hits that are still to be handed to the sink.
    std::future<Session::Records> m_block;
    bool m_paused = false;
    bool m_hasDelivered = false;

    std::string m_errorText;
    Log m_log;
};

} // namespace Engine

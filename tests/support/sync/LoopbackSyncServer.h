#pragma once

#include "support/LoopbackProgram.h"

// The sync server of tests/support/sync/server on a free port of 127.0.0.1, with one account, its data in a
// folder of its own. Settings.xml points the web services at it.
class LoopbackSyncServer {
public:
    static constexpr const char* kUser = "reader@example.invalid";
    static constexpr const char* kPassword = "correct horse";

    struct Options {
        // The certificate and key to answer HTTPS with; empty for HTTP.
        QString certificate;
        // The address that Settings.xml names; empty for this server's own.
        QString settingsAddress;
        // Further accounts, each "e-mail:password".
        QStringList accounts;
        // How every answer is sent: "chunked", "gzip", or empty for a plain body of its length.
        QString encoding;
        // More arguments of the server's, such as "--full-sync-before".
        QStringList arguments;
    };

    LoopbackSyncServer() : LoopbackSyncServer(Options{}) {}
    explicit LoopbackSyncServer(const Options& options);
    ~LoopbackSyncServer();

    // As a server that goes away: calls to it fail until it is back, on the same port with the same data.
    void stop();
    void restart();
    // With other arguments of the server's.
    void restart(const QStringList& arguments);
    // For a server started with "--hold-after-writes": drops what it holds, unanswered, and answers again.
    void openGate() const;
    // Whether it has held a request at its gate: the client's call is out, and waits for it.
    bool holds() const;

    int port() const { return m_server.port(); }
    qint64 processId() const { return m_server.processId(); }
    // The sync endpoint, without the client's arguments.
    std::string address() const;
    // With "?clientid=" and the client identifier, as every call's address begins.
    std::string clientAddress() const;
    CPath data() const { return m_server.folder().path(); }

    // Writes Settings.xml in the data folder, with further elements of <sync> and of <settings>, and reads
    // the settings again.
    static void WriteSettings(const std::string& syncServer, const std::string& moreSync = {},
                              const std::string& moreSettings = {});

private:
    void launch(int port);

    Options m_options;
    LoopbackProgram m_server{"sync_server"};
    bool m_secure = false;
};

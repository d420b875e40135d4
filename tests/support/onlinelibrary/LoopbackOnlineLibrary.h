#pragma once

#include "support/LoopbackProgram.h"

#include <string>
#include <vector>

// The online library of tests/support/onlinelibrary/server on a free port of 127.0.0.1, with one account
// and the given records. The add-in's server setting points at it, and the account's e-mail address and
// password are kept as if the user had signed in once with "remember" on.
class LoopbackOnlineLibrary {
public:
    static constexpr const char* kUser = "writer@example.invalid";
    static constexpr const char* kPassword = "correct horse";

    // Each a <record> element; the shared ones are those of groups that others share with the account. The
    // styles that it offers are a few shipped ones unless others are named.
    explicit LoopbackOnlineLibrary(const std::vector<std::string>& records,
                                   const std::vector<std::string>& sharedRecords = {},
                                   const std::vector<std::string>& styles = {});

    std::string address() const { return m_server.address(); }
    // What it was asked, one line to a request, since the last call.
    std::vector<std::string> takeRequests() { return m_server.takeRequests(); }

    // Ends every session, as the service does after a while.
    void expireSessions() { control("expire=1"); }
    // How the session checks from now on answer for a session that the service knows.
    void answerActive(bool active) { control(std::string("active=") + (active ? "1" : "0")); }
    // The next answer waits that long.
    void stall(int seconds) { control("stall=" + std::to_string(seconds)); }
    // The next answer sends its head and then a blank every that many milliseconds, never coming to its
    // first element, until the client hangs up.
    void trickle(int milliseconds) { control("trickle=" + std::to_string(milliseconds)); }
    // The next call of that operation is answered by a fault, of SOAP 1.1 or 1.2.
    void failNext(const std::string& operation, int soapVersion = 1)
    {
        control("fault=" + operation + "&version=" + std::to_string(soapVersion));
    }
    // The next call of that operation is answered by a fault whose text is that many bytes, none at 0.
    void failNextSaying(const std::string& operation, size_t bytes)
    {
        control("fault=" + operation + "&bytes=" + std::to_string(bytes));
    }
    // The next answer of that operation holds, where its XML should be, a text that isn't.
    void garbleNext(const std::string& operation) { control("garble=" + operation); }
    // The service's application, where the add-in signs in, is at that address from now on.
    void signInAt(const std::string& address);
    void stop() { m_server.stop(); }

private:
    void control(const std::string& query);

    LoopbackProgram m_server{"online_library"};
};

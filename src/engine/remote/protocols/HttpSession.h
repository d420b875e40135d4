#pragma once

#include "engine/remote/protocols/Session.h"

#include <QUrl>

namespace Engine {

// What the web services share: requests below the connection's address, with its login.
class HttpSession : public Session {
public:
    using Session::Session;

protected:
    using Arguments = std::vector<std::pair<std::string_view, std::string>>;

    // The body of the reply; nothing when the server has no such thing. Arguments that the address already
    // has, such as a key, are kept.
    std::optional<std::string> find(std::string_view path, const Arguments& arguments) const;
    // The same, where that is a failure.
    std::string get(std::string_view path, const Arguments& arguments) const;

    [[noreturn]] static void FailAsBadReply();
    [[noreturn]] static void FailWithDiagnostic(std::wstring_view text);

private:
    struct Reply {
        int status = 0;
        std::string reason, body;
    };

    QUrl addressOf(std::string_view path, const Arguments& arguments) const;
    Reply request(const QUrl& address) const;
    void pause(std::chrono::milliseconds duration) const;
};

} // namespace Engine

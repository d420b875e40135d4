#pragma once

#include "engine/remote/protocols/HttpSession.h"
#include "foundation/xml/CElement.h"

namespace Engine {

// Search/Retrieve via URL, the web's counterpart of Z39.50. Use attributes are the names of its indexes.
class SruSession final : public HttpSession {
public:
    using HttpSession::HttpSession;

    std::string write(const RemoteQuery& query) const override;
    Hits search(const std::string& query) override;

    // The root of a reply. It throws for a reply that isn't XML, or that only reports a failure.
    static Orvane::CElement Checked(const std::string& reply);
    static Hits HitsIn(const Orvane::CElement& reply);
    static Records RecordsIn(const Orvane::CElement& reply, bool isMarc);

private:
    Records present(int first, int count) override;
    Orvane::CElement searchRetrieve(int first, int count) const;

    std::string m_query;
};

} // namespace Engine

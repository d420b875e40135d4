#pragma once

#include "engine/remote/protocols/HttpSession.h"

namespace Engine {

// PubMed, through the E-utilities. Its records come in the MEDLINE text format.
class EUtilitiesSession final : public HttpSession {
public:
    using HttpSession::HttpSession;

    std::string write(const RemoteQuery& query) const override;
    Hits search(const std::string& query) override;

    struct Search {
        Hits hits;
        std::string queryKey, environment;
    };
    // What the reply to a search says; no hits for a phrase that PubMed lacks. It throws for a failure.
    static Search ReadSearch(const std::string& reply, bool isPhrase);

private:
    Records present(int first, int count) override;

    std::string m_queryKey, m_environment; // By which the server remembers the search.
};

} // namespace Engine

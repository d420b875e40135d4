#pragma once

#include "engine/remote/protocols/HttpSession.h"

namespace Engine {

// Looks up a DOI at Crossref. The record is a line "name: text" for each value of the reply.
class CrossrefSession final : public HttpSession {
public:
    using HttpSession::HttpSession;

    std::string write(const RemoteQuery& query) const override;
    Hits search(const std::string& query) override;

    // The record of a reply. It throws when the reply has no work.
    static std::string RecordOf(const std::string& reply);

private:
    Records present(int first, int count) override;

    std::string m_record;
};

} // namespace Engine

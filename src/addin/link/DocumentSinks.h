#pragma once

#include "citation/IServer.h"
#include "platform/events/Event.h"

#include <map>

namespace Platform {
class EventConnection;
}

// The document sinks that the desktop application may call just now, by the ids under which it got them.
class DocumentSinks {
public:
    // Lends a sink to one peer for one call. Its reference goes when the peer releases it, and at the
    // latest with this, so a peer can neither leak it nor release it twice.
    class Loan {
    public:
        Loan(DocumentSinks& sinks, WT::IMDLSink* sink, const Platform::EventConnection& peer);
        ~Loan() { m_sinks.m_lent.erase(m_id); }
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;

        std::int64_t id() const { return m_id; }

    private:
        DocumentSinks& m_sinks;
        std::int64_t m_id;
    };

    // The reply is empty for a sink that the sender doesn't have.
    Platform::EventReply dispatch(const Platform::Event& event, const Platform::EventConnection& sender);

private:
    struct Lent {
        CBasePtr<WT::IMDLSink> sink;
        const Platform::EventConnection* peer;
    };

    std::map<std::int64_t, Lent> m_lent;
    std::int64_t m_nextId = 0;
};

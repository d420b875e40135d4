/*
 * Keeps the sinks on loan in a map by id, and answers a peer's calls on them; a Loan enters its
 * sink, and either Release or the Loan's end takes it out.
 */
#include "addin/link/DocumentSinks.h"

#include "citation/automation/Dispatch.h"

using namespace Automation;

DocumentSinks::Loan::Loan(DocumentSinks& sinks, WT::IMDLSink* sink, const Platform::EventConnection& peer)
    : m_sinks(sinks), m_id(sink ? sinks.m_nextId++ : kNoSink)
{
    if (sink)
        sinks.m_lent[m_id] = {sink, &peer};
}

Platform::EventReply DocumentSinks::dispatch(const Event& event, const Platform::EventConnection& sender)
{
    const Request request(event);
    const auto lent = m_lent.find(request.object());
    if (lent == m_lent.end() || lent->second.peer != &sender)
        return {};

    // This reference keeps the sink alive while it is being called, even if its map entry is
    // erased meanwhile.
    const CBasePtr<WT::IMDLSink> sink = lent->second.sink;
    switch (request.call<DocumentSinkCall>()) {
    case DocumentSinkCall::Release: m_lent.erase(lent); break;
    case DocumentSinkCall::GetDocName: return Reply::Result(sink->GetDocName());
    case DocumentSinkCall::GetDocID: return Reply::Result(sink->GetDocID());
    case DocumentSinkCall::GetCitations: return Reply().withParameter(1, sink->GetCitations());
    }
    return {};
}

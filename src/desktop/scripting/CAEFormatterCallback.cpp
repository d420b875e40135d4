/*
 * Turns gathered citation text, and whatever a callback writes, into complete RTF documents held
 * as strings.
 */
#include "desktop/scripting/CAEFormatterCallback.h"

#include "foundation/streams/CRTFStream.h"
#include "foundation/streams/PrintServices.h"

void CAEFormatterCallback::OnEndCite()
{
    if (!m_citation.empty())
        m_citations.push_back(WriteRtf([this](PrintStream::IStream& stream) { m_citation.writeTo(stream); }));
}

std::string WriteRtf(const std::function<void(PrintStream::IStream&)>& write)
{
    std::ostringstream bytes;
    CRTFStream stream(bytes);
    stream.Open(ReferenceListPageLayout());
    write(stream);
    // Closed before the bytes are read, so that the document is whole.
    stream.Close();
    return std::move(bytes).str();
}

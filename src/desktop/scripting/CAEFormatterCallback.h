#pragma once

#include "foundation/streams/CFormatterCallback.h"

// Writes a formatted manuscript to a stream, and keeps each of its citations as an RTF document of its own.
class CAEFormatterCallback : public CFormatterCallback {
public:
    using CFormatterCallback::CFormatterCallback;

    const std::vector<std::string>& citations() const { return m_citations; }

    void OnFormatCite(std::string_view text, const TextAttributes& attributes) override
    {
        m_citation.add(text, attributes);
    }
    void OnEndCite() override;

private:
    FormattedParagraphs m_citation;
    std::vector<std::string> m_citations;
};

// An RTF document with the margins and font of reference lists, and what `write` puts into it.
std::string WriteRtf(const std::function<void(PrintStream::IStream&)>& write);

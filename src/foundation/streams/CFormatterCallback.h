/*
 * Gathers the formatted pieces of a record in one FormattedParagraphs and writes them to the
 * stream when the record ends, not as they arrive.
 */
#pragma once

#include "foundation/streams/FormattedParagraphs.h"
#include "services/IManuscriptServiceCallback.h"

// Writes what the engine formats to a stream, which must outlive it. Citations are left to subclasses.
class CFormatterCallback : public CBaseObject<OVServices::IManuscriptServiceCallback> {
public:
    explicit CFormatterCallback(PrintStream::IStream& stream) : m_stream(stream) {}

    void OnBeginRecord() override {}
    void OnFormatText(std::string_view text, const TextAttributes& attributes) override
    {
        m_record.add(text, attributes);
    }
    void OnEndRecord() override { m_record.writeTo(m_stream); }

    void OnBeginCite(std::string_view) override {}
    // The text of a citation is dropped here. As m_record is private, a subclass can add such text
    // to the record by calling OnFormatText.
    void OnFormatCite(std::string_view, const TextAttributes&) override {}
    void OnEndCite() override {}

private:
    PrintStream::IStream& m_stream;
    FormattedParagraphs m_record;
};

inline CBasePtr<CFormatterCallback> MakeFormatterCallback(PrintStream::IStream& stream)
{
    return CreateInstance<CFormatterCallback>(stream);
}

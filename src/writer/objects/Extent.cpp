/*
 * Works out an extent's story and span at the time of asking.
 */
#include "writer/objects/Extent.h"

namespace Writer {

Extent Extent::whole(OpenDocumentPtr document, Story& story)
{
    Extent extent(std::move(document), story, {});
    extent.m_isWhole = true;
    return extent;
}

Story& Extent::story() const
{
    if (!m_document->isOpen() || !m_span.story().isPresent())
        ThrowDeleted();
    return m_span.story();
}

Span Extent::span() const
{
    // story() is asked even for a plain span, so that a dead extent throws.
    const int length = story().length();
    return m_isWhole ? Span{0, length} : m_span.span();
}

} // namespace Writer

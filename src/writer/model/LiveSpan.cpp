#include "writer/model/LiveSpan.h"

namespace Writer {

// An insertion at a collapsed span pushes its start beyond its end; the end is what counts then.
Span LiveSpan::span() const
{
    const int end = Anchors::positionOf(m_end);
    return m_story->clamp({std::min(Anchors::positionOf(m_start), end), end});
}

void LiveSpan::set(Story& story, Span span)
{
    detach();
    attach(story, span);
}

void LiveSpan::attach(Story& story, Span span)
{
    span = story.clamp(span);
    m_story = &story;
    m_start = story.m_starts.add(span.start);
    m_end = story.m_ends.add(span.end);
}

void LiveSpan::detach()
{
    m_story->m_starts.remove(m_start);
    m_story->m_ends.remove(m_end);
}

} // namespace Writer

/*
 * Keeps a span up to date in one of two states: linked into its story's list of unanchored spans,
 * or held by a pair of anchors. A set `m_end` tells the second from the first.
 */
#include "writer/model/LiveSpan.h"

#include <utility>

namespace Writer {

// An insertion at a collapsed span pushes its start beyond its end; the end is what counts then.
Span LiveSpan::span() const
{
    if (!m_end)
        return m_story->clamp(m_unanchored);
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
    m_story = &story;
    m_unanchored = story.clamp(span);
    m_start = m_end = nullptr;
    m_previous = nullptr;
    m_next = std::exchange(story.m_unanchored, this);
    if (m_next)
        m_next->m_previous = this;
}

void LiveSpan::detach()
{
    if (m_end) {
        m_story->m_starts.remove(m_start);
        m_story->m_ends.remove(m_end);
        return;
    }
    (m_previous ? m_previous->m_next : m_story->m_unanchored) = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
}

// Leaves the neighbours and the head of the list untouched, so the whole list must be given up
// together, and `m_next` read before the call.
void LiveSpan::anchor()
{
    m_start = m_story->m_starts.add(m_unanchored.start);
    m_end = m_story->m_ends.add(m_unanchored.end);
    m_previous = m_next = nullptr;
}

} // namespace Writer

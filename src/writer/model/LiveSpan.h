#pragma once

#include "writer/model/Story.h"

namespace Writer {

// A span that follows the edits of its story, which must outlive it. Text inserted at either end stays
// outside; a collapsed span stays in front of it.
class LiveSpan {
public:
    LiveSpan(Story& story, Span span) { attach(story, span); }
    LiveSpan(const LiveSpan& other) : LiveSpan(other.story(), other.span()) {}
    LiveSpan& operator=(const LiveSpan&) = delete;
    ~LiveSpan() { detach(); }

    Story& story() const { return *m_story; }
    Span span() const;
    void set(Story& story, Span span);
    void set(Span span) { set(*m_story, span); }

private:
    void attach(Story& story, Span span);
    void detach();

    Story* m_story;
    Anchors::Anchor* m_start;
    Anchors::Anchor* m_end;
};

} // namespace Writer

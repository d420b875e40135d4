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
    friend class Story;

    void attach(Story& story, Span span);
    void detach();
    // Most spans are read and let go of before their story changes, and take no anchors: those that are still
    // held take them just before it does.
    void anchor();

    Story* m_story;
    Span m_unanchored; // Until the anchors are made.
    Anchors::Anchor* m_start = nullptr;
    Anchors::Anchor* m_end = nullptr;
    // Among the story's spans that have no anchors yet.
    LiveSpan* m_previous = nullptr;
    LiveSpan* m_next = nullptr;
};

} // namespace Writer

#pragma once

#include "writer/objects/Failures.h"
#include "writer/objects/OpenDocument.h"

namespace Writer {

// The stretch of an open document that an object of the model stands for. It keeps the document alive.
class Extent {
public:
    Extent(OpenDocumentPtr document, Story& story, Span span)
        : m_document(std::move(document)), m_span(story, span)
    {
    }
    // Stays the whole story, whatever is added at its ends.
    static Extent whole(OpenDocumentPtr document, Story& story);

    OpenDocument& document() const { return *m_document; }
    // These two throw when the document is closed or the story has gone.
    Story& story() const;
    Span span() const;
    bool isWhole() const { return m_isWhole; }
    void set(Span span) { m_span.set(span); }

    // Another span of the same story.
    Extent at(Span span) const { return {m_document, story(), span}; }

private:
    OpenDocumentPtr m_document;
    LiveSpan m_span;
    bool m_isWhole = false;
};

// A collection whose members have to be searched for. They are kept until the document changes.
template <class Interface, class Member>
class SearchedCollection : public CBaseObject<Interface> {
public:
    explicit SearchedCollection(const Extent& extent) : m_extent(extent) {}

    int Count() override { return static_cast<int>(members().size()); }

protected:
    virtual std::vector<Member> search() const = 0;
    Member member(int index) { return members()[CheckedIndex(index, Count())]; }
    void forget() { m_revision = 0; }

    Extent m_extent;

private:
    const std::vector<Member>& members()
    {
        if (const std::uint64_t now = m_extent.document().content().revision(); now != m_revision) {
            m_members = search();
            m_revision = now;
        }
        return m_members;
    }

    std::vector<Member> m_members;
    std::uint64_t m_revision = 0;
};

} // namespace Writer

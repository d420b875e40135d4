#pragma once

#include "writer/model/Span.h"
#include "writer/model/SumTree.h"

namespace Writer {

// Positions that follow the edits of a story. Each is held as its distance from the one before, so an edit
// changes one distance and not every later position.
class Anchors {
    struct Gap {
        int length;
        int sum() const { return length; }
    };

public:
    using Anchor = SumTree<Gap>::Node;
    // What an anchor does when text is inserted exactly at it.
    enum class Gravity { StaysInFront, MovesBehind };

    explicit Anchors(Gravity gravity) : m_gravity(gravity) {}

    Anchor* add(int position);
    void remove(Anchor* anchor);
    static int positionOf(const Anchor* anchor) { return anchor->before() + anchor->item.length; }
    void follow(TextChange change);

private:
    Anchor* firstBeyond(int position) const;
    void resize(Anchor* anchor, int length);

    SumTree<Gap> m_gaps;
    Gravity m_gravity;
};

} // namespace Writer

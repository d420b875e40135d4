/*
 * Keeps positions in step with edits by storing the gaps between them in a sum tree, where
 * changing one gap shifts every later anchor.
 */
#include "writer/model/Anchors.h"

namespace Writer {

// Anchors at 3 and 10 are the gaps 3 and 7; adding 5 inserts a gap of 2 and cuts the 7 to 5.
Anchors::Anchor* Anchors::add(int position)
{
    Anchor* next = firstBeyond(position);
    const int gap = position - (next ? next->before() : m_gaps.total());
    if (next)
        resize(next, next->item.length - gap);
    return m_gaps.insert(next, {gap});
}

void Anchors::remove(Anchor* anchor)
{
    if (Anchor* next = anchor->next())
        resize(next, next->item.length + anchor->item.length);
    m_gaps.erase(anchor);
}

// Anchors at the two ends of replaced text stay at the ends of the new; those between go to its start.
void Anchors::follow(TextChange change)
{
    // Searching beyond the position before takes in an anchor exactly at the insertion, which then
    // moves.
    const bool pushed = change.removed == 0 && m_gravity == Gravity::MovesBehind;
    Anchor* anchor = firstBeyond(change.position - (pushed ? 1 : 0));
    if (!anchor)
        return;
    int was = anchor->before();
    // Here was runs through the old positions, and previous is the new position of the anchor
    // before. Replacing 4 characters at 10 by 1 takes anchors at 12 and 20 to 10 and 17.
    for (int previous = was; anchor; anchor = anchor->next()) {
        was += anchor->item.length;
        if (was >= change.position + change.removed) {
            resize(anchor, was - change.removed + change.inserted - previous);
            return;
        }
        resize(anchor, change.position - previous);
        previous = change.position;
    }
}

Anchors::Anchor* Anchors::firstBeyond(int position) const
{
    return m_gaps.firstWhere([position](int through) { return through > position; });
}

void Anchors::resize(Anchor* anchor, int length)
{
    anchor->item.length = length;
    m_gaps.refresh(anchor);
}

} // namespace Writer

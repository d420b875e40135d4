/*
 * Turns a press into one of a few states kept in members: a hand scroll, a drag of the selected
 * area, a drag of a note, or a pick that waits for the release. Moves go to the state that is set,
 * and the release ends it. While a note is dragged its data is changed directly, and finishDrag
 * then records the whole drag as one edit. Page coordinates grow upwards, so the top edge in a
 * mask is the high y, which QRectF calls bottom(). Steps are worked out from the values at the
 * press, so rounding doesn't add up.
 */
#include "desktop/pdf/annotations/NoteLayer.h"

#include "desktop/pdf/annotations/NoteCommands.h"
#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TidyText.h"
#include "widgets/Icons.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <map>

// What the tools do with the mouse and the keys: picking, making, moving, resizing and joining notes, and the
// cursor that says which of them a press would do.

namespace {

QString local(const char* text)
{
    return Common::qLocalString(text);
}

QString cleaned(const QString& text)
{
    // Unmapped characters go first, so that the spacing is tidied on the text as it will stand.
    return QString::fromStdWString(stringByTidyingSpace(stringByRemovingUnmapped(text.toStdWString())));
}

// In page units. It is the least side that resizedAxis and resizedSquare give, and the side of the
// square in which a drawn note starts.
constexpr double kMinimumSize = 8;

// The note tool's cursor: the arrow, with the icon of the kind of note that a press makes under it.
const QCursor& noteToolCursor(NoteKind kind)
{
    // Each kind's cursor is drawn once and kept. The returned reference stays good when other
    // kinds are added, since a map doesn't move its elements.
    static std::map<NoteKind, QCursor> made;
    if (const auto found = made.find(kind); found != made.end())
        return found->second;
    const auto tool = std::ranges::find(kNoteTools, kind, &NoteTool::kind);
    const QIcon icon = LoadIcon(tool != std::end(kNoteTools) ? tool->command->icon : "draw-freehand");
    constexpr int kIcon = 16;
    // Room for both: the arrow ends near row 20, and the icon starts at 40 - 16 - 1 = 23. The
    // arrow's tip at (1, 1) is also the hot spot given to the cursor below.
    QPixmap cursor(24, 40);
    cursor.fill(Qt::transparent);
    QPainter painter(&cursor);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 19.5}, {10.5, 18.5}, {7.5, 12}, {12.5, 12}};
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow, int(std::size(arrow)));
    // On a white ground, so that it shows over any page.
    const QRect place(3, cursor.height() - kIcon - 1, kIcon, kIcon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRoundedRect(place.adjusted(-1, -1, 1, 1), 2, 2);
    painter.drawPixmap(place, icon.pixmap(kIcon, kIcon));
    // The painter lets go of the pixmap before the cursor takes a copy of it.
    painter.end();
    return made.emplace(kind, QCursor(cursor, 1, 1)).first->second;
}

// One axis of a rectangle that is resized by delta: the high edge moves, else the low one, within min and max
// and to no less than the least size. The origin and the size.
std::pair<double, double> resizedAxis(double origin, double size, double delta, bool low, bool high,
                                      double min, double max)
{
    if (high) {
        // From origin 100 and size 50 with max 200, a delta of 80 would reach 230, so the size
        // becomes 100. A delta of -60 gives -10, which is raised to 8. The least size wins over
        // the page's edge.
        double grown = origin + size + delta > max ? max - origin : size + delta;
        return std::pair(origin, std::max(grown, kMinimumSize));
    }
    if (low) {
        const double moved = std::max(origin + delta, min);
        const double size2 = origin + size - moved;
        // The high edge stays where it was: origin 100, size 50 and delta 45 would leave 5, so the
        // result is origin 142 and size 8, still ending at 150.
        if (size2 < kMinimumSize)
            return std::pair(origin + size - kMinimumSize, kMinimumSize);
        return std::pair(moved, size2);
    }
    return std::pair(origin, size);
}

// The rectangle resized by the edges of the mask as a square, within the page.
QRectF resizedSquare(const QRectF& initial, QPointF d, int mask, const QRectF& page)
{
    const double x = initial.x(), y = initial.y(), w = initial.width(), h = initial.height();
    // An edge of the mask changes its side outwards: d.x adds to the width at the right edge and
    // takes from it at the left. A side with no edge held keeps its size.
    const double w2 = mask & kRightEdge  ? std::max(kMinimumSize, w + d.x())
                      : mask & kLeftEdge ? std::max(kMinimumSize, w - d.x())
                                         : w;
    const double h2 = mask & kTopEdge      ? std::max(kMinimumSize, h + d.y())
                      : mask & kBottomEdge ? std::max(kMinimumSize, h - d.y())
                                           : h;
    const bool horizontal = mask & (kLeftEdge | kRightEdge), vertical = mask & (kBottomEdge | kTopEdge);
    // A corner follows the longer side. A single edge sets both sides: 100 by 40 with the right
    // edge moved by 10 becomes 110 by 110.
    double s = horizontal && vertical ? std::max(w2, h2) : horizontal ? w2 : h2;
    // The side is cut to the room in the direction in which the square grows, once for each page
    // edge. A later cut can't undo an earlier one, since the side is at least the minimum here and
    // a cut makes it no longer. At x 500 on a page that ends at 612, a side of 150 becomes 112.
    if (!(mask & kLeftEdge) && x + s > page.right())
        s = std::max(kMinimumSize, page.right() - x);
    if (mask & kLeftEdge && x + w - s < page.left())
        s = std::max(kMinimumSize, x + w - page.left());
    if (!(mask & kBottomEdge) && y + s > page.bottom())
        s = std::max(kMinimumSize, page.bottom() - y);
    if (mask & kBottomEdge && y + h - s < page.top())
        s = std::max(kMinimumSize, y + h - page.top());
    // With a low edge held the origin is counted back from the high edge, which so stays in place.
    return QRectF(mask & kLeftEdge ? x + w - s : x, mask & kBottomEdge ? y + h - s : y, s, s);
}

// The select tool's rectangle that Shift keeps square: its side follows the edges held, as far as the
// page's edges, with the corner or edge across from them where it was; drawn back past that, it turns over.
QRectF squareArea(const QRectF& initial, QPointF d, int mask, const QRectF& page)
{
    // What one direction needs, so that the same steps serve x and y.
    struct Axis {
        double origin, size, moved; // the moved size may be negative: the rectangle turned over
        bool low, high;             // the edges held
        double least, most;         // the page's
    };
    const Axis x{.origin = initial.x(),
                 .size = initial.width(),
                 .moved = initial.width() + (mask & kRightEdge  ? d.x()
                                             : mask & kLeftEdge ? -d.x()
                                                                : 0),
                 .low = bool(mask & kLeftEdge),
                 .high = bool(mask & kRightEdge),
                 .least = page.left(),
                 .most = page.right()};
    const Axis y{.origin = initial.y(),
                 .size = initial.height(),
                 .moved = initial.height() + (mask & kTopEdge      ? d.y()
                                              : mask & kBottomEdge ? -d.y()
                                                                   : 0),
                 .low = bool(mask & kBottomEdge),
                 .high = bool(mask & kTopEdge),
                 .least = page.top(),
                 .most = page.bottom()};
    // An axis with no edge held still takes the common side, running from its low edge, but it has
    // no say in how long that side is.
    const bool horizontal = x.low || x.high, vertical = y.low || y.high;
    double side = horizontal && vertical ? std::max(std::abs(x.moved), std::abs(y.moved))
                  : horizontal           ? std::abs(x.moved)
                                         : std::abs(y.moved);
    for (const Axis* axis : {&x, &y}) {
        // Whether the square runs from the edge that stays towards the page's most.
        const double staying = axis->low ? axis->origin + axis->size : axis->origin;
        // Held by the high edge, the square runs forward until its moved size turns negative; held
        // by the low edge it is the reverse. Origin 100 and size 50 with the right edge moved by
        // -80 give a moved size of -30, so the square runs back from 100 to 70.
        const bool forward = (axis->moved >= 0) != axis->low;
        // The least room over both axes, since cutting one axis alone would leave the area no
        // longer square.
        side = std::min(side, forward ? axis->most - staying : staying - axis->least);
    }
    const auto origin = [side](const Axis& axis) {
        const double staying = axis.low ? axis.origin + axis.size : axis.origin;
        return (axis.moved >= 0) != axis.low ? staying : staying - side;
    };
    return {origin(x), origin(y), side, side};
}

// The cursor over the handle of the edges in the mask, on a page turned by the rotation; none off the
// handles.
std::optional<Qt::CursorShape> resizeCursor(int mask, int rotation)
{
    // A quarter turn shows a page's left edge at the top or the bottom, so the cursors swap; a
    // half turn leaves each edge in its direction.
    const bool upright = rotation % 180 == 0;
    switch (mask) {
    case kLeftEdge:
    case kRightEdge: return upright ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    case kBottomEdge:
    case kTopEdge: return upright ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    case kLeftEdge | kBottomEdge:
    case kRightEdge | kTopEdge: return upright ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    case kRightEdge | kBottomEdge:
    case kLeftEdge | kTopEdge: return upright ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    default: return std::nullopt;
    }
}

} // namespace

// The note under the pointer, or null. It goes by the nearest page, so the part of a note or a
// handle that lies just off the page can be picked too.
std::shared_ptr<PdfNote> NoteLayer::pick(const PdfPointer& pointer) const
{
    if (!m_notes || pointer.nearestPage < 0 || m_hideNotes)
        return nullptr;
    const int page = pointer.nearestPage;
    const std::shared_ptr<PdfNote> active = m_active.lock();
    // The handles of the active note come first, even under another note.
    if (active && !m_editor && m_notes->pageOf(active.get()) == page && active->isResizable() &&
        active->resizeHandle(pointer.point, scale()) != kNoEdge)
        return active;
    const std::vector<std::shared_ptr<PdfNote>>& notes = m_notes->notes(page);
    // From the last to the first, since the last is painted on top.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
        // A hidden note can't be picked, moved or deleted.
        if (!(*note)->data().shouldDisplay || (m_editor && *note == m_edited.lock()))
            continue;
        if ((*note)->hitTest(pointer.point))
            return *note;
    }
    return nullptr;
}

// Replaces two notes of a kind by one that covers both, and returns it. Markup is built again from
// the lines of both and ink from their paths, and the colour is the active note's. For other
// kinds, or when no note comes of the lines, it returns null before anything is changed, and
// pressNote goes on to pick the other note.
std::shared_ptr<PdfNote> NoteLayer::joined(const std::shared_ptr<PdfNote>& active,
                                           const std::shared_ptr<PdfNote>& other, int page)
{
    std::shared_ptr<PdfNote> note;
    if (active->isMarkup()) {
        std::vector<PdfNote::TextLine> lines;
        for (const auto& source : {active, other})
            for (const QRectF& rect : source->lineRects())
                lines.push_back({rect, QStringLiteral("x"), source->writing()});
        // Coordinates grow upwards, so the greatest comes first and the texts are joined from the
        // top of the page down.
        std::sort(lines.begin(), lines.end(),
                  [](const auto& a, const auto& b) { return a.bounds.top() > b.bounds.top(); });
        note = PdfNote::fromLines(active->kind(), lines, m_view.document()->rotation(page));
        if (note) {
            QStringList texts;
            for (const PdfNote::TextLine& line : lines)
                texts << m_view.document()->textIn(page, line.bounds.adjusted(-1, -1, 1, 1));
            note->setString(cleaned(texts.join(u' ')));
        }
    } else if (active->kind() == NoteKind::Ink) {
        note = PdfNote::fromPaths(active->pagePaths() + other->pagePaths());
        NoteData data = note->data();
        data.contents = active->string();
        data.border = active->data().border;
        note->setData(data);
    }
    if (!note)
        return nullptr;
    // Read again from the new note, so that the bounds and the other data just built are kept and
    // the colour alone changes.
    NoteData data = note->data();
    data.color = active->data().color;
    note->setData(data);
    note->registerUserName();
    // The macro makes the two removals and the addition one step of undo. The active note is let
    // go first, so that the layer doesn't point to a note that is no longer on the page.
    m_notes->beginMacro(local("Join Notes"));
    setActiveNote(nullptr);
    m_notes->removeNote(other, local("Remove Note"));
    m_notes->removeNote(active, local("Remove Note"));
    m_notes->addNote(note, page, local("Add Note"));
    m_notes->endMacro();
    return note;
}

// True when the layer takes the press; false leaves it to the caller, as for selecting text. The
// order decides: the select tool comes before the notes, a note under the pointer before making a
// new one, and scrolling by hand comes last.
bool NoteLayer::mousePress(const PdfPointer& pointer)
{
    QMouseEvent* event = pointer.event;
    // Cleared for any button, so that a pick left from an earlier press can't be made by this
    // one's release.
    m_pendingPick.reset();
    if (!event || event->button() != Qt::LeftButton || !m_notes)
        return false;
    // This also takes the focus from an open editor, whose text eventFilter then commits.
    m_view.setFocus();
    m_pressPoint = event->position();
    if (m_tool == Tool::Select)
        return pressSelection(pointer);
    if (std::shared_ptr<PdfNote> candidate = pick(pointer))
        return pressNote(pointer, std::move(candidate));
    // Markup kinds are left out because they aren't drawn: mouseRelease makes them from the
    // selected text.
    if (m_tool == Tool::Note && canEdit() && pointer.page >= 0 && !isMarkupKind(m_kind)) {
        setActiveNote(nullptr);
        m_view.clearSelection();
        return startDrag(pointer, nullptr, true);
    }
    setActiveNote(nullptr);
    if (event->modifiers() == Qt::NoModifier && isBlank(pointer) &&
        (m_tool == Tool::Text || isMarkupKind(m_kind))) {
        m_view.clearSelection();
        m_handScroll = event->position().toPoint();
        // Kept with the press point, so that mouseMove can set the bars from where they stood
        // instead of adding up small moves.
        m_scrollAtPress = {m_view.horizontalScrollBar()->value(), m_view.verticalScrollBar()->value()};
        m_view.viewport()->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    return false;
}

bool NoteLayer::pressSelection(const PdfPointer& pointer)
{
    m_view.clearSelection();
    // A press off the pages is taken but starts no drag, and the rectangle stays as it is.
    if (pointer.page < 0)
        return true;
    AreaDrag drag;
    drag.press = pointer.point;
    // A press on another page takes the rectangle there, as much of it as that page holds, where a press
    // inside it moves it.
    if (m_selectionPage != pointer.page && m_selectionPage >= 0) {
        update(m_selectionPage, pageBox(m_selectionPage));
        update(pointer.page, pageBox(pointer.page));
        // When nothing of it falls on the new page the rectangle is empty, and the press counts as
        // the start of a new one.
        m_selectionRect = intersectionRect(m_selectionRect, pageBox(pointer.page));
    }
    drag.existed = !m_selectionRect.isEmpty();
    m_selectionPage = pointer.page;
    drag.mask = drag.existed ? resizeHandleForPoint(pointer.point, m_selectionRect, 4 / scale()) : kNoEdge;
    // Away from the rectangle and its handles, a new one starts with no size at the press. Its
    // right and bottom edges follow the mouse, and areaStep turns it over when the drag goes the
    // other way. A press inside leaves the mask empty, which moves the rectangle.
    if (drag.mask == kNoEdge && !pointInRect(pointer.point, m_selectionRect)) {
        m_selectionRect = QRectF(pointer.point, QSizeF(0, 0));
        drag.mask = kRightEdge | kBottomEdge;
        drag.existed = false;
        update(m_selectionPage, pageBox(m_selectionPage));
    }
    drag.initial = m_selectionRect;
    m_areaDrag = drag;
    // The hand holds the rectangle it moves; a resize keeps its handle's cursor for the whole drag.
    const int rotation = m_view.document() ? m_view.document()->rotation(pointer.page) : 0;
    m_view.viewport()->setCursor(resizeCursor(drag.mask, rotation).value_or(Qt::ClosedHandCursor));
    return true;
}

bool NoteLayer::pressNote(const PdfPointer& pointer, std::shared_ptr<PdfNote> candidate)
{
    const int page = pointer.nearestPage;
    const std::shared_ptr<PdfNote> active = m_active.lock();
    const Qt::KeyboardModifiers modifiers = pointer.event->modifiers();
    // A note that can't be edited can still be made active, but no drag starts.
    if (!canEdit()) {
        setActiveNote(candidate);
        return true;
    }
    if (modifiers & Qt::AltModifier && candidate->isMovable()) {
        // The copy goes through the note's properties, so it shares nothing with the note itself.
        // It is added at once, and it is the copy that the drag then moves.
        std::shared_ptr<PdfNote> copy = PdfNote::fromProperties(candidate->properties(page));
        if (!copy)
            return true;
        copy->registerUserName();
        m_notes->addNote(copy, page, local("Add Note"));
        setActiveNote(copy);
        return startDrag(pointer, copy, false);
    }
    if (modifiers & Qt::ShiftModifier && active && candidate != active &&
        m_notes->pageOf(active.get()) == page && active->kind() == candidate->kind()) {
        if (std::shared_ptr<PdfNote> join = joined(active, candidate, page)) {
            setActiveNote(join);
            return true;
        }
    }
    if (candidate->isMarkup() && (m_tool == Tool::Text || (m_tool == Tool::Note && isMarkupKind(m_kind)))) {
        // A press on a highlight that drags selects its text instead, which a markup tool then marks.
        m_pendingPick = candidate;
        // False lets the view start selecting text. If the mouse moves as far as a drag, mouseMove
        // drops the pick; if not, mouseRelease makes the note active.
        return false;
    }
    setActiveNote(candidate);
    if (candidate->isMovable())
        return startDrag(pointer, candidate, false);
    return true;
}

// Sets up the drag that dragStep and finishDrag work on. For a new note the pointer is null. A
// text note is made here at once, while the kinds that are drawn out wait for the first move, so
// that a mere click makes none of them.
bool NoteLayer::startDrag(const PdfPointer& pointer, std::shared_ptr<PdfNote> note, bool isNew)
{
    Drag drag;
    drag.page = pointer.nearestPage;
    drag.press = pointer.point;
    drag.isNew = isNew;
    const QPointF r(std::round(pointer.point.x()), std::round(pointer.point.y()));
    if (isNew) {
        if (m_kind == NoteKind::Text) {
            // Centred on the rounded press: (100.4, 200.6) gives a square of 24 from (88, 189).
            // Setting moved lets a click count as having placed it.
            note = newNote(NoteKind::Text, drag.page, QRectF(r.x() - 12, r.y() - 12, 24, 24), QString());
            m_notes->insertNote(note, drag.page, m_notes->notes(drag.page).size());
            m_active = note;
            drag.moved = true;
        } else if (m_kind == NoteKind::Line) {
            // Drawn from where the press was to where the mouse goes: its end, and its arrow, follow it.
            drag.mask = kRightEdge;
            drag.start = drag.end = r;
        } else if (m_kind == NoteKind::Ink) {
            return true;
        } else {
            drag.mask = kRightEdge | kBottomEdge;
        }
    }
    if (note) {
        drag.note = note;
        // The page and the data before the drag are kept for undo, since the drag changes the note
        // itself.
        drag.pageBefore = m_notes->pageOf(note.get());
        drag.before = note->data();
        // No handle under the press means that the note is moved and not resized.
        if (!isNew)
            drag.mask = note->resizeHandle(pointer.point, scale());
        if (note->kind() == NoteKind::Line) {
            drag.start = note->pageStart();
            drag.end = note->pageEnd();
        }
        // The place within the note where it was taken hold of, which moveStep keeps under the
        // pointer.
        drag.offset = pointer.point - note->bounds().topLeft();
    } else {
        drag.pageBefore = drag.page;
    }
    m_drag = drag;
    m_dragPosition.reset();
    // The timer runs for moves alone, since a resize stays on its page and doesn't scroll the
    // view.
    if (drag.mask == kNoEdge)
        m_autoScroll->start();
    // The hand holds the note it moves; a resize, or a note being drawn out, shows its handle's cursor.
    showDragCursor();
    return true;
}

// Needs m_drag to be set, so startDrag stores the drag before it calls this.
void NoteLayer::showDragCursor()
{
    const int rotation = m_view.document() ? m_view.document()->rotation(m_drag->page) : 0;
    m_view.viewport()->setCursor(resizeCursor(m_drag->mask, rotation).value_or(Qt::ClosedHandCursor));
}

bool NoteLayer::isBlank(const PdfPointer& pointer) const
{
    if (pointer.page < 0 || !m_view.document())
        return false;
    // Text close by counts too, so that a press slightly beside a word selects and doesn't scroll.
    // For the point (300, 400) the page is searched from 260 to 340 across and from 350 to 450 up.
    const QRectF around(pointer.point.x() - 40, pointer.point.y() - 50, 80, 100);
    return m_view.document()->textIn(pointer.page, around).isEmpty() && !pick(pointer);
}

bool NoteLayer::mouseMove(const PdfPointer& pointer)
{
    if (m_handScroll && pointer.event) {
        const QPoint moved = pointer.event->position().toPoint() - *m_handScroll;
        // The bars go against the mouse, so that the page follows it: 30 to the right takes a bar
        // from 200 to 170.
        m_view.horizontalScrollBar()->setValue(m_scrollAtPress.x() - moved.x());
        m_view.verticalScrollBar()->setValue(m_scrollAtPress.y() - moved.y());
        return true;
    }
    if (m_areaDrag) {
        areaStep(pointer);
        return true;
    }
    if (m_drag) {
        if (m_drag->mask == kNoEdge && pointer.event) {
            m_dragPosition = pointer.event->position();
            // Once the view has scrolled, the pointer's page position is out of date, so it is
            // worked out again from the place in the viewport.
            if (autoScroll(*m_dragPosition)) {
                dragStep(m_view.pointerAt(*m_dragPosition, pointer.event));
                return true;
            }
        }
        dragStep(pointer);
        return true;
    }
    if (pointer.event && (pointer.event->buttons() & Qt::LeftButton)) {
        // The button is down but the layer has no drag, so this may be text being selected. Past
        // the system's drag distance it is no longer a click, and the pick is dropped.
        if ((pointer.event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            m_pendingPick.reset();
        return false;
    }
    // Where the notes have nothing to show, the view sets its own cursor.
    return setCursorFor(pointer);
}

void NoteLayer::dragStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    if (!drag.note) {
        // A new note is made once the mouse moves.
        const QRectF start(std::round(drag.press.x()) - 4, std::round(drag.press.y()) - 4, kMinimumSize,
                           kMinimumSize);
        drag.note = newNote(m_kind, drag.page, start, QString());
        if (!drag.note)
            return;
        // Put in directly, so that it shows while it is drawn; finishDrag takes it out and adds it
        // again as an edit.
        m_notes->insertNote(drag.note, drag.page, m_notes->notes(drag.page).size());
        drag.before = drag.note->data();
        drag.pageBefore = drag.page;
        m_active = drag.note;
        if (m_kind == NoteKind::Line) {
            NoteData data = drag.note->data();
            // A line's ends are kept relative to the corner of its bounds. A press at (100, 200)
            // has its square at (96, 196), so both ends start at (4, 4).
            data.startPoint = drag.start - start.topLeft();
            data.endPoint = drag.end - start.topLeft();
            drag.note->setData(data);
        }
        drag.offset = drag.press - start.topLeft();
        drag.before = drag.note->data();
    }
    // Taken before the step, so that the place the note leaves is painted again as well as the one
    // it comes to.
    const QRectF old = drag.note->displayRect();
    const int oldPage = m_notes->pageOf(drag.note.get());
    drag.moved = true;
    if (drag.mask == kNoEdge)
        moveStep(pointer);
    else if (drag.note->kind() == NoteKind::Line)
        lineStep(pointer);
    else
        resizeStep(pointer);
    const int page = m_notes->pageOf(drag.note.get());
    // Four pixels of the view at any zoom, for what is drawn around the note, such as its handles.
    const double margin = 4 / scale();
    if (page == oldPage) {
        update(page, old.united(drag.note->displayRect()).adjusted(-margin, -margin, margin, margin));
    } else {
        update(oldPage, old.adjusted(-margin, -margin, margin, margin));
        update(page, drag.note->displayRect().adjusted(-margin, -margin, margin, margin));
    }
}

// Scrolls by as far as the position lies beyond the viewport, so the further out, the faster. It
// returns whether a bar really moved: inside the viewport, or at the end of the bars, nothing
// changes and the result is false.
bool NoteLayer::autoScroll(QPointF position)
{
    const QRect shown = m_view.viewport()->rect();
    const auto beyond = [](double at, int first, int last) {
        // Rounded away from zero, so that the least step outside scrolls: 12.3 pixels past the
        // last one give 13, and half a pixel before the first gives -1.
        return at < first ? int(std::floor(at - first)) : at > last ? int(std::ceil(at - last)) : 0;
    };
    const int dx = beyond(position.x(), shown.left(), shown.right());
    const int dy = beyond(position.y(), shown.top(), shown.bottom());
    QScrollBar& horizontal = *m_view.horizontalScrollBar();
    QScrollBar& vertical = *m_view.verticalScrollBar();
    const QPoint before(horizontal.value(), vertical.value());
    horizontal.setValue(horizontal.value() + dx);
    vertical.setValue(vertical.value() + dy);
    return QPoint(horizontal.value(), vertical.value()) != before;
}

// Goes on scrolling while the mouse is held still outside the viewport, where no move events come.
// The note is stepped along each time, as the page has moved beneath the pointer.
void NoteLayer::autoScrollStep()
{
    if (!m_drag || m_drag->mask != kNoEdge) {
        m_autoScroll->stop();
        return;
    }
    if (m_dragPosition && m_drag->note && autoScroll(*m_dragPosition))
        dragStep(m_view.pointerAt(*m_dragPosition));
}

void NoteLayer::moveStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    const int page = pointer.nearestPage;
    if (page < 0)
        return;
    if (page != m_notes->pageOf(drag.note.get())) {
        // The change of page is made directly and isn't recorded here. The drag's pageBefore still
        // names the page it came from, which finishDrag passes on for undo.
        m_notes->takeNote(drag.note);
        m_notes->insertNote(drag.note, page, m_notes->notes(page).size());
        drag.page = page;
        if (m_editor)
            placeEditor();
    }
    const QRectF bounds = drag.note->bounds();
    // Whole page units: held 10 from its left side, with the pointer at 150.3, the note starts at
    // 140.
    const QPointF origin(std::round(pointer.point.x() - drag.offset.x()),
                         std::round(pointer.point.y() - drag.offset.y()));
    const QRectF moved = constrainRect(QRectF(origin, bounds.size()), pageBox(page));
    NoteData data = drag.note->data();
    data.bounds = moved;
    drag.note->setData(data);
}

void NoteLayer::resizeStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    // A new note grows from a point without size at the press, and an existing one from its bounds
    // before the drag, not from those of the last step.
    const QRectF initial = drag.isNew ? QRectF(std::round(drag.press.x()), std::round(drag.press.y()), 0, 0)
                                      : drag.before.bounds;
    const QRectF page = pageBox(drag.page);
    const QPointF d = pointer.point - drag.press;
    // A reference, so that a change of side is kept in the drag, where showDragCursor reads it.
    int& mask = drag.mask;
    if (initial.size().isNull()) {
        // Drawn back past the press point, the note grows on the other side, and the cursor turns with it.
        const int turned = (d.y() > 0 ? kTopEdge : kBottomEdge) | (d.x() >= 0 ? kRightEdge : kLeftEdge);
        if (turned != mask) {
            mask = turned;
            showDragCursor();
        }
    }
    QRectF r;
    if (pointer.event && (pointer.event->modifiers() & Qt::ShiftModifier)) {
        r = resizedSquare(initial, d, mask, page);
    } else {
        // For a new note pressed at (100, 200) and drawn to (160, 150), x gives origin 100 and
        // size 60, and y, held by its low edge, origin 150 and size 50.
        const auto [nx, nw] = resizedAxis(initial.x(), initial.width(), d.x(), mask & kLeftEdge,
                                          mask & kRightEdge, page.left(), page.right());
        const auto [ny, nh] = resizedAxis(initial.y(), initial.height(), d.y(), mask & kBottomEdge,
                                          mask & kTopEdge, page.top(), page.bottom());
        r = QRectF(nx, ny, nw, nh);
    }
    NoteData data = drag.note->data();
    data.bounds = integralRect(r);
    drag.note->setData(data);
}

void NoteLayer::lineStep(const PdfPointer& pointer)
{
    Drag& drag = *m_drag;
    // The left edge in the mask stands for the line's start and the right one for its end,
    // whichever way the line runs on the page.
    const bool movesStart = drag.mask & kLeftEdge;
    QPointF moving = (movesStart ? drag.start : drag.end) + (pointer.point - drag.press);
    moving = constrainPointInRect(moving, pageBox(drag.page));
    moving = QPointF(std::floor(moving.x()), std::floor(moving.y()));
    const QPointF other = movesStart ? drag.end : drag.start;
    if (pointer.event && (pointer.event->modifiers() & Qt::ShiftModifier)) {
        QPointF d = moving - other;
        // Shift holds the line upright, level or at 45 degrees. (10, 30) becomes (0, 30), as 0.4 *
        // 30 is more than 10, while (20, 30) is near neither axis and becomes (20, 20). No part of
        // the offset grows, so the end isn't carried further out.
        if (0.4 * std::abs(d.y()) > std::abs(d.x()))
            d.setX(0);
        else if (0.4 * std::abs(d.x()) > std::abs(d.y()))
            d.setY(0);
        else {
            const double k = std::min(std::abs(d.x()), std::abs(d.y()));
            d = QPointF(std::copysign(k, d.x()), std::copysign(k, d.y()));
        }
        moving = other + d;
    }
    const QPointF s = movesStart ? moving : other, e = movesStart ? other : moving;
    // The bounds hold both ends, with room for the line's width and its ends.
    const double pad = std::max(8.0, 3 * drag.note->lineWidth() + 4);
    double x0 = std::floor(std::min(s.x(), e.x())) - pad, y0 = std::floor(std::min(s.y(), e.y())) - pad;
    // The origin is already moved out by the pad, so one more pad makes both sides equal: ends at
    // 100 and 150 with a pad of 8 start at 92 and take a width of 66, up to 158.
    double width = std::ceil(std::max(s.x(), e.x()) - x0) + pad,
           height = std::ceil(std::max(s.y(), e.y()) - y0) + pad;
    NoteData data = drag.note->data();
    data.bounds = QRectF(x0, y0, width, height);
    // The ends are relative to the corner, which may have moved, so both are set again even though
    // the mouse moves one of them.
    data.startPoint = s - QPointF(x0, y0);
    data.endPoint = e - QPointF(x0, y0);
    drag.note->setData(data);
}

void NoteLayer::areaStep(const PdfPointer& pointer)
{
    AreaDrag& drag = *m_areaDrag;
    const QPointF d = pointer.point - drag.press;
    QRectF r = drag.initial;
    if (drag.mask == kNoEdge) {
        r.translate(d);
    } else if (pointer.event && (pointer.event->modifiers() & Qt::ShiftModifier)) {
        r = squareArea(drag.initial, d, drag.mask, pageBox(m_selectionPage));
    } else {
        // Named by how the page is seen: QRectF's top() is the low y and so the bottom here.
        double left = r.left(), right = r.right(), bottom = r.top(), top = r.bottom();
        if (drag.mask & kRightEdge)
            right += d.x();
        if (drag.mask & kLeftEdge)
            left += d.x();
        if (drag.mask & kTopEdge)
            top += d.y();
        if (drag.mask & kBottomEdge)
            bottom += d.y();
        // An edge drawn past the one across from it turns the rectangle over: from 100 to 150,
        // with the right edge moved by -80, it runs from 70 to 100.
        r = QRectF(QPointF(left, bottom), QPointF(right, top)).normalized();
    }
    const QRectF old = m_selectionRect;
    // What lies off the page is cut from this step alone. The next one starts from the rectangle
    // at the press, so a rectangle moved out and back is whole again.
    m_selectionRect = intersectionRect(r, pageBox(m_selectionPage));
    const double m = 6 / scale();
    update(m_selectionPage, old.united(m_selectionRect).adjusted(-m, -m, m, m));
    // The dimming covers the page around the rectangle, and it appears or goes as the rectangle
    // gets or loses its size.
    update(m_selectionPage, pageBox(m_selectionPage));
}

bool NoteLayer::mouseRelease(const PdfPointer& pointer)
{
    if (m_handScroll) {
        m_handScroll.reset();
        setCursorFor(pointer);
        return true;
    }
    if (m_areaDrag) {
        m_areaDrag.reset();
        // A click, or a rectangle drawn flat, leaves no area. The selection is dropped, and the
        // page is painted again without the dimming.
        if (m_selectionRect.isEmpty()) {
            m_selectionRect = {};
            if (m_selectionPage >= 0)
                update(m_selectionPage, pageBox(m_selectionPage));
            m_selectionPage = -1;
        }
        setCursorFor(pointer);
        return true;
    }
    if (m_drag) {
        finishDrag();
        setCursorFor(pointer);
        return true;
    }
    // Still set, so the press on the highlight was a click. The note becomes active now, and text
    // selected meanwhile is let go.
    if (const std::shared_ptr<PdfNote> pending = m_pendingPick.lock()) {
        m_pendingPick.reset();
        m_view.clearSelection();
        setActiveNote(pending);
        return true;
    }
    // Text selected with a markup tool becomes a note of it.
    if (m_tool == Tool::Note && isMarkupKind(m_kind) && canEdit() && !m_view.selection().isEmpty()) {
        makeFromSelection(m_kind);
        m_view.clearSelection();
    }
    // False also after making a note, so that the caller can end the text selection that it began
    // at the press.
    return false;
}

void NoteLayer::finishDrag()
{
    m_autoScroll->stop();
    // Taken out of the member first, so that what is called from here, such as the opening of an
    // editor, finds no drag in progress.
    Drag drag = *std::exchange(m_drag, std::nullopt);
    if (!drag.note)
        return; // a click without moving makes nothing
    const int page = m_notes->pageOf(drag.note.get());
    if (drag.isNew) {
        // Drawn out raw; one step of undo adds it as it ends.
        m_notes->takeNote(drag.note);
        // A note that was drawn out gets the text of the page beneath it before it is added, so
        // that the text is part of the same step of undo.
        if (drag.moved)
            drag.note->autoUpdateString([&](const QRectF& r) { return m_view.document()->textIn(page, r); });
        m_notes->addNote(drag.note, page, local("Add Note"));
        setActiveNote(drag.note);
        if (drag.note->kind() == NoteKind::FreeText && m_tool == Tool::Note)
            editActiveNote();
        else if (drag.note->kind() == NoteKind::Text)
            openNoteWindow(drag.note, true);
        return;
    }
    // A click on a note makes it active but records no edit.
    if (!drag.moved)
        return;
    NoteData after = drag.note->data();
    // The text is brought up to date on a copy, and the note gets it through editNote together
    // with the new place.
    PdfNote updated(after);
    updated.autoUpdateString([&](const QRectF& r) { return m_view.document()->textIn(page, r); });
    after = updated.data();
    // The drag showed the change; undo puts back where the note was.
    m_notes->editNote(drag.note, drag.pageBefore, drag.before, page, after, local("Edit Note"));
}

bool NoteLayer::mouseDoubleClick(const PdfPointer& pointer)
{
    if (!m_notes || !pointer.event || pointer.event->button() != Qt::LeftButton)
        return false;
    const std::shared_ptr<PdfNote> note = pick(pointer);
    if (!note)
        return false;
    // First, as editActiveNote works on the active note.
    setActiveNote(note);
    editActiveNote();
    return true;
}

// These are the keys for a note that is picked but not being typed in; an open editor has the
// focus and gets its keys itself. With no active note the result is false, and the key is left to
// the caller.
bool NoteLayer::keyPress(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_active.lock()) {
        removeActiveNote();
        return true;
    }
    if (event->key() == Qt::Key_Escape && m_active.lock()) {
        setActiveNote(nullptr);
        return true;
    }
    return false;
}

// The text of a note to show, an empty string for no tip at all, or nothing, which leaves the tip
// to the caller.
std::optional<QString> NoteLayer::toolTip(const PdfPointer& pointer) const
{
    if (const std::shared_ptr<PdfNote> note = pointer.page >= 0 ? pick(pointer) : nullptr;
        note && note->kind() == NoteKind::Text) {
        // Wrapped, and cut short where a long note would fill the screen; its window shows it all.
        constexpr qsizetype kLongest = 500;
        QString text = note->string().trimmed();
        if (text.size() > kLongest)
            text = text.left(kLongest).trimmed() + QChar(0x2026);
        // Escaped, since the tip is rich text and a note's < or & would else be read as markup.
        return text.isEmpty()
                   ? text
                   : QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
    }
    if (m_tool == Tool::Select)
        return QString();
    return std::nullopt;
}

// Cursors

bool NoteLayer::setCursorFor(const PdfPointer& pointer)
{
    QWidget* viewport = m_view.viewport();
    // With Control held, or with no page near, the cursor set here is taken back.
    if (!m_notes || pointer.nearestPage < 0 ||
        (pointer.event && pointer.event->modifiers() & Qt::ControlModifier)) {
        viewport->unsetCursor();
        return false;
    }
    const int rotation = m_view.document() ? m_view.document()->rotation(pointer.nearestPage) : 0;
    // The same order as at a press: the handles first, then the inside, which would be moved, and
    // elsewhere on a page the cross for a new rectangle.
    if (m_tool == Tool::Select) {
        const int mask = resizeHandleForPoint(pointer.point, m_selectionRect, 4 / scale());
        if (const auto shape =
                m_selectionPage == pointer.nearestPage ? resizeCursor(mask, rotation) : std::nullopt)
            viewport->setCursor(*shape);
        else if (pointer.page < 0)
            viewport->setCursor(Qt::OpenHandCursor);
        else if (m_selectionPage == pointer.page && pointInRect(pointer.point, m_selectionRect))
            viewport->setCursor(Qt::OpenHandCursor);
        else
            viewport->setCursor(Qt::CrossCursor);
        return true;
    }
    const std::shared_ptr<PdfNote> active = m_active.lock();
    if (active && canEdit() && m_notes->pageOf(active.get()) == pointer.nearestPage) {
        // Handles come before the body, as in pick, since a handle can lie over the note itself.
        if (const auto shape = active->isResizable()
                                   ? resizeCursor(active->resizeHandle(pointer.point, scale()), rotation)
                                   : std::nullopt) {
            viewport->setCursor(*shape);
            return true;
        }
        if (active->isMovable() && active->hitTest(pointer.point)) {
            viewport->setCursor(Qt::OpenHandCursor);
            return true;
        }
    }
    // The same test as in mousePress, so the open hand shows where a press would scroll. With a
    // modifier held it is false, and a markup tool keeps its own cursor.
    const bool blank = pointer.event && pointer.event->modifiers() == Qt::NoModifier && isBlank(pointer);
    if (m_tool == Tool::Note && canEdit() && pointer.page >= 0 && !(isMarkupKind(m_kind) && blank))
        viewport->setCursor(noteToolCursor(m_kind));
    else if (pick(pointer))
        viewport->setCursor(Qt::ArrowCursor);
    else if ((m_tool == Tool::Text || isMarkupKind(m_kind)) && blank)
        viewport->setCursor(Qt::OpenHandCursor);
    else
        return false;
    return true;
}

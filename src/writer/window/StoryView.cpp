/*
 * Draws one story of a document in a scrolling viewport and turns keys, clicks and commands into
 * edits and selection moves. The selection belongs to the document, so input first goes through
 * takeSelection, which brings the layout up to date and claims the selection for this story. Moves
 * then end in moveCaret, which tells the document; its selectionMoved signal comes back here,
 * notes that the caret should be revealed and asks for a repaint. Layout and scrolling are settled
 * in paintEvent, just before drawing, so positions are computed against a layout that catchUp has
 * refreshed. While the processor's screen updating is off, the view redraws the layout as it
 * stands.
 */
#include "writer/window/StoryView.h"

#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"
#include "writer/model/Fields.h"
#include "writer/model/Notes.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace Writer {

namespace {

// An alpha of 90 out of 255 lets text and highlight both show, in whichever order they are drawn.
const QColor kSelectionColour(61, 140, 233, 90);
const QColor kCaretFieldColour(255, 200, 60, 90);

constexpr int kDesk = 16;        // Around the sheet.
constexpr int kSheetMargin = 64; // Around the text.
constexpr int kPlainMargin = 10;
constexpr int kNarrowestColumn = 160;
constexpr int kScrollStep = 22;
constexpr int kCaretClearance = 24;
// Must be even. Even counts show the caret, so when the timer stops at 20 the caret rests visible
// instead of vanishing.
constexpr int kBlinksUntilRest = 20;
constexpr std::chrono::milliseconds kDragScrollInterval{40};

} // namespace

StoryView::StoryView(WordProcessor& processor, OpenDocumentPtr document, Story& story, Look look)
    : m_processor(processor),
      m_document(std::move(document)),
      m_story(story),
      m_look(look),
      m_layout(story),
      m_editor(m_document),
      m_lastSelection(story, {})
{
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the column, whenever
    // the text grew past the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(kScrollStep);
    // Without tracking, Qt sends moves just while a button is down, and the cursor could not
    // change over links.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt no longer clears the background, so paintPaper has to cover the whole viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    connect(m_document.get(), &OpenDocument::changed, this, &StoryView::refresh);
    connect(m_document.get(), &OpenDocument::selectionMoved, this, &StoryView::selectionMoved);
    connect(&processor, &WordProcessor::screenStale, this, [this] {
        // With screen updating off, paintEvent neither catches up nor prepares the layout. It is
        // done here instead, so that the repaint requested below draws the present text.
        if (isVisible() && !m_processor.ScreenUpdating() && catchUp())
            m_layout.prepare(-origin().y(), viewport()->height() - origin().y());
        viewport()->update();
    });
    connect(&m_blink, &QTimer::timeout, this, [this] {
        // With a flash time of 1000 ms the timer ticks every 500 ms, so the caret blinks for ten
        // seconds after the last move.
        if (++m_blinks >= kBlinksUntilRest)
            m_blink.stop();
        viewport()->update(m_caretRect);
    });
    // The timer runs just while a drag is outside the view. mouseReleaseEvent stops it before
    // clearing m_dragPoint, so the point is set whenever this fires.
    connect(&m_dragScroll, &QTimer::timeout, this, [this] { dragTo(*m_dragPoint); });
    handleCommands();
}

void StoryView::handleCommands()
{
    const auto isTextSelected = [this] { return hasSelection() && !m_document->selection().span().empty(); };
    handleEdit(
        kEditCut,
        [this] {
            // Copying has to come first, as erasing takes away the text to copy.
            m_editor.copy();
            m_editor.eraseSelection("Cut");
        },
        isTextSelected);
    handleEdit(kEditDelete, [this] { m_editor.eraseSelection("Delete"); }, isTextSelected);
    handleEdit(kEditPaste, [this] { m_editor.paste(); }, Editor::canPaste);
    CommandTarget& target = CommandTarget::of(this);
    // Copying and selecting all go straight to the target, because they must work in a document
    // that isn't editable, which handleEdit rules out.
    target.handle(kEditCopy, [this] { m_editor.copy(); }, CommandTarget::IsEnabled(isTextSelected));
    target.handle(kEditSelectAll, [this] {
        if (takeSelection())
            m_document->select(m_story, {0, m_story.length()});
        // Selecting makes selectionMoved ask for the caret to be revealed. Taking that back keeps
        // the view where it is instead of jumping to the story's end.
        m_revealsCaret = false;
    });
}

void StoryView::handleEdit(const Command& command, std::function<void()> edit,
                           std::function<bool()> isPossible)
{
    // Both lambdas capture by value, since they are kept by the command target after the
    // parameters are gone. The edit runs only once the selection is back in this story, so it
    // can't change another one.
    const auto run = [=, this] {
        if (takeSelection())
            edit();
    };
    CommandTarget::of(this).handle(command, run,
                                   [=, this] { return m_document->isEditable() && isPossible(); });
}

// Showing

bool StoryView::catchUp()
{
    const ViewOptions& view = m_document->view();
    // The second option is pixels per point: at 96 dots per inch, 96 / 72 = 1.33.
    m_layout.catchUp(columnWidth(), {view.showFieldCodes, logicalDpiY() / 72.0});
    return m_story.isPresent();
}

void StoryView::refresh()
{
    // While updating is off nothing is repainted here; screenStale brings the repaint instead.
    if (m_processor.ScreenUpdating())
        viewport()->update();
}

void StoryView::selectionMoved()
{
    // The signal concerns the whole document, so it also arrives when another story gets the
    // selection. Then m_lastSelection stays as it was, for takeSelection to restore.
    if (hasSelection()) {
        m_lastSelection.set(m_document->selection().span());
        m_revealsCaret = true;
        restartBlinking();
    }
    // Any move ends the run of vertical moves. keyPressEvent puts the value back after Up and
    // Down.
    m_wantedX.reset();
    refresh();
}

double StoryView::columnWidth() const
{
    // A sheet gives up half its margin before the text gets narrower. In a viewport 700 wide, room
    // is 700 - 2 * (16 + 32) = 604; a text width of 468 points at 96 dpi wants 624, so the column
    // becomes 604.
    const int room =
        viewport()->width() - 2 * (m_look == Look::Sheet ? kDesk + kSheetMargin / 2 : kPlainMargin);
    return std::max(std::min(qRound(m_story.document().facts.textWidth * logicalDpiY() / 72), room),
                    kNarrowestColumn);
}

QPointF StoryView::origin() const
{
    // The origin is the layout's top left corner in viewport coordinates. Subtracting it from a
    // viewport point gives a layout point, and so -origin().y() is the layout height at which the
    // view begins. Scrolled by 200, a sheet's origin is at 80 - 200 = -120, and the view begins at
    // 120.
    const int top = m_look == Look::Sheet ? kDesk + kSheetMargin : kPlainMargin;
    return {std::floor(std::max(viewport()->width() - columnWidth(), 0.0) / 2),
            static_cast<double>(top - verticalScrollBar()->value())};
}

void StoryView::updateScrollBar()
{
    const int margins = 2 * (m_look == Look::Sheet ? kDesk + kSheetMargin : kPlainMargin);
    verticalScrollBar()->setPageStep(viewport()->height());
    // The height is capped before the cast, because converting a double beyond the range of int is
    // undefined; the cap also leaves room to add the margins.
    verticalScrollBar()->setMaximum(
        std::max(static_cast<int>(std::min(m_layout.height(), 1e9)) + margins - viewport()->height(), 0));
}

QRect StoryView::caretRect(int position)
{
    return catchUp() ? m_layout.caretAt(position).translated(origin()).toRect() : QRect();
}

// Laying out what comes into view can move the caret again, so this looks twice.
void StoryView::revealCaret()
{
    QScrollBar& bar = *verticalScrollBar();
    // In a low view the clearance shrinks, so that the demands above and below the caret can't
    // conflict: a height of 60 gives 15, not 24.
    const int clearance = std::min(kCaretClearance, viewport()->height() / 4);
    for (int pass = 0; pass < 2; ++pass) {
        const QRect rect = caretRect(caret());
        const int above = rect.top() - clearance;
        const int below = rect.bottom() + clearance - viewport()->height();
        // A distant caret is put a third of the way down, so that text on both sides of it shows;
        // a near one causes the least scrolling that clears the edge. In a view 600 high, a caret
        // bottom at 590 gives below = 590 + 24 - 600 = 14 and scrolls by 14. The second pass just
        // corrects and never jumps.
        const bool isFar = pass == 0 && std::max(-above, below) > viewport()->height() / 2;
        updateScrollBar();
        bar.setValue(bar.value() + (isFar       ? rect.top() - viewport()->height() / 3
                                    : above < 0 ? above
                                                : std::max(below, 0)));
        const double moved = m_layout.prepare(-origin().y(), viewport()->height() - origin().y());
        // The range must be updated before the value, since the bar clamps what it is given to its
        // present maximum.
        updateScrollBar();
        bar.setValue(bar.value() + qRound(moved));
    }
}

void StoryView::paintEvent(QPaintEvent* event)
{
    // When this is false the last layout is drawn without touching it, and scrolling and caret
    // rectangle stay as they are.
    const bool isLive = m_document->isOpen() && m_processor.ScreenUpdating() && catchUp();
    if (isLive) {
        const int scrolled = verticalScrollBar()->value();
        const double moved = m_layout.prepare(-origin().y(), viewport()->height() - origin().y());
        updateScrollBar();
        verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(moved));
        // The request is cleared even when the selection is elsewhere, so it can't scroll the view
        // at some later paint.
        if (std::exchange(m_revealsCaret, false) && hasSelection())
            revealCaret();
        // Scrolling brings other text into view, which has to be laid out before it is drawn.
        if (verticalScrollBar()->value() != scrolled)
            m_layout.prepare(-origin().y(), viewport()->height() - origin().y());
        const Span selected = m_document->selection().span();
        // Stored one pixel wider than the caret is painted, so repainting this rectangle on a
        // blink covers it. The input method and the context menu key read it too. A selection with
        // text in it has no caret.
        m_caretRect =
            hasSelection() && selected.empty() ? caretRect(selected.start).adjusted(0, 0, 1, 0) : QRect();
    }

    QPainter painter(viewport());
    paintPaper(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(origin());
    // The selection's positions refer to the present text. If the layout is older than that,
    // highlights would land on the wrong characters, so none are drawn.
    m_layout.draw(painter, QRectF(event->rect()).translated(-origin()),
                  m_layout.isCurrent() ? highlights() : std::vector<ParagraphLayout::Highlight>());
    painter.resetTransform();
    if (isLive && hasFocus() && m_blinks % 2 == 0)
        painter.fillRect(m_caretRect.adjusted(0, 0, -1, 0), Qt::black);
}

void StoryView::paintPaper(QPainter& painter) const
{
    if (m_look == Look::Plain)
        return painter.fillRect(viewport()->rect(), Qt::white);
    const QColor desk = palette().window().color().darker(112);
    painter.fillRect(viewport()->rect(), desk);
    // The margin is what columnWidth left over. In a viewport 700 wide the origin is at 48, so
    // side is min(64, 48 - 16) = 32 and 16 pixels of desk remain.
    const int side = std::min(kSheetMargin, qRound(origin().x()) - kDesk);
    const int top = kDesk - verticalScrollBar()->value();
    // Viewport height plus the scrollable rest is the height of the whole content, so the sheet
    // ends one desk width before it. With nothing to scroll, the sheet fills the view down to that
    // edge.
    const int bottom =
        viewport()->height() + verticalScrollBar()->maximum() - verticalScrollBar()->value() - kDesk;
    // Clipped, since coordinates far outside the view overflow in the painter.
    const QRect sheet = QRect(QPoint(qRound(origin().x()) - side, top),
                              QPoint(qRound(origin().x() + columnWidth()) + side, bottom)) &
                        viewport()->rect().adjusted(0, -kDesk, 0, kDesk);
    painter.fillRect(sheet.adjusted(-1, -1, 1, 2), desk.darker(118));
    painter.fillRect(sheet, Qt::white);
}

std::vector<ParagraphLayout::Highlight> StoryView::highlights() const
{
    if (!hasSelection())
        return {};
    const Span selected = m_document->selection().span();
    // Selected text is marked as such. With a bare caret inside a field, the whole of the last
    // field that FieldsAround lists is shaded instead.
    if (!selected.empty())
        return {{selected, kSelectionColour}};
    const auto fields = FieldsAround(m_story, selected.start);
    if (fields.empty())
        return {};
    return {{fields.back()->whole(), kCaretFieldColour}};
}

void StoryView::restartBlinking()
{
    m_blinks = 0;
    // A flash time of zero means that the caret shouldn't blink. The count is then 0 and even, so
    // it stays visible.
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        m_blink.start(QApplication::cursorFlashTime() / 2);
}

void StoryView::resizeEvent(QResizeEvent*)
{
    viewport()->update();
}

void StoryView::scrollContentsBy(int, int)
{
    // The whole viewport is repainted because text that scrolls in is laid out in paintEvent.
    viewport()->update();
}

void StoryView::focusInEvent(QFocusEvent* event)
{
    // Tabbing in has no click to claim the selection, so it is claimed here. For a click,
    // mousePressEvent does it.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        takeSelection();
    restartBlinking();
    viewport()->update();
}

void StoryView::focusOutEvent(QFocusEvent*)
{
    m_blink.stop();
    viewport()->update();
}

// The selection

bool StoryView::takeSelection()
{
    // Catching up comes first, also when the selection is already here, because callers go on to
    // ask the layout for positions.
    if (!catchUp())
        return false;
    if (!hasSelection())
        m_document->select(m_story, m_lastSelection.span());
    return true;
}

int StoryView::caret() const
{
    const Span selected = m_document->selection().span();
    // m_caret counts only while the selection is the one moveCaret made. Otherwise something else
    // has selected, and the caret is taken to be at its end, but before the story's last position:
    // with all of a story of length 10 selected, at 9.
    return selected == m_madeSelection ? m_caret
           : selected.empty()          ? selected.start
                                       : std::min(selected.end, m_story.length() - 1);
}

void StoryView::moveCaret(int position, bool extend)
{
    const Span selected = m_document->selection().span();
    // Extending keeps the fixed end if the selection is still ours, and otherwise starts from the
    // selection's start. With the anchor at 5, extending to 8 selects 5 to 8, and then extending
    // to 3 selects 3 to 5.
    m_anchor = !extend ? position : selected == m_madeSelection ? m_anchor : selected.start;
    m_caret = position;
    // The span may come back different from the two ends, on account of fields. The ends are kept
    // as moved, so later extending doesn't start from the adjusted ones.
    m_madeSelection = WithWholeFields(m_story, {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)});
    m_document->select(m_story, m_madeSelection);
}

// The keyboard

bool StoryView::event(QEvent* event)
{
    // A tab is text here, and not a way to the next control.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::Key_Tab)) {
        // The comparison includes modifiers, so Shift+Tab and Ctrl+Tab still go to the base class.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void StoryView::keyPressEvent(QKeyEvent* event)
{
    const bool isModifier = event->key() >= Qt::Key_Shift && event->key() <= Qt::Key_ScrollLock;
    // Taking the selection is tested last, so pressing Shift alone doesn't pull it over from
    // another story.
    if (isModifier || CommandRouter::shared().isHeldBack() || !takeSelection())
        return event->ignore();
    RunReportingFailures([&] {
        if (const std::optional<int> position = caretAfterKey(*event)) {
            const bool isVertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
            // caretAfterKey has just set m_wantedX, and moveCaret clears it through
            // selectionMoved. It is saved in between so that a run of Up and Down keeps its column
            // across short lines.
            const std::optional<double> wantedX = isVertical ? m_wantedX : std::nullopt;
            moveCaret(*position, event->modifiers().testFlag(Qt::ShiftModifier));
            m_wantedX = wantedX;
        } else if (!m_document->isEditable() || !editWithKey(*event)) {
            event->ignore();
        }
    });
}

std::optional<int> StoryView::caretAfterKey(const QKeyEvent& event)
{
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    const Span selected = m_document->selection().span();
    const bool collapses = !selected.empty() && !event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool forward = event.key() == Qt::Key_Right;
        // Left and Right without Shift go to an end of the selection and no further: from 4 to 9,
        // Left gives 4 and Right gives 9. This comes before the test for Ctrl, so it holds for
        // word moves too.
        if (collapses)
            return m_layout.caretStop(forward ? selected.end : selected.start);
        if (control)
            return m_layout.wordEdge(caret(), forward);
        const std::optional<Span> character =
            forward ? m_layout.characterAfter(caret()) : m_layout.characterBefore(caret());
        // At either end of the story there is no further character, and the caret stays put.
        return m_layout.caretStop(!character ? caret() : forward ? character->end : character->start);
    }
    case Qt::Key_Up: return caretAfterMovingBy(-1);
    case Qt::Key_Down: return caretAfterMovingBy(1);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int distance =
            (viewport()->height() - kCaretClearance) * (event.key() == Qt::Key_PageUp ? -1 : 1);
        // View and caret move by the same distance, so the caret keeps its height in the view
        // unless the bar reaches its end.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + distance);
        return caretAfterMovingBy(distance);
    }
    case Qt::Key_Home: return control ? m_layout.caretStop(0) : m_layout.lineEdge(caret(), false);
    case Qt::Key_End: return control ? m_story.length() - 1 : m_layout.lineEdge(caret(), true);
    default: return std::nullopt;
    }
}

// At least as far as the next line in that direction.
int StoryView::caretAfterMovingBy(double distance)
{
    const QRectF from = m_layout.caretAt(caret());
    m_wantedX = m_wantedX.value_or(from.x());
    // The step carries the sign of the distance, and is at least 1 so that a caret without height
    // can't stall the search.
    const double step = std::copysign(std::max(from.height() / 2, 1.0), distance);
    for (double y = from.center().y() + distance;; y += step) {
        const int position = m_layout.caretStopAt({*m_wantedX, y});
        if ((m_layout.caretAt(position).top() - m_layout.caretAt(caret()).top()) * distance > 0)
            return position;
        // Past the layout there is no further line, so Up on the first line goes to the story's
        // start and Down on the last to its end.
        if (y < 0 || y > m_layout.height())
            return distance < 0 ? m_layout.caretStop(0) : m_story.length() - 1;
    }
}

bool StoryView::editWithKey(const QKeyEvent& event)
{
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    const QString text = event.text();
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) {
        const bool backwards = event.key() == Qt::Key_Backspace;
        // With nothing selected, Ctrl first extends the selection to the word's edge, so that
        // there is a selection to erase.
        if (control && m_document->selection().span().empty())
            moveCaret(m_layout.wordEdge(caret(), !backwards), true);
        m_editor.erase(backwards ? m_layout.characterBefore(caret()) : m_layout.characterAfter(caret()),
                       backwards);
    } else if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        if (event.modifiers().testFlag(Qt::ShiftModifier))
            m_editor.type(std::wstring(1, Word::kLineBreak));
        else
            m_editor.endParagraph();
    } else if (!text.isEmpty() &&
               !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
               (text.front().category() != QChar::Other_Control || text == "\t")) {
        // Escape and the like also carry text, but as control characters; of those only a tab is
        // typed.
        m_editor.type(text.toStdWString());
    } else {
        return false;
    }
    return true;
}

void StoryView::inputMethodEvent(QInputMethodEvent* event)
{
    // Just the committed text is inserted; text still being composed isn't shown.
    if (!event->commitString().isEmpty() && m_document->isEditable() && takeSelection())
        RunReportingFailures([&] { m_editor.type(event->commitString().toStdWString()); });
}

QVariant StoryView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return query == Qt::ImCursorRectangle ? m_caretRect : QAbstractScrollArea::inputMethodQuery(query);
}

// The mouse

void StoryView::mousePressEvent(QMouseEvent* event)
{
    if (!takeSelection())
        return;
    const int position = m_layout.caretStopAt(event->position() - origin());
    const Span selected = m_document->selection().span();
    if (event->button() == Qt::LeftButton) {
        // The press sets the anchor, from which dragTo then extends. m_dragPoint marks the press
        // as begun here, and moves and the release depend on it.
        moveCaret(position, event->modifiers().testFlag(Qt::ShiftModifier));
        m_dragPoint = event->pos();
    } else if (event->button() == Qt::RightButton &&
               (selected.empty() || !selected.contains(Span::at(position)))) {
        // In the very character, so that the menu is about a citation even when that is one digit.
        const std::optional<int> character = m_layout.characterAt(event->position() - origin());
        moveCaret(character && m_story.fieldAround(*character) ? *character : position, false);
    }
}

void StoryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !takeSelection())
        return;
    const QPointF point = event->position() - origin();
    const Span word = m_layout.wordAt(m_layout.characterAt(point).value_or(m_layout.caretStopAt(point)));
    // The word's start becomes the anchor. m_dragPoint stays empty, since the first click's
    // release cleared it, so moving on doesn't drag and the second release follows no link.
    moveCaret(word.start, false);
    moveCaret(word.end, true);
}

void StoryView::mouseMoveEvent(QMouseEvent* event)
{
    // Without a press that began here, the move just picks the cursor. targetAt brings the layout
    // up to date, so this waits while screen updating is off.
    if (m_dragPoint && event->buttons().testFlag(Qt::LeftButton))
        dragTo(event->pos());
    else if (m_processor.ScreenUpdating())
        viewport()->setCursor(targetAt(event->pos()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void StoryView::dragTo(QPoint point)
{
    m_dragPoint = point;
    if (takeSelection())
        moveCaret(m_layout.caretStopAt(point - origin()), true);
    // Outside the view the timer repeats this with the same point. The caret found there is
    // revealed, which scrolls, so the next tick finds text further on. A running timer isn't
    // started again, as steady movement would keep putting off its tick.
    if (point.y() >= 0 && point.y() < viewport()->height())
        m_dragScroll.stop();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start(kDragScrollInterval);
}

void StoryView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragScroll.stop();
    // A link is followed on release, and just after a click that selected nothing, so text inside
    // a link can be selected by dragging.
    if (!std::exchange(m_dragPoint, std::nullopt) || !m_document->selection().span().empty())
        return;
    if (const auto target = targetAt(event->pos()))
        m_document->select(*target->story, Span::at(target->position));
}

std::optional<Document::Place> StoryView::targetAt(QPoint point)
{
    const std::optional<int> position = catchUp() ? m_layout.characterAt(point - origin()) : std::nullopt;
    // With field codes showing, links lead nowhere, so that a click can place the caret in the
    // code.
    if (!position || m_document->view().showFieldCodes)
        return std::nullopt;
    const Document& content = m_story.document();
    if (const Piece& piece = m_story.pieceAt(*position)->item; piece.kind == Piece::Kind::NoteReference)
        return Document::Place{&content.notes(piece.note->type), NoteText(content, *piece.note).start};
    for (const auto& field : FieldsAround(m_story, *position)) {
        if (TypeOf(*field) != Word::FieldType::Hyperlink)
            continue;
        const FieldCode code = CodeOf(*field);
        const auto bookmark = content.bookmarks().find(code.option(L'l').value_or(L""));
        // Just links within the document count: no address as argument, and an l option that names
        // an existing bookmark. For others the search goes on to the next field around.
        if (code.argument().empty() && bookmark != content.bookmarks().end())
            return Document::Place{bookmark->second->story, bookmark->second->span().start};
    }
    return std::nullopt;
}

void StoryView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    // Opened by key, the menu belongs at the caret and not at the mouse.
    emit contextMenuWanted(byMouse ? event->globalPos() : viewport()->mapToGlobal(m_caretRect.bottomLeft()));
}

} // namespace Writer

/*
 * Connects a PdfView with the notes of its document: it holds the current tool, the active note
 * and the selected region, makes notes from text or a point, changes their look and copies them.
 * Changes to notes already in the document go through NoteDocument's operations, so they can be
 * undone, and its notesChanged signal comes back here to redraw the area. The active note is held
 * weakly and can vanish, so methods lock it first. Where text may be in the middle of being typed,
 * it is committed or discarded before the active note or the document changes.
 */
#include "desktop/pdf/annotations/NoteLayer.h"

#include "desktop/pdf/annotations/AnnotationFile.h"
#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TidyText.h"
#include "widgets/commands/CommandTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QString local(const char* text)
{
    return Common::qLocalString(text);
}

QString cleaned(const QString& text)
{
    return QString::fromStdWString(stringByTidyingSpace(stringByRemovingUnmapped(text.toStdWString())));
}

} // namespace

NoteLayer::NoteLayer(PdfView& view, QObject* parent) : QObject(parent), m_view(view), m_viewAlive(&view)
{
    // The defaults are registered before a command can ask for a setting.
    NoteSettings::registerDefaults();
    m_view.addLayer(this);
    registerCommands(CommandTarget::of(&m_view));
    registerEditCommands(CommandTarget::of(&m_view));
    m_autoScroll = new QTimer(this);
    // Only sets the pace of ten steps a second; the timer isn't started here.
    m_autoScroll->setInterval(100);
    connect(m_autoScroll, &QTimer::timeout, this, [this] { autoScrollStep(); });
    // The text box's editor goes with its page, also where the page scrolls out of view and isn't drawn.
    for (QScrollBar* bar : {m_view.verticalScrollBar(), m_view.horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { placeEditor(); });
}

NoteLayer::~NoteLayer()
{
    closeNoteWindows();
    // The view can be destroyed before the layer. m_view is a reference and can't show that, so
    // m_viewAlive is asked.
    if (m_viewAlive)
        m_view.removeLayer(this);
}

// Switches the layer to another document's notes, or to none with null. The same notes again
// change nothing, so the active note and the tool survive such a call.
void NoteLayer::setNotes(std::shared_ptr<NoteDocument> notes)
{
    if (notes == m_notes)
        return;
    // What is being typed into a text box stays in it.
    commitEditing();
    closeNoteWindows();
    // Other panes may keep the old notes alive, and their signals would go on reaching this layer.
    disconnect(m_notesConnection);
    disconnect(m_saveConnection);
    disconnect(m_revertConnection);
    m_notes = std::move(notes);
    m_active.reset();
    m_drag.reset();
    // Cleared before setToolMode, which would otherwise redraw the page of a selection that
    // belongs to the old document. The whole viewport is updated below in any case.
    m_selectionRect = {};
    m_selectionPage = -1;
    setToolMode(Tool::Text);
    if (m_notes) {
        m_notesConnection = connect(m_notes.get(), &NoteDocument::notesChanged, this,
                                    [this](int page, const QRectF& rect) { update(page, rect); });
        // The typed text has to be in its note before NoteDocument::save collects the notes.
        m_saveConnection =
            connect(m_notes.get(), &NoteDocument::aboutToSave, this, [this] { commitEditing(); });
    }
    m_view.viewport()->update();
    emit toolChanged();
    emit notesShown();
}

void NoteLayer::setReadOnly(bool readOnly, bool copies)
{
    m_readOnly = readOnly;
    m_copies = copies;
    if (readOnly) {
        commitEditing();
        setToolMode(Tool::Text);
    }
    // Sent even if the tool stays the same, where setToolMode is silent, because what the tools
    // may do has changed.
    emit toolChanged();
}

void NoteLayer::documentChanged()
{
    // The pane gives the notes of the new document; until then nothing of the old one is shown.
    if (!m_view.document() || (m_notes && m_notes->path() != m_view.document()->path()))
        setNotes(nullptr);
}

double NoteLayer::scale() const
{
    // Pixels for each point of page space at the current zoom.
    return m_view.scaleFactor() * PdfView::kPixelsPerPoint;
}

QRectF NoteLayer::pageBox(int page) const
{
    return m_view.document() ? m_view.document()->cropBox(page) : QRectF();
}

void NoteLayer::update(int page, const QRectF& rect)
{
    // A null rectangle asks for the whole page, as NoteDocument::revert sends it. A rectangle with
    // only one side of zero isn't null and is redrawn as an area.
    if (rect.isNull()) {
        m_view.updatePage(page);
        return;
    }
    // Six pixels at every zoom, turned into page units: at a scale of 2 that is 3 points. It
    // covers what is drawn a little outside the note's own rectangle.
    const double margin = 6 / scale();
    m_view.updatePage(page, rect.adjusted(-margin, -margin, margin, margin));
}

void NoteLayer::updateNote(const PdfNote& note, int page)
{
    update(page, note.displayRect());
}

// Tools

std::optional<NoteKind> NoteLayer::currentTool() const
{
    if (m_tool != Tool::Note)
        return std::nullopt;
    return m_kind;
}

bool NoteLayer::isToolOn(std::optional<NoteKind> kind) const
{
    // No kind stands for the text tool. With the Select or Move tool the answer is false for each
    // kind and for none.
    return kind ? m_tool == Tool::Note && m_kind == *kind : m_tool == Tool::Text;
}

void NoteLayer::setToolMode(Tool tool)
{
    if (tool == m_tool)
        return;
    // Going from text or notes to Select or Move drops the active note and the selected text; a
    // change between Text and Note keeps both, so a note can stay active while its tool is chosen.
    if ((tool == Tool::Select || tool == Tool::Move) && (m_tool == Tool::Text || m_tool == Tool::Note)) {
        setActiveNote(nullptr);
        m_view.clearSelection();
    }
    if (m_tool == Tool::Select && !m_selectionRect.isEmpty()) {
        // Redrawn before the page number is forgotten, so that the region's frame goes from the
        // screen.
        update(m_selectionPage, pageBox(m_selectionPage));
        m_selectionRect = {};
        m_selectionPage = -1;
    }
    m_tool = tool;
    m_view.updateCursor();
    emit toolChanged();
}

// Acts in one of three ways. With text selected it makes a note of it at once and leaves the tool
// as it is; for the kind that is already on it goes back to the text tool; otherwise it turns that
// kind on. The text tool itself can be chosen in a read-only document too.
void NoteLayer::chooseTool(std::optional<NoteKind> kind)
{
    if (!kind) {
        setToolMode(Tool::Text);
        return;
    }
    if (isReadOnly())
        return;
    if (!m_view.selection().isEmpty()) {
        makeFromSelection(*kind);
        return;
    }
    if (isToolOn(kind)) {
        setToolMode(Tool::Text);
        return;
    }
    m_kind = *kind;
    setToolMode(Tool::Note);
    m_view.updateCursor(); // the note tool may have been on already, for another kind
    emit toolChanged();
}

void NoteLayer::setHideNotes(bool hide)
{
    if (hide == m_hideNotes)
        return;
    m_hideNotes = hide;
    // Typed text is kept before its editor goes. The note tool is turned off as well, since a note
    // made with it now wouldn't be seen.
    if (hide) {
        commitEditing();
        closeNoteWindows();
        setActiveNote(nullptr);
        if (m_tool == Tool::Note)
            setToolMode(Tool::Text);
    }
    m_view.viewport()->update();
    emit notesShown();
}

void NoteLayer::setActiveNote(const std::shared_ptr<PdfNote>& note)
{
    const std::shared_ptr<PdfNote> old = m_active.lock();
    if (old == note)
        return;
    // Done while m_active is still the old note, because the text being typed belongs to that one.
    commitEditing();
    m_active = note;
    // Choosing a note changes nothing of it, and nothing of the file.
    if (m_notes) {
        // A note can be alive and yet on no page, as when an undo entry holds it after its
        // removal; then there is no area to redraw.
        if (old && m_notes->pageOf(old.get()) >= 0)
            updateNote(*old, m_notes->pageOf(old.get()));
        if (note && m_notes->pageOf(note.get()) >= 0)
            updateNote(*note, m_notes->pageOf(note.get()));
    }
    emit activeNoteChanged();
}

void NoteLayer::showNote(const std::shared_ptr<PdfNote>& note)
{
    setActiveNote(note);
    // A note that is on no page still becomes the active one, but the view doesn't scroll.
    if (note && m_notes)
        if (const int page = m_notes->pageOf(note.get()); page >= 0)
            m_view.showPageRect(page, note->bounds());
}

void NoteLayer::removeActiveNote()
{
    const std::shared_ptr<PdfNote> note = m_active.lock();
    if (!note || !m_notes || isReadOnly())
        return;
    // Must come before setActiveNote, which would commit the typed text and so add an edit of the
    // note just ahead of its removal. The local shared pointer keeps the note alive meanwhile.
    discardEditing();
    setActiveNote(nullptr);
    m_notes->removeNote(note, local("Remove Note"));
}

// Making notes

std::shared_ptr<PdfNote> NoteLayer::newNote(NoteKind kind, int page, const QRectF& bounds, QString contents)
{
    // Only makes the note; the caller adds it to the document. Null contents mean that none were
    // given and are filled in below, by kind, from the settings or from the page's text under the
    // bounds. An empty string that isn't null is kept, so a caller can ask for a note without
    // text.
    if (!m_notes || page < 0)
        return nullptr;
    std::shared_ptr<PdfNote> note = PdfNote::create(kind, bounds);
    if (contents.isNull() && kind == NoteKind::FreeText)
        contents = NoteSettings::string(NoteSettings::kFreeTextContents);
    if (contents.isNull() && kind == NoteKind::Text)
        contents = NoteSettings::string(NoteSettings::kStickyNoteContents);
    if (contents.isNull() && kind != NoteKind::Line && m_view.document())
        contents = cleaned(m_view.document()->textIn(page, bounds));
    note->setString(contents);
    note->registerUserName();
    return note;
}

std::vector<PdfNote::TextLine> NoteLayer::selectedLines(const PdfSelection& selection, int page) const
{
    std::vector<PdfNote::TextLine> lines;
    const PdfDocument* document = m_view.document();
    if (!document)
        return lines;
    for (const PdfSelection::Range& range : selection.ranges) {
        if (range.page != page)
            continue;
        const auto text = document->text(page);
        for (const PdfPageText::Line& line : text->lines) {
            // A line that the range doesn't touch gives from >= to and is skipped.
            const int from = std::max(range.begin, line.begin), to = std::min(range.end, line.end);
            if (from >= to)
                continue;
            const std::vector<QRectF> rects = text->lineRects(from, to);
            if (!rects.empty())
                lines.push_back({rects.front(), text->text.mid(from, to - from), text->writing(from, to)});
        }
    }
    return lines;
}

// Adds the text under a markup note to a selection and merges what adjoins, so that one new note
// can take the place of both. The view must have a document; makeFromSelection has checked that.
PdfSelection NoteLayer::joinedSelection(const PdfSelection& selection, const PdfNote& note, int page) const
{
    const auto text = m_view.document()->text(page);
    std::vector<PdfSelection::Range> ranges;
    // The characters under each of the note's lines, as a join of two notes reads them.
    for (const QRectF& line : note.lineRects()) {
        // Grown by a point on each side to allow for small differences, while testing the centre
        // of each character's box keeps neighbouring lines out.
        const QRectF area = line.adjusted(-1, -1, 1, 1);
        int begin = -1, end = -1;
        for (int index = 0; index < text->text.size(); ++index) {
            if (text->text[index] != '\n' && area.contains(text->box(index).center())) {
                // The range runs from the first character found to the last, with whatever stands
                // between them in the text's order.
                begin = begin < 0 ? index : begin;
                end = index + 1;
            }
        }
        if (begin >= 0)
            ranges.push_back({page, begin, end});
    }
    PdfSelection joined;
    // Only ranges on the note's page can merge with its text; the others go straight to the
    // result.
    for (const PdfSelection::Range& range : selection.ranges)
        (range.page == page ? ranges : joined.ranges).push_back(range);
    // Text that overlaps, or that only spaces and line ends part, runs on as one.
    std::ranges::sort(ranges, {}, &PdfSelection::Range::begin);
    std::vector<PdfSelection::Range> merged;
    for (const PdfSelection::Range& range : ranges) {
        if (!merged.empty()) {
            PdfSelection::Range& last = merged.back();
            // Steps over white space after the previous range. With a space at 9, the ranges 5 to
            // 9 and 10 to 14 become 5 to 14; a letter there would keep them apart.
            int gap = last.end;
            while (gap < range.begin && text->text[gap].isSpace())
                ++gap;
            if (gap >= range.begin) {
                // The larger end counts, since a range can lie within the one before: 5 to 20 and
                // 8 to 12 stay 5 to 20.
                last.end = std::max(last.end, range.end);
                continue;
            }
        }
        merged.push_back(range);
    }
    joined.ranges.insert(joined.ranges.end(), merged.begin(), merged.end());
    // Puts the ranges back in reading order, with those of one page side by side, as
    // makeFromSelection's loop over pages needs.
    std::ranges::sort(joined.ranges, {},
                      [](const PdfSelection::Range& range) { return std::pair(range.page, range.begin); });
    return joined;
}

void NoteLayer::makeFromSelection(NoteKind kind)
{
    PdfDocument* document = m_view.document();
    if (!m_notes || !document || m_view.selection().isEmpty() || isReadOnly())
        return;
    const int first = m_view.selection().ranges.front().page;
    // Markup gets one note on each page it covers; the other kinds below get a single note on the
    // first page.
    if (isMarkupKind(kind)) {
        // Removing the old note and adding the new ones undo as one step. Every path from here has
        // to reach endMacro, so the loop skips a page with continue and doesn't return.
        m_notes->beginMacro(local("Add Note"));
        // The active note of the same kind on the selection's first page joins the new one: its text is
        // added to the selection, and the new note marks both.
        PdfSelection selection = m_view.selection();
        const std::shared_ptr<PdfNote> active = m_active.lock();
        if (active && active->kind() == kind && m_notes->pageOf(active.get()) == first) {
            selection = joinedSelection(selection, *active, first);
            setActiveNote(nullptr);
            m_notes->removeNote(active, local("Remove Note"));
            // The ranges are sorted, so two neighbours on the same page mean a page with several
            // ranges. The view is given the joined selection only when each page has a single one.
            const bool shown = std::ranges::adjacent_find(selection.ranges, {}, &PdfSelection::Range::page) ==
                               selection.ranges.end();
            if (shown)
                m_view.setSelection(selection);
        }
        // One note a page, each with the whole text.
        const QString text = cleaned(selection.text(*document));
        for (auto range = selection.ranges.begin(); range != selection.ranges.end(); ++range) {
            // selectedLines collects all ranges of a page at once, so only the first range of each
            // page makes a note.
            if (range != selection.ranges.begin() && std::prev(range)->page == range->page)
                continue;
            auto note = PdfNote::fromLines(kind, selectedLines(selection, range->page),
                                           document->rotation(range->page));
            if (!note)
                continue;
            note->setString(text);
            note->registerUserName();
            m_notes->addNote(note, range->page, local("Add Note"));
        }
        m_notes->endMacro();
        return;
    }
    const QString text = cleaned(m_view.selection().text(*document));
    QRectF bounds;
    // The place comes from the first page's lines alone, while the text is that of the whole
    // selection.
    for (const PdfNote::TextLine& line : selectedLines(m_view.selection(), first))
        bounds = bounds.isNull() ? line.bounds : bounds.united(line.bounds);
    // No line with an area was found on the first page, so there is nowhere to put the note.
    if (bounds.isEmpty())
        return;
    // A sticky note starts at the upper right corner of the text, bottom() being the largest y.
    // constrainRect then brings it back if it would leave the page.
    if (kind == NoteKind::Text)
        bounds = QRectF(bounds.right(), bounds.bottom(), 24, 24);
    else if (kind == NoteKind::Circle || kind == NoteKind::Square)
        bounds.adjust(-5, -5, 5, 5);
    // Text boxes and shapes become the active note, ready to be changed; for the other kinds the
    // text stays selected.
    const bool selects = kind == NoteKind::FreeText || hasShape(kind);
    // The null string makes newNote fill a text box from the settings instead of copying the
    // selected text into it.
    auto note = newNote(kind, first, constrainRect(bounds, pageBox(first)),
                        kind == NoteKind::FreeText ? QString() : text);
    m_notes->addNote(note, first, local("Add Note"));
    if (selects) {
        m_view.clearSelection();
        setActiveNote(note);
    }
}

void NoteLayer::addStickyNote()
{
    if (!m_notes || isReadOnly())
        return;
    if (!m_view.selection().isEmpty()) {
        makeFromSelection(NoteKind::Text);
        return;
    }
    // On the page where the pages' menu was opened, centred where it was; else amid the current page.
    int page = std::max(m_view.currentPage(), 0);
    QPointF centre = pageBox(page).center();
    // Without a menu point, or with one beside the pages, the page is -1 and the centre chosen
    // above stays.
    if (const PdfPointer pointer =
            m_menuPoint ? m_view.pointerAt(*m_menuPoint) : PdfPointer{nullptr, -1, -1, {}};
        pointer.page >= 0) {
        page = pointer.page;
        centre = QPointF(std::round(pointer.point.x()), std::round(pointer.point.y()));
    }
    // The note is 24 points square, so 12 to each side. Near an edge it is moved, not cut: in a
    // page box that starts at 0, a centre at x 5 gives -7 to 17, which becomes 0 to 24.
    auto note =
        newNote(NoteKind::Text, page,
                constrainRect(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), pageBox(page)), QString());
    m_notes->addNote(note, page, local("Add Note"));
    setActiveNote(note);
    openNoteWindow(note, true);
}

// Appearance

void NoteLayer::applyColor(const QColor& color, const QColor& textColor)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        NoteData after = note->data();
        // In a text box the colour is that of the letters, and textColor is preferred where it is
        // valid.
        if (note->kind() == NoteKind::FreeText)
            after.fontColor = textColor.isValid() ? textColor : color;
        else
            after.color = color;
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool()) {
        NoteSettings::setColor(NoteSettings::colorKey(*kind), color);
    }
}

void NoteLayer::applyFill(const QColor& color)
{
    // An invalid colour and a fully transparent one both mean no fill. A note then stores an
    // invalid colour, the settings a transparent one with Fill set to false.
    const bool fills = color.isValid() && color.alpha() > 0;
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        // An active note of another kind ends it here, so the tool's settings aren't changed in
        // its place.
        if (!hasShape(note->kind()))
            return;
        NoteData after = note->data();
        after.interiorColor = fills ? color : QColor();
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool(); kind && hasShape(*kind)) {
        NoteSettings::setColor(NoteSettings::key(*kind, "InteriorColor"), fills ? color : QColor(0, 0, 0, 0));
        NoteSettings::setValue(NoteSettings::key(*kind, "Fill"), fills);
    }
}

void NoteLayer::applyLineWidth(double width)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        // A note without a border has no line to widen.
        if (!note->data().border)
            return;
        // The setter works on a copy made from the data. The note itself is changed only by the
        // undo entry, which needs its present state as the one to go back to.
        PdfNote changed(note->data());
        changed.setLineWidth(width);
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, changed.data(), local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool(); kind && hasShape(*kind)) {
        NoteSettings::setValue(NoteSettings::key(*kind, "LineWidth"), width);
    }
}

void NoteLayer::applyLineStyle(int style)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        PdfNote changed(note->data());
        changed.setBorderStyle(style);
        // Style 1 also needs a dash pattern, made from the note's present width: a width of 2
        // gives dashes of 12 and gaps of 6.
        if (style == 1)
            changed.setDashPattern(noteDashPattern(note->lineWidth()));
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, changed.data(), local("Edit Note"));
    } else if (const std::optional<NoteKind> kind = currentTool(); kind && hasShape(*kind)) {
        NoteSettings::setValue(NoteSettings::key(*kind, "LineStyle"), style);
    }
}

void NoteLayer::applyLineEnds(int start, int end)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        // The two ends are always set together, and only a line has them.
        if (note->kind() != NoteKind::Line)
            return;
        NoteData after = note->data();
        after.startLineStyle = start;
        after.endLineStyle = end;
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (currentTool() == NoteKind::Line) {
        NoteSettings::setValue("LineNoteStartLineStyle", start);
        NoteSettings::setValue("LineNoteEndLineStyle", end);
    }
}

void NoteLayer::applyFont(const QFont& font)
{
    if (const std::shared_ptr<PdfNote> note = m_active.lock(); note && m_notes && !isReadOnly()) {
        // Only a text box takes a font as a note. A sticky note's font is a setting, changed below
        // while its tool is on and no note is active.
        if (note->kind() != NoteKind::FreeText)
            return;
        NoteData after = note->data();
        after.font = font;
        const int page = m_notes->pageOf(note.get());
        m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
    } else if (currentTool() == NoteKind::FreeText) {
        NoteSettings::setFont(NoteSettings::kFreeTextFont, font);
    } else if (currentTool() == NoteKind::Text) {
        NoteSettings::setFont(NoteSettings::kStickyNoteFont, font);
    }
}

// Copy

std::shared_ptr<PdfNote> NoteLayer::copiedNote() const
{
    const std::shared_ptr<PdfNote> note = m_active.lock();
    // A hidden note isn't copied, nor one that can't be moved, though it may be the active one.
    return note && m_notes && !m_hideNotes && note->isMovable() ? note : nullptr;
}

// Puts everything that is selected on the clipboard as one item in several formats: text, a region
// as picture and PDF, and the active note. The program that pastes picks the format it knows.
// False means that there was nothing to copy, and the clipboard is then left as it was.
bool NoteLayer::copy()
{
    PdfDocument* document = m_view.document();
    if (!document)
        return false;
    const QString text = m_view.selection().isEmpty() ? QString() : m_view.selection().text(*document);
    QImage image;
    QByteArray region;
    if (m_tool == Tool::Select && !m_selectionRect.isEmpty() && m_selectionPage >= 0) {
        // Widened to whole points, so the picture and the PDF show the same area: 1.2 to 3.5
        // becomes 1 to 4.
        const QRectF rect = integralRect(m_selectionRect);
        // Drawn at twice the size the page has at a scale factor of 1, whatever the zoom of the
        // view is.
        image = picture(m_selectionPage, rect, 2 * PdfView::kPixelsPerPoint);
        if (image.isNull() && document->isUndrawable(m_selectionPage)) {
            PresentAlert(
                {.text = PdfDocument::undrawableMessage().toStdWString(), .parent = m_view.window()});
            // The user has been told why, so this counts as handled although the clipboard hasn't
            // changed.
            return true;
        }
        // Where the document doesn't allow printing, the region is copied as a picture only.
        if (document->allowsPrinting())
            region = regionPdf(m_selectionPage, rect);
    }
    const std::shared_ptr<PdfNote> note = copiedNote();
    if (text.isEmpty() && image.isNull() && region.isEmpty() && !note)
        return false;
    // Made only once there is something to put in it; the clipboard takes ownership of it below.
    auto* data = new QMimeData;
    if (!text.isEmpty())
        data->setText(text);
    if (!region.isEmpty())
        data->setData(QStringLiteral("application/pdf"), region);
    if (!image.isNull())
        data->setImageData(image);
    if (note) {
        QByteArray properties;
        QDataStream stream(&properties, QIODevice::WriteOnly);
        // Written with QDataStream, so whatever reads this format has to use the same stream and
        // expect the properties together with the page.
        stream << note->properties(m_notes->pageOf(note.get()));
        data->setData(kNoteMimeType, properties);
    }
    QApplication::clipboard()->setMimeData(data);
    return true;
}

QByteArray NoteLayer::regionPdf(int page, const QRectF& rect) const
{
    const PdfDocument& document = *m_view.document();
    std::vector<const PdfNote*> shown;
    // The page is checked against the notes' own count, as notes() throws for a page beyond it.
    // Hidden notes stay out of the copy, as they are out of sight.
    if (m_notes && !m_hideNotes && page < m_notes->pageCount())
        for (const std::shared_ptr<PdfNote>& note : m_notes->notes(page))
            shown.push_back(note.get());
    // The plain note pointers are only lent for the call; m_notes keeps the notes alive meanwhile.
    const std::string bytes = AnnotationFile::regionBytes(
        std::string_view(document.bytes().constData(), size_t(document.bytes().size())), page, rect,
        document.rotation(page), shown);
    return QByteArray::fromStdString(bytes);
}

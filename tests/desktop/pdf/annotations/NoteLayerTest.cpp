/*
 * Drives a NoteLayer over a real PdfView with synthetic mouse, key and help events and checks what
 * becomes of the notes, the selection, the cursor, the clipboard and the settings. A test usually
 * picks a tool with chooseTool or setToolMode, presses at page points turned into viewport pixels,
 * then reads the NoteDocument that the layer edits and its undo stack. Page points have their
 * origin at the lower left, so y grows upwards and a QRectF's top() is the lower edge on the page
 * while bottom() is the upper one. Commands are reached through the view's CommandTarget, as a
 * menu or toolbar would reach them.
 */
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/annotations/AnnotationFile.h"
#include "desktop/pdf/annotations/NoteCommands.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/annotations/NoteWindow.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "support/TestPdf.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDataStream>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// GoogleTest builds a new object of this class for each test, so the view, the layer and the notes
// start afresh. What belongs to the process, such as the clipboard, the palette, the pointer's
// place and the settings, carries over unless a test or TearDown puts it back.
class NoteLayerTest : public testing::Test {
protected:
    // A fatal failure in here keeps the test's body from running, so a test can count on a
    // rendered view with the notes attached.
    void SetUp() override
    {
        // New notes take their look from these settings, such as the highlighter's yellow, so the
        // defaults have to be in place before a test makes a note.
        NoteSettings::registerDefaults();
        const QString file = QString::fromStdString(
            folder.write("paper.pdf", TestPdf{.pages = {"First line\nsecond\nthird", "Page two"}}.bytes())
                .native());
        document = PdfDocument::open(file);
        // Opened from the same path as the document: the PdfDocument gives the pages and their
        // text, the NoteDocument the notes and their undo stack.
        notes = std::make_shared<NoteDocument>(file);
        view.resize(700, 900);
        view.show();
        view.setDocument(document);
        document->setRendersAnnotations(false);
        layer.setNotes(notes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.isRendered(); }));
    }
    // The settings that a test's commands changed, as the highlighter's colour, don't reach the next.
    void TearDown() override { Platform::PreferenceDomain::application().clear(); }

    // In place of the fixture's file.
    void show(const TestPdf& pdf)
    {
        // Written under a name of its own, so the file that the fixture opened stays as it was
        // while it is being replaced.
        const QString file = QString::fromStdString(folder.write("other.pdf", pdf.bytes()).native());
        document = PdfDocument::open(file);
        // An ASSERT leaves only this helper, not the test that called it, which then goes on with
        // whatever is set by that point.
        ASSERT_TRUE(document);
        notes = std::make_shared<NoteDocument>(file);
        view.setDocument(document);
        document->setRendersAnnotations(false);
        layer.setNotes(notes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.isRendered(); }));
    }

    // Rounds to a whole pixel, which is why tests that compare a drawn note with the points they
    // dragged between allow a point or so of difference.
    QPoint at(int page, QPointF point) const { return view.pageToViewport(page).map(point).toPoint(); }

    // Presses, moves in four steps and releases, with both points in page coordinates. A toPage of
    // -1 means the page of the press. The modifiers go with the press and the release only, since
    // QTest::mouseMove takes none.
    void drag(int page, QPointF from, QPointF to, int toPage = -1, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, modifiers, at(page, from));
        // Both ends are worked out after the press, so they fit the view as the press left it.
        const QPoint end = at(toPage < 0 ? page : toPage, to);
        const QPoint start = at(page, from);
        // The last step lands exactly on the end: for a drag of 50 pixels the moves are at 13, 25,
        // 38 and 50.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(view.viewport(), start + (end - start) * step / 4);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, modifiers, end);
    }

    void click(int page, QPointF point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, at(page, point));
    }

    // Asks the command's handler to describe its state now, as a menu does before it shows. The
    // command must have a handler on the view's target, because the pointer is used unchecked.
    bool enabled(const Command& command)
    {
        CommandState state;
        CommandTarget::of(&view).handlerFor(command.id)->describe(state);
        return state.enabled;
    }

    // Members are destroyed in reverse order, so the layer goes before the view it was built on,
    // and the folder with its files goes last.
    TemporaryFolder folder;
    std::shared_ptr<PdfDocument> document;
    std::shared_ptr<NoteDocument> notes;
    PdfView view;
    NoteLayer layer{view};
};

TEST_F(NoteLayerTest, ASquareIsDrawnResizedAndDraggedToTheNextPageAndUndoReturnsIt)
{
    layer.chooseTool(NoteKind::Square);
    EXPECT_EQ(layer.toolMode(), NoteLayer::Tool::Note);
    // From (300, 500) to (350, 470) is 50 to the right and 30 down, hence the width and height
    // below.
    drag(0, {300, 500}, {350, 470});
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const auto square = notes->notes(0)[0];
    EXPECT_EQ(square->kind(), NoteKind::Square);
    EXPECT_NEAR(square->bounds().width(), 50, 1);
    EXPECT_NEAR(square->bounds().height(), 30, 1);
    EXPECT_EQ(notes->undoStack().undoText(), "Add Note");
    EXPECT_EQ(layer.activeNote(), square.get());

    // By its top-right handle, and then by its middle onto the next page.
    const QRectF drawn = square->bounds();
    // As y grows upwards, right() with bottom() is the top-right corner. Pulling it by (30, 20)
    // takes the 50 by 30 square to 80 by 50.
    drag(0, {drawn.right(), drawn.bottom()}, {drawn.right() + 30, drawn.bottom() + 20});
    EXPECT_NEAR(square->bounds().width(), 80, 2);
    EXPECT_NEAR(square->bounds().height(), 50, 2);
    const QRectF resized = square->bounds();
    // Without a note tool a press on the note's middle moves it instead of starting another
    // square.
    layer.chooseTool(std::nullopt);
    // The release is on page 1, so the note changes its page as well as its place. Both belong to
    // the one "Edit Note" step that is undone below.
    drag(0, resized.center(), {300, 600}, 1);
    EXPECT_TRUE(notes->notes(0).empty());
    ASSERT_EQ(notes->notes(1).size(), 1u);
    EXPECT_EQ(notes->undoStack().undoText(), "Edit Note");

    notes->undoStack().undo();
    ASSERT_EQ(notes->notes(0).size(), 1u);
    // Compared without a tolerance: undo brings back the very bounds from before the move, not a
    // drag in the other direction.
    EXPECT_EQ(notes->notes(0)[0]->bounds(), resized);
    EXPECT_TRUE(notes->notes(1).empty());
}

// A note held past the view's bottom edge scrolls the view on while the mouse stands still, and moves
// along; a note being resized doesn't.
TEST_F(NoteLayerTest, ANoteMovedPastTheEdgeScrollsTheViewWhileItIsHeldThere)
{
    // At twice the size the page is taller than the viewport, so there is somewhere to scroll to.
    view.setScaleFactor(2);
    auto square = PdfNote::create(NoteKind::Square, {100, 600, 80, 60});
    notes->addNote(square, 0, "Add Note");
    view.verticalScrollBar()->setValue(0);
    view.horizontalScrollBar()->setValue(0);
    const QPoint middle = at(0, {140, 630});
    ASSERT_TRUE(view.viewport()->rect().contains(middle));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, middle);
    // 20 pixels below the viewport's bottom edge. This is the only move sent, so further scrolling
    // has to come from the layer's own timing.
    const QPoint below(middle.x(), view.viewport()->height() + 20);
    QTest::mouseMove(view.viewport(), below);
    // Read after the move, which may scroll by itself, so that the difference taken below counts
    // only what happened during the wait.
    const int moved = view.verticalScrollBar()->value();
    EXPECT_GT(moved, 0);
    // 450 ms has room for four steps a tenth of a second apart. Only three steps of 20 pixels are
    // asked for, so one late step doesn't fail the test.
    QTest::qWait(450);
    const int held = view.verticalScrollBar()->value();
    EXPECT_GE(held - moved, 3 * 20) << "every tenth of a second";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, below);
    // The note has to go down the page with the scrolling. Scrolled pixels divided by the scale of
    // 2 and the pixels per point give page points, and 40 points are left as slack. The note's
    // lower edge began at 600.
    EXPECT_LT(square->bounds().top(), 600 - (held - moved) / (2 * PdfView::kPixelsPerPoint) + 40);
    QTest::qWait(250);
    EXPECT_EQ(view.verticalScrollBar()->value(), held) << "not after the release";

    // By its bottom-right handle.
    layer.setActiveNote(square);
    const QRectF bounds = square->bounds();
    // The lower edge is top() here, so this is the bottom-right corner as seen on the screen.
    const QPoint corner = at(0, {bounds.right(), bounds.top()});
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(view.viewport(), QPoint(corner.x(), view.viewport()->height() + 20));
    const int resized = view.verticalScrollBar()->value();
    // Long enough for two of the steps that a moved note would have caused.
    QTest::qWait(250);
    EXPECT_EQ(view.verticalScrollBar()->value(), resized);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {},
                        QPoint(corner.x(), view.viewport()->height() + 20));
}

TEST_F(NoteLayerTest, DontSaveClearsTheNoteFromEveryPaneOfTheFile)
{
    // A second view and layer on the same document and NoteDocument, as when a file is open in two
    // panes. The view is declared first so that it outlives its layer.
    PdfView other;
    other.resize(400, 500);
    other.setDocument(document);
    NoteLayer otherLayer(other);
    otherLayer.setNotes(notes);
    layer.chooseTool(NoteKind::Square);
    drag(0, {300, 500}, {350, 470});
    ASSERT_EQ(notes->notes(0).size(), 1u);
    // The other layer never saw the mouse: it has the note because the two share one NoteDocument.
    EXPECT_EQ(otherLayer.notes()->notes(0).size(), 1u);
    EXPECT_TRUE(notes->isDirty());
    notes->revert();
    EXPECT_TRUE(notes->notes(0).empty());
    EXPECT_FALSE(notes->isDirty());
    // The freshly drawn note was the active one, so the layer has to let go of it when the revert
    // takes it away.
    EXPECT_EQ(layer.activeNote(), nullptr);
    // The undo history goes too, or an undo could reach back to a note that the revert dropped.
    EXPECT_FALSE(notes->undoStack().canUndo());
}

TEST_F(NoteLayerTest, HighlightOfSelectedLinesHasTheirPointsAndText)
{
    // Arguments go in pairs of page and character index, with the end index past the last
    // character. This one covers the whole of page 0.
    view.setSelection(PdfSelection::between(*document, 0, 0, 0, int(document->text(0)->text.size())));
    layer.chooseTool(NoteKind::Highlight);
    EXPECT_EQ(layer.toolMode(), NoteLayer::Tool::Text) << "made at once from the selection";
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const NoteData& highlight = notes->notes(0)[0]->data();
    EXPECT_EQ(highlight.kind, NoteKind::Highlight);
    // Four corners for each line of text, and the page has three lines: 3 × 4 = 12.
    EXPECT_EQ(highlight.quadPoints.size(), 12);
    // The line breaks of the page turn into single spaces.
    EXPECT_EQ(highlight.contents, "First line second third");
    EXPECT_EQ(highlight.color, QColor(Qt::yellow));
}

TEST_F(NoteLayerTest, ChoosingANoteChangesNothingAndHiddenNotesCantBePicked)
{
    auto freeText = PdfNote::create(NoteKind::FreeText, {100, 300, 200, 60});
    // data() is copied, changed and handed back with setData, which is how these tests prepare a
    // note without adding an undo step of their own.
    NoteData data = freeText->data();
    data.color = Qt::cyan;
    freeText->setData(data);
    notes->addNote(freeText, 0, "Add Note");
    auto hidden = PdfNote::create(NoteKind::Square, {100, 100, 80, 80});
    data = hidden->data();
    data.shouldDisplay = false;
    hidden->setData(data);
    notes->addNote(hidden, 0, "Add Note");
    // Takes the notes as they stand for saved, so that a dirty state further down can only come
    // from the click.
    notes->undoStack().setClean();

    click(0, {150, 330});
    EXPECT_EQ(layer.activeNote(), freeText.get());
    // The box's cyan differs from what the tool would give, so a click that applied the tool's
    // settings to the chosen note would show here.
    EXPECT_EQ(freeText->data().color, QColor(Qt::cyan));
    EXPECT_FALSE(notes->isDirty());

    // Within the hidden square's bounds, which run from 100 to 180 both ways. The click counts as
    // one on the empty page and drops the active note.
    click(0, {140, 140});
    EXPECT_EQ(layer.activeNote(), nullptr);
    drag(0, {140, 140}, {300, 300});
    EXPECT_EQ(hidden->bounds(), QRectF(100, 100, 80, 80));
}

TEST_F(NoteLayerTest, APressFarFromTextMovesThePageAndOneOnTextSelects)
{
    const int top = view.verticalScrollBar()->value();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, {300, 200}));
    QTest::mouseMove(view.viewport(), at(0, {300, 200}) - QPoint(0, 80));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(0, {300, 200}) - QPoint(0, 80));
    // The page follows the mouse: 80 pixels up with the mouse is 80 more on the scroll bar.
    EXPECT_EQ(view.verticalScrollBar()->value(), top + 80);
    EXPECT_TRUE(view.selection().isEmpty());
    // The page's first line of text runs through y = 722, so this press starts a text selection.
    drag(0, {70, 722}, {140, 722});
    EXPECT_FALSE(view.selection().isEmpty());
}

TEST_F(NoteLayerTest, AnUnderlineOnATurnedPageLiesAlongItsCharacters)
{
    // The page turns its text on its side: the line's top is still where its characters' tops are.
    const QString file = QString::fromStdString(
        folder.write("turned.pdf", TestPdf{.pages = {"Sideways line of text"}, .rotation = 90}.bytes())
            .native());
    // These take the place of the fixture's document in the view, while the fixture's own members
    // go on holding the first file.
    const std::shared_ptr<PdfDocument> turned = PdfDocument::open(file);
    const auto turnedNotes = std::make_shared<NoteDocument>(file);
    view.setDocument(turned);
    turned->setRendersAnnotations(false);
    layer.setNotes(turnedNotes);
    view.setSelection(PdfSelection::between(*turned, 0, 0, 0, int(turned->text(0)->text.size())));
    layer.chooseTool(NoteKind::Underline);
    ASSERT_EQ(turnedNotes->notes(0).size(), 1u);
    const QList<QPointF> q = turnedNotes->notes(0)[0]->data().quadPoints;
    ASSERT_EQ(q.size(), 4);
    // Top left, top right, bottom left, bottom right.
    EXPECT_LT(q[0].x(), q[1].x());
    // The points are in the page's own coordinates, which its rotation doesn't turn. If the
    // quarter turn were applied to them, the two ends of the line's top would share their x and
    // not their y.
    EXPECT_EQ(q[0].y(), q[1].y());
    EXPECT_GT(q[0].y(), q[2].y());
    EXPECT_EQ(q[2].y(), q[3].y());
    EXPECT_EQ(q[2].x(), q[0].x());
}

// With a markup tool on, a drag that starts on a highlight marks the text it selects; a click picks the
// highlight.
TEST_F(NoteLayerTest, AMarkupToolDragsAcrossAHighlightToMarkText)
{
    // Characters 0 to 5 are the word itself, without the space after it.
    view.setSelection(PdfSelection::between(*document, 0, 0, 0, 5)); // "First"
    layer.chooseTool(NoteKind::Highlight);
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const auto highlight = notes->notes(0)[0];
    // With a selection standing, choosing a markup tool marks it at once and the mode goes back to
    // Text. Only with nothing selected does the tool stay on for the mouse, as the check below
    // makes sure.
    view.clearSelection();
    layer.chooseTool(NoteKind::Underline);
    ASSERT_EQ(layer.toolMode(), NoteLayer::Tool::Note);

    const QRectF word = highlight->lineRects().front();
    // "First line" is 10 characters, so this is the rectangle of the whole first line.
    const QRectF line = document->text(0)->lineRects(0, 10).front();
    // One point inside either end, so the press is surely on the highlight and the release still
    // on the last character.
    drag(0, {word.left() + 1, word.center().y()}, {line.right() - 1, line.center().y()});
    ASSERT_EQ(notes->notes(0).size(), 2u);
    EXPECT_EQ(notes->notes(0)[1]->kind(), NoteKind::Underline);
    EXPECT_EQ(notes->notes(0)[1]->string(), "First line");
    EXPECT_NE(layer.activeNote(), highlight.get());
    EXPECT_TRUE(view.selection().isEmpty());

    // Takes only the underline away. The underline tool is still on for the click, which has to
    // pick the highlight and mark nothing.
    notes->undoStack().undo();
    ASSERT_EQ(notes->notes(0).size(), 1u);
    click(0, word.center());
    EXPECT_EQ(layer.activeNote(), highlight.get());
    EXPECT_EQ(notes->notes(0).size(), 1u);
}

TEST_F(NoteLayerTest, ShiftClickJoinsTwoHighlightsIntoOneThatASingleUndoSplits)
{
    const auto text = document->text(0);
    // Looked up in the extracted text, so that the test doesn't depend on how many characters a
    // line break takes there.
    const int secondLine = int(text->text.indexOf("second"));
    view.setSelection(PdfSelection::between(*document, 0, 0, 0, 5)); // "First"
    layer.chooseTool(NoteKind::Highlight);
    view.setSelection(PdfSelection::between(*document, 0, secondLine, 0, secondLine + 6));
    layer.chooseTool(NoteKind::Highlight);
    // Two notes, not one: a new highlight takes in only an active one, and the first has not been
    // clicked yet.
    ASSERT_EQ(notes->notes(0).size(), 2u);
    const auto first = notes->notes(0)[0];
    NoteData data = first->data();
    // Green tells the two highlights apart, so the joined note's colour shows which of them it
    // came from: the active one, not the one clicked with Shift.
    data.color = Qt::green;
    first->setData(data);
    view.clearSelection();

    click(0, first->lineRects().front().center());
    ASSERT_EQ(layer.activeNote(), first.get());
    click(0, notes->notes(0)[1]->lineRects().front().center(), Qt::ShiftModifier);
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const NoteData& joined = notes->notes(0)[0]->data();
    // The words are on two lines and so keep a quadrilateral each, 2 × 4 points.
    EXPECT_EQ(joined.quadPoints.size(), 8);
    EXPECT_EQ(joined.color, QColor(Qt::green));
    EXPECT_EQ(joined.contents, "First second");
    EXPECT_EQ(notes->undoStack().undoText(), "Join Notes");
    // The join removes one note and changes the other, yet it is a single step on the stack.
    notes->undoStack().undo();
    EXPECT_EQ(notes->notes(0).size(), 2u);
}

// A highlight made from text while a highlight is active on that page takes the active one in: text that
// overlaps it, or lies next to it, is marked as one run, and a single undo brings the first back.
TEST_F(NoteLayerTest, AHighlightMadeWhileAHighlightIsActiveJoinsIt)
{
    const auto text = document->text(0);
    const int secondLine = int(text->text.indexOf("second"));
    // Leaves "First" highlighted and active, with the text tool on and nothing selected. It picks
    // the front note, so page 0 must hold no notes before it is called.
    const auto highlightFirst = [&] {
        view.setSelection(PdfSelection::between(*document, 0, 0, 0, 5)); // "First"
        layer.chooseTool(NoteKind::Highlight);
        view.clearSelection();
        // Turns the highlighter off, so the click below is made with the plain text tool.
        layer.chooseTool(std::nullopt);
        EXPECT_EQ(layer.toolMode(), NoteLayer::Tool::Text);
        click(0, notes->notes(0).front()->lineRects().front().center());
        ASSERT_EQ(layer.activeNote(), notes->notes(0).front().get());
    };
    // Each case selects begin to end while "First", characters 0 to 5, is active. From 3 to 10
    // shares "st" with it; from 6 to 10 is "line", with only the space between them, which the
    // joined run takes in. Both end as characters 0 to 10 on one line, 4 points; a word on the
    // second line keeps its own 4, which makes 8.
    const struct {
        int begin, end;
        const char* contents;
        int quads;
    } cases[] = {
        {3, 10, "First line", 4},                        // over its end
        {6, 10, "First line", 4},                        // beside it
        {secondLine, secondLine + 6, "First second", 8}, // apart, on the same page
    };
    for (const auto& [begin, end, contents, quads] : cases) {
        highlightFirst();
        view.setSelection(PdfSelection::between(*document, 0, begin, 0, end));
        layer.chooseTool(NoteKind::Highlight);
        ASSERT_EQ(notes->notes(0).size(), 1u) << contents;
        EXPECT_EQ(notes->notes(0)[0]->string(), contents);
        EXPECT_EQ(notes->notes(0)[0]->data().quadPoints.size(), quads) << contents;
        // The first undo takes the join back and leaves "First" as it was; the second removes that
        // highlight, so the next case starts from an empty page.
        notes->undoStack().undo();
        ASSERT_EQ(notes->notes(0).size(), 1u);
        EXPECT_EQ(notes->notes(0)[0]->string(), "First");
        notes->undoStack().undo();
        ASSERT_TRUE(notes->notes(0).empty());
    }

    // With the highlighter, a drag from the active highlight on across the line.
    highlightFirst();
    // Nothing is selected now, so the highlighter stays on and the drag below makes the mark.
    layer.chooseTool(NoteKind::Highlight);
    const QRectF word = notes->notes(0)[0]->lineRects().front();
    const QRectF line = text->lineRects(0, 10).front();
    drag(0, {word.left() + 1, word.center().y()}, {line.right() - 1, line.center().y()});
    ASSERT_EQ(notes->notes(0).size(), 1u);
    EXPECT_EQ(notes->notes(0)[0]->string(), "First line");
    EXPECT_EQ(notes->notes(0)[0]->data().quadPoints.size(), 4);

    // An underline leaves the highlight, and so does a highlight on another page.
    click(0, notes->notes(0)[0]->lineRects().front().center());
    // The active note is a highlight, and the tool chosen next is an underline: the kinds differ,
    // so the page ends with two notes.
    view.setSelection(PdfSelection::between(*document, 0, secondLine, 0, secondLine + 6));
    layer.chooseTool(NoteKind::Underline);
    EXPECT_EQ(notes->notes(0).size(), 2u);
    layer.chooseTool(std::nullopt);
    click(0, notes->notes(0)[0]->lineRects().front().center());
    // The active highlight is on page 0 and the text on page 1, so a note of its own appears there
    // and page 0 keeps its two.
    view.setSelection(PdfSelection::between(*document, 1, 0, 1, 4)); // "Page"
    layer.chooseTool(NoteKind::Highlight);
    EXPECT_EQ(notes->notes(0).size(), 2u);
    EXPECT_EQ(notes->notes(1).size(), 1u);
}

TEST_F(NoteLayerTest, AppearanceCommandsChangeTheActiveNoteOrElseTheToolsSetting)
{
    auto square = PdfNote::create(NoteKind::Square, {100, 100, 80, 80});
    notes->addNote(square, 0, "Add Note");
    layer.setActiveNote(square);
    // With a note active, these change that note and go on its undo stack.
    layer.applyColor(QColor::fromRgbF(1, 0.5F, 0));
    layer.applyLineWidth(10);
    EXPECT_EQ(square->data().color, QColor::fromRgbF(1, 0.5F, 0));
    EXPECT_EQ(square->lineWidth(), 10);
    EXPECT_EQ(notes->undoStack().undoText(), "Edit Note");
    notes->undoStack().undo();
    // One undo is enough to bring the width back from 10 to the 2 it was made with.
    EXPECT_EQ(square->lineWidth(), 2);
    EXPECT_NE(NoteSettings::real("SquareNoteLineWidth"), 10) << "the setting stays";

    // With no active note, the same calls write the settings of the chosen tool's kind.
    layer.setActiveNote(nullptr);
    layer.chooseTool(NoteKind::Circle);
    layer.applyFill(QColor(Qt::red));
    EXPECT_TRUE(NoteSettings::boolean("CircleNoteFill"));
    // An invalid colour means no fill: the switch goes off and the stored colour has an alpha of
    // 0. A circle made afterwards then has no valid interior colour.
    layer.applyFill({});
    EXPECT_FALSE(NoteSettings::boolean("CircleNoteFill"));
    EXPECT_EQ(NoteSettings::color("CircleNoteInteriorColor").alpha(), 0);
    EXPECT_FALSE(PdfNote::create(NoteKind::Circle, {0, 0, 10, 10})->data().interiorColor.isValid());
    layer.chooseTool(NoteKind::Line);
    // One call carries both ends, which are kept in separate settings.
    layer.applyLineEnds(5, 5);
    EXPECT_EQ(NoteSettings::real("LineNoteStartLineStyle"), 5);
    EXPECT_EQ(NoteSettings::real("LineNoteEndLineStyle"), 5);
    layer.applyLineEnds(0, 0);
}

// The menu's gray as a text box's text is darker than as a note's colour, and orange and purple a shade
// apart; a colour from the panel is taken as it is.
TEST_F(NoteLayerTest, TheColourMenuGivesATextBoxsTextItsTextShades)
{
    auto box = PdfNote::create(NoteKind::FreeText, {100, 100, 120, 40});
    auto square = PdfNote::create(NoteKind::Square, {100, 300, 80, 80});
    notes->addNote(box, 0, "Add Note");
    notes->addNote(square, 0, "Add Note");
    const QColor boxColor = box->data().color;
    // Runs the menu entry of that title. The entries are listed afresh on each call, since what
    // they do and which one is checked depend on the active note. Getting past the loop means that
    // no entry had the title.
    const auto choose = [&](const char* title) {
        for (const MenuEntry& entry : CommandTarget::of(&view).handlerFor(kPdfNoteColor.id)->listEntries())
            if (entry.title == title)
                return entry.run();
        ADD_FAILURE() << title;
    };
    const auto checked = [&] {
        QStringList titles;
        for (const MenuEntry& entry : CommandTarget::of(&view).handlerFor(kPdfNoteColor.id)->listEntries())
            if (entry.checked)
                titles << entry.title;
        return titles;
    };
    const struct {
        const char* title;
        // The shades are compared as QColor, which keeps 16 bits a channel. In 8 bits 0.501 and
        // 0.5 both come to 128, and orange and purple would look the same in either column.
        QColor text, note;
    } cases[] = {{"Gray", QColor::fromRgbF(0.4F, 0.4F, 0.4F), QColor::fromRgbF(0.5F, 0.5F, 0.5F)},
                 {"Orange", QColor::fromRgbF(1, 0.501F, 0), QColor::fromRgbF(1, 0.5F, 0)},
                 {"Purple", QColor::fromRgbF(0.501F, 0, 0.501F), QColor::fromRgbF(0.5F, 0, 0.5F)},
                 {"Blue", QColor::fromRgbF(0, 0, 1), QColor::fromRgbF(0, 0, 1)}};
    for (const auto& each : cases) {
        layer.setActiveNote(box);
        choose(each.title);
        EXPECT_EQ(box->data().fontColor, each.text) << each.title;
        EXPECT_EQ(box->data().color, boxColor) << "the box keeps its colour";
        // The darker shade still has to be recognised as the entry it came from, and by that entry
        // alone.
        EXPECT_EQ(checked(), QStringList{each.title});
        layer.setActiveNote(square);
        choose(each.title);
        EXPECT_EQ(square->data().color, each.note) << each.title;
    }
    layer.setActiveNote(box);
    // This is the gray a note gets from the menu. Coming from applyColor it stays 0.5 and isn't
    // turned into the text's 0.4.
    layer.applyColor(QColor::fromRgbF(0.5F, 0.5F, 0.5F));
    EXPECT_EQ(box->data().fontColor, QColor::fromRgbF(0.5F, 0.5F, 0.5F)) << "the panel's colour as chosen";

    layer.setActiveNote(nullptr);
    layer.chooseTool(NoteKind::FreeText);
    choose("Gray");
    // Without an active text box the menu's gray is stored as the plain 0.5, unlike the 0.4 that a
    // chosen box gets above.
    EXPECT_EQ(NoteSettings::color(NoteSettings::kFreeTextFontColor).rgb(),
              QColor::fromRgbF(0.5F, 0.5F, 0.5F).rgb())
        << "the tool's setting takes the named colour";
}
TEST_F(NoteLayerTest, TheColourPanelStartsFromTheColourInUse)
{
    auto square = PdfNote::create(NoteKind::Square, {100, 100, 80, 80});
    notes->addNote(square, 0, "Add Note");
    layer.setActiveNote(square);
    // The colour and the fill are each other's channels reversed, so a panel that opened with the
    // wrong one of the two would show it.
    layer.applyColor(QColor::fromRgbF(0.2F, 0.4F, 0.6F));
    layer.applyFill(QColor::fromRgbF(0.6F, 0.4F, 0.2F));
    // Gives the colour that the panel opens with. The dialog's handler is set up before the entry
    // runs, as the dialog is answered while run() is still under way; rejecting it ends the dialog
    // without a choice. The panel is the last entry of the list.
    const auto offered = [&](const Command& command) {
        QColor shown;
        OnNextDialog<QColorDialog>([&](QColorDialog& panel) {
            shown = panel.currentColor();
            panel.reject();
        });
        CommandTarget::of(&view).handlerFor(command.id)->listEntries().back().run();
        return shown;
    };
    EXPECT_EQ(offered(kPdfNoteColor).rgb(), QColor::fromRgbF(0.2F, 0.4F, 0.6F).rgb());
    EXPECT_EQ(offered(kPdfNoteFill).rgb(), QColor::fromRgbF(0.6F, 0.4F, 0.2F).rgb());
    EXPECT_EQ(square->data().color.rgb(), QColor::fromRgbF(0.2F, 0.4F, 0.6F).rgb())
        << "a cancel changes nothing";
}

TEST_F(NoteLayerTest, TheColourAndFillButtonsShowSwatchesOfTheColoursInUse)
{
    // The view is the bar's parent and deletes it.
    auto* bar = new QToolBar(&view);
    CommandActions::of(&view).fill(*bar, kNoteToolbarRows);
    // The router is refreshed first, so that the button shows the state of this moment. The cast
    // gives null if the action's widget on the bar isn't a QToolButton, and the callers use the
    // result unchecked.
    const auto button = [&](const Command& command) {
        CommandRouter::shared().refresh();
        return qobject_cast<QToolButton*>(bar->widgetForAction(CommandActions::of(&view).action(command.id)));
    };
    // The middle of what the button shows.
    const auto shown = [&](const Command& command) {
        // The sampled pixel comes from the image's own size, so it is the middle even if the
        // pixmap is made larger than 24 by 12 for a dense screen.
        const QImage image = button(command)->icon().pixmap(24, 12).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2).rgb();
    };
    // Nothing is selected, so this only turns the tool on, and the button shows the highlighter's
    // setting.
    layer.chooseTool(NoteKind::Highlight);
    EXPECT_EQ(shown(kPdfNoteColor), QColor(Qt::yellow).rgb());
    layer.applyColor(QColor::fromRgbF(0, 0, 1));
    EXPECT_EQ(shown(kPdfNoteColor), QColor(Qt::blue).rgb()) << "the tool's colour as it changes";

    layer.chooseTool(NoteKind::Square);
    layer.applyFill(QColor::fromRgbF(0.6F, 0.4F, 0.2F));
    EXPECT_EQ(shown(kPdfNoteFill), QColor::fromRgbF(0.6F, 0.4F, 0.2F).rgb());

    layer.chooseTool(std::nullopt);
    auto circle = PdfNote::create(NoteKind::Circle, {100, 100, 80, 80});
    notes->addNote(circle, 0, "Add Note");
    layer.setActiveNote(circle);
    // A note is active now, so the button follows the note and no longer a tool's setting.
    layer.applyColor(QColor::fromRgbF(0.5F, 0, 0.5F));
    EXPECT_EQ(shown(kPdfNoteColor), QColor::fromRgbF(0.5F, 0, 0.5F).rgb()) << "the chosen note's colour";
    // On a screen of twice the pixels, drawn at its pixels, with a sharp border.
    const QPixmap sharp = button(kPdfNoteColor)->icon().pixmap(QSize(24, 12), 2);
    EXPECT_EQ(sharp.size(), QSize(48, 24));
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
    const QImage pixels = sharp.toImage();
    // Row 12 is the middle of 24. At two pixels to the unit a border one unit wide takes columns 0
    // and 1, so column 1 is still black and column 2 already has the full colour, with no blend
    // between them.
    EXPECT_EQ(pixels.pixelColor(1, 12).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(pixels.pixelColor(2, 12).rgb(), QColor::fromRgbF(0.5F, 0, 0.5F).rgb());
    // In a dark palette the edge is as light as the icons, so that a dark swatch shows on the dark toolbar.
    const QPalette usual = QApplication::palette();
    // This constructor takes the button and the window colour, and Qt picks a light text for a
    // window as dark as this. The lightness check below makes sure of it, as the test would mean
    // little with dark text.
    QApplication::setPalette(QPalette(QColor(252, 252, 252), QColor(42, 46, 50)));
    const QColor text = QApplication::palette().windowText().color();
    const QImage dark = button(kPdfNoteColor)->icon().pixmap(QSize(24, 12), 2).toImage();
    // The palette is the whole application's, so it goes back as soon as the picture is taken.
    QApplication::setPalette(usual);
    EXPECT_GT(text.lightness(), 200);
    EXPECT_EQ(dark.pixelColor(1, 12).rgb(), text.rgb());

    // With the text tool and no note chosen, the rainbow, from red to black.
    layer.setActiveNote(nullptr);
    const QImage rainbow = button(kPdfNoteColor)->icon().pixmap(24, 12).toImage();
    // Sampled near either end of the 24 pixel wide picture, in its middle row, clear of the
    // border.
    const QColor left = rainbow.pixelColor(2, 6), right = rainbow.pixelColor(21, 6);
    EXPECT_EQ(left.red(), 255);
    EXPECT_EQ(left.blue(), 0);
    // Nearly equal red and green mean hardly any hue is left at this end, and a lightness below
    // 128 puts it in the darker half.
    EXPECT_LT(std::abs(right.red() - right.green()), 8) << "grey going to black";
    EXPECT_LT(right.lightness(), 128);
}

// The note tool shows the arrow with its note's icon, but where a highlighter's press would move the page.
TEST_F(NoteLayerTest, TheCursorShowsWhatAPressWouldDo)
{
    // Each time a point beside the last: a move to where the mouse is moves nothing.
    int moves = 0;
    // Sends a move and gives the cursor that results. The count makes the x offset go 1, 0, 1, 0,
    // so two calls with the same point still differ by a point.
    const auto cursorAt = [&](QPointF point) {
        QTest::mouseMove(view.viewport(), at(0, point + QPointF(++moves % 2, 0)));
        return view.viewport()->cursor();
    };
    const QPointF blank{300, 200}, text{80, 722};
    layer.chooseTool(NoteKind::Square);
    const QCursor square = cursorAt(blank);
    EXPECT_EQ(square.shape(), Qt::BitmapCursor);
    // The arrow's tip, near the corner of the picture, is what points, and not the note's icon
    // beside it.
    EXPECT_EQ(square.hotSpot(), QPoint(1, 1));
    // A square can start anywhere, so the cursor is the same over text as over the blank page.
    EXPECT_EQ(cursorAt(text).pixmap().toImage(), square.pixmap().toImage());
    layer.chooseTool(NoteKind::Circle);
    EXPECT_NE(cursorAt(blank).pixmap().toImage(), square.pixmap().toImage()) << "each kind its own icon";

    layer.chooseTool(NoteKind::Highlight);
    // The highlighter needs text under the press. On the blank page a press moves the page
    // instead, and the open hand says so.
    EXPECT_EQ(cursorAt(blank).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(cursorAt(text).shape(), Qt::BitmapCursor);
    layer.chooseTool(std::nullopt);
    EXPECT_EQ(cursorAt(blank).shape(), Qt::OpenHandCursor);
    layer.setToolMode(NoteLayer::Tool::Select);
    EXPECT_EQ(cursorAt(blank).shape(), Qt::CrossCursor);
}

// A tool chosen with the keys, the mouse standing still over the page, shows its cursor at once.
TEST_F(NoteLayerTest, TheCursorFollowsTheToolWithoutTheMouseMoving)
{
    // A global position, as this test places the real pointer instead of sending move events.
    const QPoint blank = view.viewport()->mapToGlobal(at(0, {300, 200}));
    QCursor::setPos(blank);
    // The window system may move the pointer a little later, so the test waits until it reports
    // the new place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == blank; }));
    layer.chooseTool(NoteKind::Square);
    const QImage square = view.viewport()->cursor().pixmap().toImage();
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);
    layer.chooseTool(NoteKind::Circle);
    EXPECT_NE(view.viewport()->cursor().pixmap().toImage(), square) << "the note tool's other kind";
    layer.setToolMode(NoteLayer::Tool::Select);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    layer.chooseTool(std::nullopt);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::OpenHandCursor);
}

// A sticky note tells its text, as it stands and at most a screenful, and a link where it goes, except to
// the select tool, whose press there draws a rectangle.
TEST_F(NoteLayerTest, RestingOnAStickyNoteOrALinkTellsWhatItHolds)
{
    // 603 characters with the tag. The tag is there to show up as typed and not to make the text
    // bold.
    const std::string longNote = "<b>" + std::string(600, 'x');
    show(TestPdf{.pages = {"One", "Links"},
                 .notes = {"Call the author", longNote},
                 .links = {"#1", "https://example.org/paper"}});
    // Page and point.
    const std::pair<int, QPointF> sticky{0, {40, 720}}, longSticky{0, {40, 690}}, toPage{1, {100, 709}},
        toWeb{1, {100, 689}}, blank{1, {400, 300}};
    // Gives the tip at a place as plain text, or an empty string if none shows. The old tip must
    // be gone first, or it would pass for the new one. The place is scrolled into view before it
    // is mapped to pixels, and the help event is sent directly, without the usual wait of a
    // resting mouse.
    const auto tipAt = [&](std::pair<int, QPointF> point) {
        QToolTip::hideText(); // it fades
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        view.showPageRect(point.first, {point.second, QSizeF(1, 1)});
        const QPoint place = at(point.first, point.second);
        QHelpEvent help(QEvent::ToolTip, place, view.viewport()->mapToGlobal(place));
        QApplication::sendEvent(view.viewport(), &help);
        // The tip's text is read as HTML and turned back into what a reader sees, so an escaped
        // "<b>" comes out as those three characters.
        return QToolTip::isVisible() ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText()
                                     : QString();
    };
    struct Case {
        NoteLayer::Tool tool;
        bool hidden;
        std::pair<int, QPointF> point;
        QString tip;
    };
    // The long note is cut to 500 characters, "<b>" and 497 of the x's, with an ellipsis after
    // them. The link to "#1" is told as a page and the web link as its address. The select tool
    // gets no tip on a link but still gets one on a sticky note, and hidden notes give none.
    for (const auto& [tool, hidden, point, tip] : std::vector<Case>{
             {NoteLayer::Tool::Text, false, sticky, "Call the author"},
             {NoteLayer::Tool::Text, false, longSticky, "<b>" + QString(497, 'x') + QChar(0x2026)},
             {NoteLayer::Tool::Text, false, toPage, "Page 1"},
             {NoteLayer::Tool::Text, false, toWeb, "https://example.org/paper"},
             {NoteLayer::Tool::Text, false, blank, ""},
             {NoteLayer::Tool::Move, false, toWeb, "https://example.org/paper"},
             {NoteLayer::Tool::Select, false, toWeb, ""},
             {NoteLayer::Tool::Select, false, sticky, "Call the author"},
             {NoteLayer::Tool::Text, true, sticky, ""},
         }) {
        layer.setToolMode(tool);
        layer.setHideNotes(hidden);
        EXPECT_EQ(tipAt(point), tip) << int(tool) << hidden << point.first << point.second.y();
    }
    // A tip is shared by the whole application and would still stand when the next test starts.
    QToolTip::hideText();
}

TEST_F(NoteLayerTest, ALineRunsFromWhereItIsPressedToWhereItIsLetGo)
{
    layer.chooseTool(NoteKind::Line);
    drag(0, {100, 500}, {200, 420});
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const auto line = notes->notes(0)[0];
    // The bounds alone can't tell which way a line runs, so both ends are checked: it starts at
    // the upper left and ends at the lower right.
    EXPECT_NEAR(line->pageStart().x(), 100, 1);
    EXPECT_NEAR(line->pageStart().y(), 500, 1);
    EXPECT_NEAR(line->pageEnd().x(), 200, 1);
    EXPECT_NEAR(line->pageEnd().y(), 420, 1);
}

TEST_F(NoteLayerTest, ACopyWithOptionKeepsTheLineItsDirection)
{
    auto line = PdfNote::create(NoteKind::Line, {100, 400, 100, 100});
    NoteData data = line->data();
    // The ends are measured from the lower left corner of the note's bounds, so (0, 100) is the
    // upper left of this 100 by 100 box.
    data.startPoint = {0, 100}; // upper left to lower right
    data.endPoint = {100, 0};
    line->setData(data);
    notes->addNote(line, 0, "Add Note");
    // (150, 450) is the middle of the diagonal, so the press is on the line itself. With Alt the
    // drag leaves the line where it was and adds a copy.
    drag(0, {150, 450}, {250, 350}, -1, Qt::AltModifier);
    ASSERT_EQ(notes->notes(0).size(), 2u);
    const auto copy = notes->notes(0)[1];
    EXPECT_EQ(line->bounds(), QRectF(100, 400, 100, 100));
    // The other diagonal has the same bounds, so only the end points show that the copy kept its
    // direction.
    EXPECT_EQ(copy->data().startPoint, QPointF(0, 100));
    EXPECT_EQ(copy->data().endPoint, QPointF(100, 0));
    EXPECT_EQ(copy->bounds().size(), QSizeF(100, 100));
}

TEST_F(NoteLayerTest, AReadOnlyLibraryDisablesTheToolsAndLeavesTheNotes)
{
    EXPECT_TRUE(enabled(kPdfSquareTool));
    layer.setReadOnly(true);
    EXPECT_FALSE(enabled(kPdfSquareTool));
    EXPECT_FALSE(enabled(kPdfHighlightTool));
    // Calling the layer directly goes past the disabled command, and the drag still must not draw.
    layer.chooseTool(NoteKind::Square);
    drag(0, {300, 500}, {350, 470});
    EXPECT_TRUE(notes->notes(0).empty());
    auto square = PdfNote::create(NoteKind::Square, {100, 100, 80, 80});
    // Read-only is a state of the layer, not of the NoteDocument, so the test can still add a note
    // itself.
    notes->addNote(square, 0, "Add Note");
    click(0, {140, 140});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(notes->notes(0).size(), 1u);

    // The same click and key now remove the note, which shows that it was the read-only state that
    // stopped them before.
    layer.setReadOnly(false);
    click(0, {140, 140});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_TRUE(notes->notes(0).empty());
    EXPECT_EQ(notes->undoStack().undoText(), "Remove Note");
    notes->undoStack().undo();
    EXPECT_EQ(notes->notes(0).size(), 1u);
}

// The region goes as a PDF of that part of the page, with the notes drawn on it, as well as an image; on a
// turned page too, whose region is the same part of its text.
// With Shift a corner of the selected area keeps it square, its other corner where it was, and it stops
// square at the page's edge.
TEST_F(NoteLayerTest, ShiftKeepsTheSelectedAreaSquareAboutItsOtherCorner)
{
    layer.setToolMode(NoteLayer::Tool::Select);
    const QRectF page = document->cropBox(0);
    // Like drag, but with Shift held in the moves too. QTest::mouseMove takes no modifiers, so the
    // move events are built here. A move is caused by no button, hence NoButton, while the left
    // one is held, hence LeftButton as the state.
    const auto shiftDrag = [&](QPointF from, QPointF to) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(0, from));
        for (int step = 1; step <= 4; ++step) {
            const QPointF point = at(0, from + (to - from) * step / 4);
            QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point), Qt::NoButton,
                             Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(view.viewport(), &move);
        }
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(0, to));
    };
    const auto shownRect = [&] {
        const QRectF r = layer.selectionRect();
        return QString("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    // A point and a half on each side makes up for the mouse's whole pixels.
    const auto near = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.left() - b.left()) < 1.5 && std::abs(a.right() - b.right()) < 1.5 &&
               std::abs(a.top() - b.top()) < 1.5 && std::abs(a.bottom() - b.bottom()) < 1.5;
    };
    // Covers x from 100 to 200 and y from 150 to 200, as the start for the corner drags that
    // follow.
    drag(0, {100, 200}, {200, 150});
    ASSERT_TRUE(near(layer.selectionRect(), {100, 150, 100, 50})) << shownRect();

    // The corner across, (200, 200), stays. The mouse is 120 away from it in x and 60 in y; the
    // longer one becomes the side, so the square runs from 80 to 200 both ways.
    shiftDrag({100, 150}, {80, 140}); // the lower left corner, out and down
    EXPECT_TRUE(near(layer.selectionRect(), {80, 80, 120, 120})) << shownRect();

    // The corner that stays is the upper left, (80, 200). The mouse is 120 away in x and 160 in y,
    // so the side is 160 and the right edge moves out to 240 although the mouse went straight
    // down.
    shiftDrag({200, 80}, {200, 40}); // the lower right corner, straight down: the side follows it
    EXPECT_TRUE(near(layer.selectionRect(), {80, 40, 160, 160})) << shownRect();

    // The lower left corner, far to the left: the side would take the square below the page's foot.
    ASSERT_LT(page.top(), 30);
    // The corner that stays is (240, 200). The mouse is 230 away in x, which would put the lower
    // edge at -30. The side is therefore cut to the room between 200 and the page's lower edge:
    // with that at 0, a side of 200 from x = 40.
    shiftDrag({80, 40}, {10, 35});
    const double side = 200 - page.top();
    EXPECT_TRUE(near(layer.selectionRect(), {240 - side, page.top(), side, side})) << shownRect();
}

// The hand closes on the rectangle it moves, a handle's cursor stays through its drag, and when the button
// is let go the cursor shows what a press there would do.
TEST_F(NoteLayerTest, TheSelectToolsCursorFollowsItsDragAndItsEnd)
{
    layer.setToolMode(NoteLayer::Tool::Select);
    const auto shape = [&] { return view.viewport()->cursor().shape(); };
    // Either diagonal will do here, as the test is about the cursor belonging to a corner.
    const auto isDiagonal = [](Qt::CursorShape s) {
        return s == Qt::SizeFDiagCursor || s == Qt::SizeBDiagCursor;
    };
    // The release is on the new rectangle's own lower right corner, so the cursor there is a
    // handle's and not the cross.
    drag(0, {100, 200}, {200, 150});
    ASSERT_FALSE(layer.selectionRect().isEmpty());
    EXPECT_TRUE(isDiagonal(shape())) << "let go on the new rectangle's corner: " << shape();

    // The middle of the rectangle. The hand closes with the press, before the mouse has moved.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, {150, 175}));
    EXPECT_EQ(shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(view.viewport(), at(0, {160, 180}));
    EXPECT_EQ(shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(0, {160, 180}));
    EXPECT_EQ(shape(), Qt::OpenHandCursor) << "inside the moved rectangle";

    const QRectF moved = layer.selectionRect();
    // The middle of the right edge, whose handle changes only the width.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, {moved.right(), moved.center().y()}));
    const Qt::CursorShape edge = shape();
    EXPECT_TRUE(edge == Qt::SizeHorCursor) << edge;
    QTest::mouseMove(view.viewport(), at(0, {moved.right() + 200, moved.center().y()}));
    EXPECT_EQ(shape(), edge);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {},
                        at(0, {moved.right() + 200, moved.center().y()}));
    // The mouse went 200 further to the right. At least 150 of that has to show in the width,
    // which leaves room for rounding.
    EXPECT_GT(layer.selectionRect().width(), moved.width() + 150);

    // A click away from it leaves no rectangle, and the cross.
    click(0, {400, 500});
    EXPECT_TRUE(layer.selectionRect().isEmpty());
    EXPECT_EQ(shape(), Qt::CrossCursor);
}

// While a note is drawn out its corner's cursor shows, turning as the mouse crosses the press point; a note
// being moved is held by the closed hand.
TEST_F(NoteLayerTest, TheCursorFollowsANotesDrag)
{
    const auto shape = [&] { return view.viewport()->cursor().shape(); };
    layer.chooseTool(NoteKind::Square);
    // A press alone counts as the start of a square whose bottom-right corner is in hand.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, {300, 500}));
    EXPECT_EQ(shape(), Qt::SizeFDiagCursor) << "the bottom-right corner";
    QTest::mouseMove(view.viewport(), at(0, {340, 480}));
    EXPECT_EQ(shape(), Qt::SizeFDiagCursor);
    // Now 40 to the left of the press and 20 below it, so the corner in hand is the bottom-left
    // one and the cursor leans the other way.
    QTest::mouseMove(view.viewport(), at(0, {260, 480}));
    EXPECT_EQ(shape(), Qt::SizeBDiagCursor) << "drawn back past the press, the bottom-left corner";
    // Left of the press and above it. The top-left corner shares its diagonal with the
    // bottom-right one, so the shape is the first one again.
    QTest::mouseMove(view.viewport(), at(0, {260, 520}));
    EXPECT_EQ(shape(), Qt::SizeFDiagCursor) << "the top-left corner";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(0, {260, 520}));
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const QRectF drawn = notes->notes(0)[0]->bounds();
    EXPECT_NEAR(drawn.left(), 260, 1);
    // The lower edge stayed at the press's y of 500 while the mouse ended above it, at 520.
    EXPECT_NEAR(drawn.top(), 500, 1);

    layer.chooseTool(std::nullopt);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, drawn.center()));
    EXPECT_EQ(shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(view.viewport(), at(0, drawn.center() + QPointF(10, 10)));
    EXPECT_EQ(shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(0, drawn.center() + QPointF(10, 10)));
    EXPECT_EQ(shape(), Qt::OpenHandCursor) << "over the moved note";
}

// A press on another page takes the rectangle to it: inside the rectangle's place there it moves it, outside
// it starts a new one.
TEST_F(NoteLayerTest, APressOnAnotherPageTakesTheSelectedAreaThere)
{
    layer.setToolMode(NoteLayer::Tool::Select);
    ASSERT_GE(document->pageCount(), 2);
    drag(0, {100, 200}, {200, 150});
    const QRectF first = layer.selectionRect();
    ASSERT_FALSE(first.isEmpty());
    // (150, 175) on page 1 lies within the place that the rectangle has on page 0, so the
    // rectangle changes page and moves by the drag's (20, 10), its size kept.
    drag(1, {150, 175}, {170, 185});
    EXPECT_EQ(layer.selectionPage(), 1);
    EXPECT_NEAR(layer.selectionRect().left(), first.left() + 20, 1.5);
    EXPECT_NEAR(layer.selectionRect().top(), first.top() + 10, 1.5);
    EXPECT_NEAR(layer.selectionRect().width(), first.width(), 1.5);

    // Outside the rectangle's place, so a new rectangle of 50 by 50 starts here and the old one is
    // gone.
    drag(0, {300, 400}, {350, 450});
    EXPECT_EQ(layer.selectionPage(), 0);
    EXPECT_NEAR(layer.selectionRect().left(), 300, 1.5);
    EXPECT_NEAR(layer.selectionRect().width(), 50, 1.5);
}

TEST_F(NoteLayerTest, CopyOfARectanglePutsThatPartOfThePageOnTheClipboardAsPdfAndImage)
{
    // The drag points, the square and the expected text are the same in both rounds, since page
    // coordinates don't turn with the page.
    for (const int rotation : {0, 90}) {
        SCOPED_TRACE(rotation);
        show(TestPdf{.pages = {"First line\nsecond\nthird", "Page two"}, .rotation = rotation});
        // Emptied in each round, so the second can't pass on what the first one copied.
        QApplication::clipboard()->clear();
        layer.setToolMode(NoteLayer::Tool::Select);
        // Neither an area nor a note is chosen yet, so there is nothing to copy.
        EXPECT_FALSE(enabled(kEditCopy));
        drag(0, {60, 600}, {250, 740});
        const QRectF region = layer.selectionRect();
        EXPECT_FALSE(region.isEmpty());
        // From (100, 620) to (140, 660), wholly inside the region, so the copied page has to carry
        // it.
        notes->addNote(PdfNote::create(NoteKind::Square, {100, 620, 40, 40}), 0, "Add Note");
        ASSERT_TRUE(enabled(kEditCopy));
        CommandTarget::of(&view).handlerFor(kEditCopy.id)->run();

        const QMimeData& copied = *QApplication::clipboard()->mimeData();
        // The region is about 190 points wide, so the image has more than a pixel to a point.
        EXPECT_GT(qvariant_cast<QImage>(copied.imageData()).width(), 190);
        const QByteArray pdf = copied.data("application/pdf");
        ASSERT_FALSE(pdf.isEmpty());
        const AnnotationFile::Contents read = AnnotationFile::readBytes(pdf.toStdString());
        ASSERT_EQ(read.pages.size(), 1u);
        // The smallest of whole points that holds the rectangle.
        EXPECT_EQ(read.pages[0].mediaBox,
                  QRectF(QPointF(std::floor(region.left()), std::floor(region.top())),
                         QPointF(std::ceil(region.right()), std::ceil(region.bottom()))));
        EXPECT_EQ(read.pages[0].cropBox, read.pages[0].mediaBox);
        EXPECT_EQ(read.pages[0].rotation, rotation);
        // The square is a real annotation in the copied file and not only part of its picture.
        ASSERT_EQ(read.notes[0].size(), 1u);
        EXPECT_EQ(read.notes[0][0].note->kind(), NoteKind::Square);
        const std::shared_ptr<PdfDocument> part = PdfDocument::fromBytes(pdf, {});
        ASSERT_TRUE(part);
        // simplified() evens out the white space, so only the words and their order are compared,
        // not how either text breaks its lines.
        EXPECT_EQ(part->text(0)->text.simplified(), document->textIn(0, read.pages[0].mediaBox).simplified());
        EXPECT_TRUE(part->text(0)->text.contains("First line"));
    }
}

// A file whose owner doesn't let it be printed gives the image only; a chosen note goes along as itself.
TEST_F(NoteLayerTest, CopyGivesNoPdfOfAFileThatCantBePrintedAndTakesTheChosenNote)
{
    show(TestPdf{.pages = {"First line\nsecond\nthird"}, .printable = false});
    ASSERT_FALSE(document->allowsPrinting());
    layer.setToolMode(NoteLayer::Tool::Select);
    drag(0, {60, 600}, {250, 740});
    CommandTarget::of(&view).handlerFor(kEditCopy.id)->run();
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat("application/pdf"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());

    layer.setToolMode(NoteLayer::Tool::Text);
    auto circle = PdfNote::create(NoteKind::Circle, {100, 100, 80, 60});
    notes->addNote(circle, 0, "Add Note");
    // The select tool's rectangle no longer counts with the text tool on, and the circle isn't
    // chosen yet.
    EXPECT_FALSE(enabled(kEditCopy));
    layer.setActiveNote(circle);
    ASSERT_TRUE(enabled(kEditCopy));
    CommandTarget::of(&view).handlerFor(kEditCopy.id)->run();
    QVariantMap properties;
    // The layer's own clipboard format is a QVariantMap written with QDataStream. Reading it back
    // and rebuilding a note from it is what makes the copy more than a picture.
    QDataStream stream(QApplication::clipboard()->mimeData()->data(NoteLayer::kNoteMimeType));
    stream >> properties;
    const std::shared_ptr<PdfNote> pasted = PdfNote::fromProperties(properties);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->kind(), NoteKind::Circle);
    EXPECT_EQ(pasted->bounds(), circle->bounds());
    layer.setHideNotes(true);
    EXPECT_FALSE(enabled(kEditCopy)) << "a hidden note isn't copied";
}

TEST_F(NoteLayerTest, OnlyTypingInANoteWindowChangesTheNote)
{
    auto sticky = PdfNote::create(NoteKind::Text, {300, 300, 24, 24});
    sticky->setString("New note");
    // A day old, so any new stamp is clearly later, and an untouched one is exactly equal.
    const QDateTime stamped = QDateTime::currentDateTime().addDays(-1);
    NoteData data = sticky->data();
    data.modificationDate = stamped;
    sticky->setData(data);
    notes->addNote(sticky, 0, "Add Note");
    notes->undoStack().setClean();
    // The note is 24 by 24 from (300, 300), so (312, 312) is its middle.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(0, {312, 312}));
    NoteWindow* window = layer.noteWindow(sticky.get());
    ASSERT_NE(window, nullptr);
    window->move(window->pos() + QPoint(40, 40));
    window->resize(300, 300);
    // Lets the move and resize events arrive, so the checks after it see whatever they cause.
    QApplication::processEvents();
    EXPECT_FALSE(notes->isDirty());
    EXPECT_EQ(sticky->data().modificationDate, stamped);

    window->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->textEdit(), " here");
    EXPECT_EQ(sticky->string(), "New note here");
    EXPECT_GT(sticky->data().modificationDate, stamped);
    // Five keys were typed, but they are merged on the stack and go with one undo.
    notes->undoStack().undo();
    EXPECT_EQ(sticky->string(), "New note") << "the typing is one step";

    QTest::keyClick(window->textEdit(), Qt::Key_Escape);
    // Lets the close finish before the layer is asked for the window again.
    QApplication::processEvents();
    EXPECT_EQ(layer.noteWindow(sticky.get()), nullptr) << "Escape closes it";
    EXPECT_EQ(sticky->string(), "New note");
}

TEST_F(NoteLayerTest, ANewStickyNoteOpensItsWindowWithItsTextSelectedForTyping)
{
    layer.chooseTool(NoteKind::Text);
    // One note comes from the tool's click and the other from the command, so both ways of making
    // one are held to the same checks.
    click(0, {300, 300});
    CommandTarget::of(&view).handlerFor(kPdfAddNote.id)->run();
    ASSERT_EQ(notes->notes(0).size(), 2u);
    for (const std::shared_ptr<PdfNote>& sticky : notes->notes(0)) {
        EXPECT_EQ(sticky->string(), "New note");
        NoteWindow* window = layer.noteWindow(sticky.get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->textEdit()->textCursor().selectedText(), "New note");
        // The default text is selected, so the first key replaces it and nothing of "New note" is
        // left in the result.
        QTest::keyClicks(window->textEdit(), "Call back");
        EXPECT_EQ(sticky->string(), "Call back");
    }
}

// The window is a tint of the note's colour, which for black is black: its text reads on it either way.
TEST_F(NoteLayerTest, ANoteWindowsTextReadsOnTheNotesColour)
{
    for (const QColor& color : {QColor(Qt::yellow), QColor(Qt::black), QColor::fromRgbF(0.5F, 0, 0.5F)}) {
        SCOPED_TRACE(color.name().toStdString());
        auto sticky = PdfNote::create(NoteKind::Text, {300, 300, 24, 24});
        NoteData data = sticky->data();
        data.color = color;
        sticky->setData(data);
        notes->addNote(sticky, 0, "Add Note");
        // Built directly, not through the layer, and destroyed at the end of each round.
        const NoteWindow window(*notes, sticky, false, nullptr);
        const QPalette shown = window.textEdit()->palette();
        // Lightness runs from 0 to 255, and a difference of 100 is taken as readable, whichever of
        // the two is the lighter.
        EXPECT_GE(std::abs(shown.text().color().lightness() - shown.base().color().lightness()), 100);
    }
}

TEST_F(NoteLayerTest, ANoteWindowOpensWhollyOnTheScreen)
{
    auto sticky = PdfNote::create(NoteKind::Text, {300, 300, 24, 24});
    notes->addNote(sticky, 0, "Add Note");
    // The part of the screen that panels and taskbars leave free.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint pointer : {room.center(), room.bottomRight() - QPoint(2, 2)}) {
        QCursor::setPos(pointer);
        ASSERT_EQ(QCursor::pos(), pointer);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(0, {312, 312}));
        NoteWindow* window = layer.noteWindow(sticky.get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(room.contains(window->geometry()))
            << window->geometry().x() << "," << window->geometry().y();
        // The window is closed and the events are run, so the next double-click has to open a
        // window instead of finding one open.
        window->close();
        QApplication::processEvents();
    }
}

// Each note's window opens again where it was left, at its size, without changing the note; another note's
// opens beside the pointer.
TEST_F(NoteLayerTest, ANoteWindowOpensAgainWhereItWasLeft)
{
    auto first = PdfNote::create(NoteKind::Text, {300, 300, 24, 24});
    auto second = PdfNote::create(NoteKind::Text, {100, 100, 24, 24});
    notes->addNote(first, 0, "Add Note");
    notes->addNote(second, 0, "Add Note");
    notes->undoStack().setClean();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(room.center());
    // The parameter hides the fixture's at(), which is why that is called through this.
    const auto open = [&](const std::shared_ptr<PdfNote>& note, QPointF at) {
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, this->at(0, at));
        return layer.noteWindow(note.get());
    };
    NoteWindow* window = open(first, {312, 312});
    ASSERT_NE(window, nullptr);
    // Far from the middle of the screen, where the pointer is, so a window that opened by the
    // pointer would not match it.
    const QRect left(room.topLeft() + QPoint(30, 40), QSize(320, 260));
    window->setGeometry(left);
    // The move and resize have to reach the window before it closes, as they tell it the place to
    // come back to.
    QApplication::processEvents();
    window->close();
    QApplication::processEvents();

    window = open(first, {312, 312});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), left);
    window = open(second, {112, 112});
    ASSERT_NE(window, nullptr);
    // The place is remembered for each note, so the second note's window doesn't take over the
    // first one's.
    EXPECT_NE(window->geometry().topLeft(), left.topLeft());
    EXPECT_FALSE(notes->isDirty());
}

TEST_F(NoteLayerTest, TypingInATextBoxIsKeptWhenTheFileIsSavedOrAnotherShown)
{
    layer.chooseTool(NoteKind::FreeText);
    drag(0, {100, 300}, {300, 250});
    ASSERT_EQ(notes->notes(0).size(), 1u);
    const auto box = notes->notes(0)[0];
    ASSERT_TRUE(layer.isEditing());
    // A new box starts with this text, already in the editor.
    EXPECT_EQ(layer.editor()->toPlainText(), "Double-click to edit.");
    // Changes only the editor. The box gets the text when the editing ends, and the save has to
    // bring that about before it writes.
    layer.editor()->setPlainText("Typed in place");
    QString error;
    ASSERT_TRUE(notes->save(&error)) << error.toStdString();
    EXPECT_EQ(box->string(), "Typed in place");
    // The editor stands in for the box while it is open, and the saved note must still be one that
    // displays.
    EXPECT_TRUE(box->data().shouldDisplay);

    // Starts a second edit, so the editor is asked for again and the earlier pointer isn't used.
    layer.editActiveNote();
    layer.editor()->setPlainText("Then switched");
    // The layer has to put the typing into the box before it lets go of the notes. The test's own
    // shared pointer keeps the box to look at afterwards.
    layer.setNotes(nullptr);
    EXPECT_EQ(box->string(), "Then switched");
}

// The text box's editor goes with its page as the pages scroll: out of view with it, and back over the box,
// with what was typed, as it comes back.
TEST_F(NoteLayerTest, TheTextBoxsEditorScrollsWithItsPage)
{
    view.setScaleFactor(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isRendered(); }));
    layer.chooseTool(NoteKind::FreeText);
    drag(0, {100, 700}, {300, 650});
    ASSERT_TRUE(layer.isEditing());
    // Held through the scrolling below, so the editor must be the same widget all the while, not
    // closed and made anew.
    QTextEdit& editor = *layer.editor();
    editor.setPlainText("Typed in place");
    const auto box = notes->notes(0)[0];
    // toAlignedRect gives the smallest whole-pixel rectangle that holds the box, and the editor
    // has to match it exactly.
    const auto overTheBox = [&] {
        return editor.geometry() == view.pageToViewport(0).mapRect(box->bounds()).toAlignedRect();
    };
    ASSERT_TRUE(overTheBox());

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QTest::qWait(50);
    // Makes sure that the box has really left the viewport, as the next check would otherwise
    // prove nothing.
    ASSERT_FALSE(view.viewport()->rect().intersects(view.pageToViewport(0).mapRect(box->bounds()).toRect()));
    // The editor may be hidden or lie outside the viewport; either counts as out of view.
    EXPECT_FALSE(editor.isVisible() && view.viewport()->rect().intersects(editor.geometry()));

    view.verticalScrollBar()->setValue(0);
    QTest::qWait(50);
    EXPECT_TRUE(layer.isEditing());
    EXPECT_TRUE(overTheBox());
    EXPECT_EQ(editor.toPlainText(), "Typed in place");
}

// The text box's editor shows a change of the box's colours and alignment while it is open, the typing
// and the selection kept; the colour's menu opening leaves it open.
TEST_F(NoteLayerTest, TheTextBoxsEditorFollowsItsColoursAndAlignment)
{
    layer.chooseTool(NoteKind::FreeText);
    drag(0, {100, 300}, {300, 250});
    ASSERT_TRUE(layer.isEditing());
    const auto box = notes->notes(0)[0];
    QTextEdit& editor = *layer.editor();
    editor.setPlainText("First line\nsecond");
    // Selects characters 2 to 7 of "First line", which are "rst l". The anchor is at 2 and the
    // cursor at 7, and a rebuilt document would lose them.
    QTextCursor selected(editor.document());
    selected.setPosition(2);
    selected.setPosition(7, QTextCursor::KeepAnchor);
    editor.setTextCursor(selected);

    // What an editor gets when a menu pops up. Unlike other losses of focus, one with this reason
    // must not end the editing.
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&editor, &toMenu);
    layer.applyColor(QColor(Qt::blue)); // a text box's colour is its text's
    // Copied after applyColor, so it carries the blue text along. An older copy would put the
    // former text colour back.
    NoteData changed = box->data();
    changed.color = QColor(Qt::yellow);
    changed.alignment = 2;
    // Takes the page and data from before and after. The change goes through the document and not
    // the layer, and the open editor must still follow it.
    notes->editNote(box, 0, box->data(), 0, changed, "Edit Note");
    QTest::qWait(50);
    ASSERT_TRUE(layer.isEditing());
    EXPECT_EQ(editor.palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(editor.palette().color(QPalette::Base), QColor(Qt::yellow));
    // Alignment belongs to each paragraph in a QTextDocument, and the text has two, so checking
    // only the first would miss one left behind.
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignRight) << block.text().toStdString();
    EXPECT_EQ(editor.textCursor().selectedText(), "rst l");
    EXPECT_EQ(editor.toPlainText(), "First line\nsecond");
}

} // namespace

/*
 * These tests drive the PDF document, its view, its finder and its renderer with small files built
 * by TestPdf. Most open one through the fixture and show it in a real widget, then send mouse or
 * wheel events or compare pixels. Drawing and finding finish later than they are asked for, so the
 * tests wait on isRendered or a signal before they judge the result. Positions go between page
 * space, which is unrotated with y upwards, and the viewport through pageToViewport, whose
 * transform holds only until the view scrolls, zooms or turns a page. The longest render time is
 * shared by all documents, so a test that shortens it sets it back.
 */
#include "desktop/pdf/view/PdfView.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfFinder.h"
#include "desktop/pdf/view/PdfRenderer.h"
#include "support/Colours.h"
#include "support/LaunchScript.h"
#include "support/TemporaryFolder.h"
#include "support/TestPdf.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <poppler-qt6.h>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

class PdfViewTest : public testing::Test {
protected:
    // Each call writes the same paper.pdf in the test's folder, so a later call replaces the file
    // of an earlier one. The result is null when the file can't be opened.
    std::shared_ptr<PdfDocument> open(const TestPdf& pdf)
    {
        return PdfDocument::open(QString::fromStdString(folder.write("paper.pdf", pdf.bytes()).native()));
    }

    // A view of 600 by 800 showing the document, its first pages rendered.
    std::unique_ptr<PdfView> show(std::shared_ptr<PdfDocument> document)
    {
        auto view = std::make_unique<PdfView>();
        view->resize(600, 800);
        view->show();
        view->setDocument(std::move(document));
        // EXPECT and not ASSERT, as googletest's ASSERT macros return without a value and so can't
        // stand in a function that returns one. A view that isn't rendered in time fails the test
        // but is still handed back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isRendered(); }));
        return view;
    }

    TemporaryFolder folder;
};

// Notes what the view hands it, and takes presses when told to.
class RecordingLayer : public PdfViewLayer {
public:
    // Keeps the latest transform for each page, so painting again after a zoom replaces the
    // earlier one.
    void paintPage(QPainter&, int page, const QTransform& pageToViewport) override
    {
        painted[page] = pageToViewport;
    }
    // The answer decides who gets the press: with consumes set, the layer claims it and the view
    // starts no selection.
    bool mousePress(const PdfPointer& pointer) override
    {
        presses.push_back(pointer);
        return consumes;
    }
    bool mouseMove(const PdfPointer& pointer) override
    {
        // Moves without a button held are left out, so that hovering doesn't mix with dragging.
        if (pointer.event->buttons())
            moves.push_back(pointer);
        return false;
    }
    bool mouseRelease(const PdfPointer& pointer) override
    {
        releases.push_back(pointer);
        return false;
    }

    bool consumes = false;
    std::map<int, QTransform> painted;
    // Read the page and point of these after the call, not the event, which Qt keeps only while it
    // is being delivered.
    std::vector<PdfPointer> presses, moves, releases;
};

// The box of the word's first occurrence, in page space, and only its first line's part. The word
// must be in the page's text, since a failed indexOf gives -1 and isn't checked.
QRectF boxOf(const PdfDocument& document, int page, const QString& word)
{
    const auto text = document.text(page);
    const int at = int(text->text.indexOf(word));
    return text->lineRects(at, at + int(word.size())).at(0);
}

TEST_F(PdfViewTest, PageSpaceIsTheFilesUserSpaceWhateverTheTurnAndCrop)
{
    // The text stands at (72, 720) of the media box.
    struct Case {
        int rotation;
        std::string cropBox;
        QPointF origin;
        QSizeF size, shown;
    } cases[] = {
        {0, "", {72, 720}, {612, 792}, {612, 792}},
        {90, "", {72, 720}, {612, 792}, {792, 612}},
        {180, "", {72, 720}, {612, 792}, {612, 792}},
        {270, "", {72, 720}, {612, 792}, {792, 612}},
        {0, "50 100 562 742", {72, 720}, {512, 642}, {512, 642}},
        {90, "50 100 562 742", {72, 720}, {512, 642}, {642, 512}},
    };
    // The size stays that of the unturned page, while the shown size swaps its sides at 90 and
    // 270. A crop box from 50, 100 to 562, 742 gives 512 by 642, shown as 642 by 512 when turned.
    // The word stays at 72, 720 in each case, as neither turn nor crop moves page space.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.rotation);
        const auto document = open({.pages = {"Word"}, .rotation = each.rotation, .cropBox = each.cropBox});
        ASSERT_TRUE(document);
        EXPECT_EQ(document->pageSize(0), each.size);
        EXPECT_EQ(document->cropBox(0).topLeft(), each.cropBox.empty() ? QPointF(0, 0) : QPointF(50, 100));
        EXPECT_EQ(document->shownSize(0), each.shown);
        const QRectF box = boxOf(*document, 0, "Word");
        EXPECT_NEAR(box.left(), each.origin.x(), 1);
        // With y upwards, top() is the box's lower edge, which may lie a little under the baseline
        // at 720.
        EXPECT_NEAR(box.top(), each.origin.y() - 3, 4); // the descenders
        EXPECT_NEAR(box.bottom(), each.origin.y() + 10, 3);
    }
}

TEST_F(PdfViewTest, TextKeepsWordsAndLines)
{
    const auto document = open({.pages = {"One two\nthree"}});
    const auto text = document->text(0);
    EXPECT_EQ(text->text, "One two\nthree\n");
    ASSERT_EQ(text->lines.size(), 2);
    // Ranges leave out their end: "two" has the indexes 4 to 6, giving 4 and 7. The second line
    // starts at 8, after the break at 7, and ends at 13, before its own break.
    EXPECT_EQ(text->wordAround(5), std::pair(4, 7));
    EXPECT_EQ(text->lineAround(9), std::pair(8, 13));
    // Index 11 is the fourth letter of "three", which starts at 8; the step of 1 to the right
    // takes the point off the word's exact middle.
    EXPECT_EQ(text->indexAt(boxOf(*document, 0, "three").center() + QPointF(1, 0)), 11);
    // This compares the pointers, not the characters, so an equal text extracted anew would fail.
    EXPECT_EQ(document->text(0), text) << "extracted once";
}

// The document keeps only the latest pages' texts, a few tens of megabytes of them: a search through more
// finds all the same, and a page let go of is read again when asked for.
TEST_F(PdfViewTest, FindingThroughMoreTextThanIsKeptFindsOnTheLastPage)
{
    // 800 pages of 40 lines with 86 characters each make about 2.75 million characters, more text
    // than the document keeps at once.
    constexpr int kPages = 800;
    std::string lines;
    for (int line = 0; line < 40; ++line)
        lines += "Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incidunt\n";
    TestPdf pdf{.pages = std::vector<std::string>(kPages, lines)};
    pdf.pages.front().insert(0, "First page\n");
    pdf.pages.back().insert(0, "A phrase on the last page\n");
    const auto document = open(pdf);
    PdfFinder finder(document);
    std::optional<PdfSelection> found;
    QObject::connect(&finder, &PdfFinder::finished, [&](const PdfSelection& match) { found = match; });
    // Starts a search and waits for the finder's signal. Clearing the last result first keeps an
    // old match from passing for the new one. After a minute without an answer it fails and gives
    // an empty selection, so check the ranges before taking the first.
    const auto find = [&](const QString& text, int page, bool backwards) {
        found.reset();
        finder.find(text, page, 0, backwards);
        EXPECT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 60'000)) << text.toStdString();
        return found.value_or(PdfSelection());
    };

    // The different capitals show that case is ignored; the text given back is the page's own
    // spelling.
    const PdfSelection last = find("phrase on the LAST", 0, false);
    ASSERT_EQ(last.ranges.size(), 1);
    EXPECT_EQ(last.ranges.front().page, kPages - 1);
    EXPECT_EQ(last.text(*document), "phrase on the last");
    // Some pages must have been kept and some let go: none kept would mean reading each page
    // again, all kept would mean no limit.
    int kept = 0;
    for (int page = 0; page < kPages; ++page)
        kept += document->hasText(page);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kPages);
    EXPECT_TRUE(document->hasText(kPages - 1)) << "the latest are kept";
    EXPECT_FALSE(document->hasText(0));

    // Page 0 was let go of above, so the search back to it has to extract its text a second time.
    EXPECT_EQ(find("first page", kPages - 1, true).ranges.front().page, 0);
    EXPECT_THAT(document->text(0)->text.toStdString(), testing::StartsWith("First page\n"));
}

// Poppler lays out the text of a free-text note that has no appearance of its own, and never ends for one a
// point wide whose text holds a control character.
TEST_F(PdfViewTest, TextIsThePagesOwnWithoutItsFreeTextNotes)
{
    const TestPdf noted{.pages = {"Page text"}, .annotations = {kFreeTextAPointWide}};
    const auto document =
        PdfDocument::open(QString::fromStdString(folder.write("noted.pdf", noted.bytes()).native()));
    ASSERT_TRUE(document);
    // Compared as a whole, so that any text of the note's in the result fails, wherever it stands.
    EXPECT_EQ(document->text(0)->text, "Page text\n");
}

// Annotations that aren't notes, such as an attached file's pin, are drawn with the page, also once the notes
// are drawn over it; a note the file has, drawn over it then, isn't drawn twice.
TEST_F(PdfViewTest, AnnotationsThatArentNotesAreDrawnUnderTheNotes)
{
    const TestPdf noted{
        .pages = {""},
        .annotations = {"<</Type/Annot/Subtype/FileAttachment/Rect[100 600 120 620]/Name/PushPin/C[1 0 0]"
                        "/FS<</Type/Filespec/F(data.txt)>>>>",
                        "<</Type/Annot/Subtype/Square/Rect[300 600 340 640]/C[0 0 1]/BS<</W 4>>>>"}};
    const auto document =
        PdfDocument::open(QString::fromStdString(folder.write("noted.pdf", noted.bytes()).native()));
    ASSERT_TRUE(document);
    // Measures how far the rendered area strays from white paper: a high value means that
    // something is drawn there, a value near 0 that it is blank.
    const auto drawn = [&](const QRectF& rect) {
        const QImage image = document->renderRect(0, rect, 1);
        return MostStrayFrom(image, image.rect(), Qt::white);
    };
    const QRectF pin(100, 600, 20, 20), square(300, 600, 40, 40);
    EXPECT_GT(drawn(pin), 60);
    EXPECT_GT(drawn(square), 60) << "the file's own drawing while no notes are drawn over it";
    // Changed on the open document, so the same two areas are rendered before and after: the
    // square goes and the pin stays.
    document->setRendersAnnotations(false);
    EXPECT_GT(drawn(pin), 60) << "under the notes";
    EXPECT_LT(drawn(square), 10);
}

TEST_F(PdfViewTest, FilesThatCantBeShownSayWhy)
{
    using Problem = PdfDocument::Problem;
    const std::string whole = TestPdf{}.bytes();
    // A file cut to a third, an empty one and one with only a header all count as damaged. The
    // locked file and the one without pages can be read, so they get reasons of their own.
    const std::pair<std::string, Problem> cases[] = {
        {whole.substr(0, whole.size() / 3), Problem::Damaged},
        {"", Problem::Damaged},
        {"%PDF-1.4\nnot really\n", Problem::Damaged},
        {TestPdf{.locked = true}.bytes(), Problem::Encrypted},
        {TestPdf{.pages = {}}.bytes(), Problem::NoPages},
    };
    for (const auto& [bytes, problem] : cases) {
        // Starts at None so that each failed opening has to set the reason itself.
        Problem found = Problem::None;
        EXPECT_FALSE(
            PdfDocument::open(QString::fromStdString(folder.write("bad.pdf", bytes).native()), &found));
        EXPECT_EQ(found, problem) << bytes.substr(0, 40);
    }
    Problem found = Problem::None;
    // A file that isn't there is unreadable, which sets it apart from the empty file above, which
    // is damaged.
    EXPECT_FALSE(PdfDocument::open(QString::fromStdString((folder.path() / "missing.pdf").native()), &found));
    EXPECT_EQ(found, Problem::Unreadable);

    // One that needs a password opens with it, and workers read its copy without one.
    const QByteArray secret =
        QByteArray::fromStdString(TestPdf{.pages = {"Inside"}, .password = "pw"}.bytes());
    // Without a password the reason is Encrypted, with a wrong one WrongPassword, so a caller can
    // tell asking for the first time from asking again.
    EXPECT_FALSE(PdfDocument::fromBytes(secret, "secret.pdf", &found));
    EXPECT_EQ(found, Problem::Encrypted);
    EXPECT_FALSE(PdfDocument::fromBytes(secret, "secret.pdf", &found, "nope"));
    EXPECT_EQ(found, Problem::WrongPassword);
    const auto opened = PdfDocument::fromBytes(secret, "secret.pdf", &found, "pw");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text(0)->text, "Inside\n");
    // The opened document's bytes open with no password given, which they couldn't if they were
    // still the encrypted ones.
    EXPECT_TRUE(PdfDocument::fromBytes(opened->bytes(), "copy.pdf", &found));
}

// Poppler draws an image of a billion pixels for seconds without asking whether to stop.
TEST_F(PdfViewTest, APageThatTakesTooLongToDrawShowsAsSuchWhileTheOthersAreDrawn)
{
    // Shortened so that the first page, with an image of 30000 by 30000 or 900 million pixels,
    // runs out of time soon. It applies to every document, so it is set back once the view has
    // settled.
    PdfRenderer::setLongestRender(std::chrono::milliseconds(50));
    const auto document = open({.pages = {"Under the image", "After it"}, .image = {30000, 30000}});
    const auto view = show(document);
    PdfRenderer::setLongestRender(PdfRenderer::kLongestRender);
    // show() has waited for isRendered, so a page given up counts as settled and doesn't keep the
    // view waiting.
    EXPECT_TRUE(document->isUndrawable(0));
    EXPECT_FALSE(document->isUndrawable(1));
    EXPECT_TRUE(document->renderRect(0, document->cropBox(0), 1).isNull()) << "nor copied or printed";

    // Drawn again from its start, the page is not asked for again, and the next has been drawn.
    view->goToPage(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isRendered(); }));
    const QImage shown = view->viewport()->grab().toImage();
    // The page can reach past the viewport, so its rectangle is cut to the grabbed image before
    // the pixels are read.
    EXPECT_GT(MostStrayFrom(shown, view->pageRectInViewport(1).toRect() & shown.rect(), Qt::white), 60);
}

// Scrolled past while Poppler draws it, the page gives way at once to those shown.
TEST_F(PdfViewTest, PagesShownDontWaitForOneLeftBehindThatPopplerStillDraws)
{
    // Shown by hand and not with show(), which would wait for the very page that is to be left
    // behind while it is still being drawn.
    const auto document =
        open({.pages = {"Under the image", "Two", "Three", "Four"}, .image = {60000, 60000}});
    auto view = std::make_unique<PdfView>();
    view->resize(600, 800);
    view->show();
    view->setDocument(document);
    QCoreApplication::processEvents(); // The first page is asked for.
    view->goToPage(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isRendered(); }));
    // Leaving a page must not mark it as undrawable, or it would stay blank when scrolled back to.
    EXPECT_FALSE(document->isUndrawable(0)) << "only left behind";
}

// A page drawn for copying or printing is drawn off the window's thread, which goes on serving events, and
// once that drawing has given it up, the view that still draws it gives way to the pages shown after it.
TEST_F(PdfViewTest, APageGivenUpByACopyIsWaitedForByNoOtherDrawing)
{
    const auto document = open({.pages = {"Under the image", "After it"}, .image = {60000, 60000}});
    auto view = std::make_unique<PdfView>();
    view->resize(600, 800); // Both pages show.
    view->show();
    view->setDocument(document);
    QCoreApplication::processEvents(); // The first page is asked for, in the time that a page may take.
    // Both pages must be on show: the second is the one that has to be drawn after the first is
    // given up.
    ASSERT_EQ(view->visiblePages().size(), 2u);

    // The timer ticks only while events are served. In the 200 milliseconds that the drawing below
    // may take, a tick every 20 makes about 10; 5 leaves room for a slow machine.
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(20);
    // Shortened only after the view has asked for the page, so the copy runs out of time while the
    // view's own drawing goes on.
    PdfRenderer::setLongestRender(std::chrono::milliseconds(200));
    EXPECT_TRUE(document->renderRect(0, document->cropBox(0), 2).isNull());
    PdfRenderer::setLongestRender(PdfRenderer::kLongestRender);
    EXPECT_GE(ticks, 5) << "the window waited for it";
    EXPECT_TRUE(document->isUndrawable(0));
    // The copy has marked the page as undrawable, and the view must take that up and finish with
    // the second page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isRendered(); }));
}

TEST_F(PdfViewTest, LayersSeePagesInPageSpaceAndTakeTheMouseFirst)
{
    const auto document = open({.pages = {"First", "Second"}, .rotation = 90});
    const auto view = show(document);
    RecordingLayer layer;
    view->addLayer(&layer);
    // A smaller scale brings the second page into the viewport, as the layer is only expected to
    // hear of a page that is painted.
    view->setScaleFactor(0.5);
    // repaint() paints before it returns, so the transforms noted by the layer are those of the
    // new scale.
    view->viewport()->repaint();
    ASSERT_TRUE(layer.painted.contains(1));
    const QTransform toViewport = view->pageToViewport(1);
    EXPECT_EQ(layer.painted[1], toViewport);
    // Page space is unrotated: its lower left corner shows at the top left of a page turned clockwise.
    EXPECT_EQ(toViewport.map(QPointF(0, 0)), view->pageRectInViewport(1).topLeft());

    // Rounded to a whole pixel, which at half scale is more than a unit of page space; hence the
    // tolerance of 2 below.
    const QPoint at = toViewport.map(QPointF(100, 200)).toPoint();
    layer.consumes = true;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(view->viewport(), at + QPoint(20, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at + QPoint(20, 0));
    ASSERT_EQ(layer.presses.size(), 1);
    EXPECT_EQ(layer.presses[0].page, 1);
    EXPECT_NEAR(layer.presses[0].point.x(), 100, 2);
    EXPECT_NEAR(layer.presses[0].point.y(), 200, 2);
    // The release reaches the layer that took the press, even though the pointer has moved on by
    // then.
    EXPECT_EQ(layer.releases.size(), 1);
    EXPECT_TRUE(view->selection().isEmpty());
}

TEST_F(PdfViewTest, DraggingOverTextSelectsIt)
{
    const auto document = open({.pages = {"Alpha beta gamma\nSecond line", "Next page"}});
    const auto view = show(document);
    // Made after the view has settled, so only changes from the dragging count.
    QSignalSpy changed(view.get(), &PdfView::selectionChanged);
    const QTransform toViewport = view->pageToViewport(0);
    const QRectF alpha = boxOf(*document, 0, "Alpha"), beta = boxOf(*document, 0, "beta");
    // Half a unit inside the first and the last letter, so that rounding to pixels doesn't put the
    // pointer outside the words.
    const QPoint from = toViewport.map(QPointF(alpha.left() + 0.5, alpha.center().y())).toPoint();
    const QPoint to = toViewport.map(QPointF(beta.right() - 0.5, beta.center().y())).toPoint();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(view->selection().text(*document), "Alpha beta");
    // Two words on one line give a single rectangle, not one for each word.
    EXPECT_THAT(view->selection().lineRects(*document, 0), testing::SizeIs(1));
    EXPECT_GE(changed.count(), 1);

    // Dragged past the bottom, the pages scroll and the selection goes on.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // 900 pixels below the viewport is far enough to scroll to the end in one move, which carries
    // the selection from the first page into the second.
    QTest::mouseMove(view->viewport(), QPoint(from.x(), view->viewport()->height() + 900));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {},
                        QPoint(from.x(), view->viewport()->height() + 900));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    ASSERT_FALSE(view->selection().isEmpty());
    EXPECT_EQ(view->selection().ranges.back().page, 1);
    EXPECT_TRUE(view->selection().text(*document).endsWith("Next page\n"));

    // The point was worked out with the pages at their start, so the view must be back there for
    // it to lie on "beta" again.
    view->verticalScrollBar()->setValue(0);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(view->selection().text(*document), "beta");
}

TEST_F(PdfViewTest, LinksGoToPagesAndWebAndMailAddressesOnly)
{
    LaunchScript launches;
    const auto document = open({.pages = {"One", "Two", "Links"},
                                .links = {"#1", "https://example.org/paper", "mailto:li@example.org",
                                          "file:///etc/passwd", "javascript:app.alert(1)", "#2"}});
    const auto view = show(document);
    const auto click = [&](int link) {
        // Clicking a page link leaves this page, so each click goes back first and only then asks
        // for the transform, which depends on the scroll position.
        view->goToPage(2);
        // The links stand 20 units apart down the page: link 0 is clicked at 709, link 5 at 609.
        const QPoint at = view->pageToViewport(2).map(QPointF(100, 709 - 20 * link)).toPoint();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    click(0);
    EXPECT_EQ(view->currentPage(), 0);
    click(5);
    EXPECT_EQ(view->currentPage(), 1);
    // Two of these are launched, in this order. The file and script addresses must launch nothing,
    // as ElementsAre allows no further entries, and none of the four may change the page.
    for (const int link : {1, 2, 3, 4})
        click(link);
    EXPECT_THAT(launches.takeLaunches(),
                ElementsAre("https://example.org/paper", testing::HasSubstr("li@example.org")));
    EXPECT_EQ(view->currentPage(), 2);
}

TEST_F(PdfViewTest, FittingTheWidthCountsTheScrollBarThatThePagesBring)
{
    // One page fits without a scroll bar: at most 600 - 16 = 584 wide, a page of 612 by 792 is
    // about 756 high, under the 800 there are. Twenty pages need the bar, which makes the viewport
    // narrower.
    for (const int pages : {1, 20}) {
        SCOPED_TRACE(pages);
        PdfView view;
        view.resize(600, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setDocument(open({.pages = std::vector<std::string>(pages, "Page")}));
        view.setFit(PdfView::Fit::Width); // as the pane does
        // Read before anything is rendered. A fit that left out the coming scroll bar would change
        // once it appeared, and the pages would be rendered twice.
        const double first = view.scaleFactor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.isRendered(); }));
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), pages > 1);
        EXPECT_DOUBLE_EQ(view.scaleFactor(), first) << "rendered at the width that it keeps";
        EXPECT_NEAR(view.pageRectInViewport(0).width(), view.viewport()->width() - 16, 1);
    }
}

TEST_F(PdfViewTest, APageShowsPixelForPixelAsItWasRenderedAtAnyZoom)
{
    const auto document = open({.pages = {"Journal of Limnology: catchment, glacier and plankton"}});
    const auto view = show(document);
    // As the view's renderer renders it.
    const std::unique_ptr<Poppler::Document> poppler = Poppler::Document::loadFromData(document->bytes());
    // The hints must match those of the view's renderer, as other smoothing gives other pixels
    // along the letters.
    poppler->setRenderHint(Poppler::Document::Antialiasing);
    poppler->setRenderHint(Poppler::Document::TextAntialiasing);
    // The page fitting views of these heights, at scales that no zoom asked for takes.
    for (const int height : {500, 560, 620}) {
        view->resize(600, height);
        view->setFit(PdfView::Fit::Page);
        const double scale = view->scaleFactor();
        // Makes sure that the scale isn't a multiple of a quarter, where sizes might come out in
        // whole pixels and prove little.
        ASSERT_NE(scale * 4, std::floor(scale * 4)) << height;
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isRendered(); }));
        // Both images are brought to the same format, so that pixels differ only by their colour.
        const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A PDF point is 1/72 inch, so pixels per point times 72 gives the resolution that Poppler
        // wants.
        const double dpi = scale * PdfView::kPixelsPerPoint * 72;
        const QImage rendered =
            poppler->page(0)->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
        const QRectF page = view->pageRectInViewport(0);
        ASSERT_GE(page.left(), 0) << scale;
        ASSERT_NE(page.width(), std::round(page.width()))
            << "a page a fraction of a pixel wider than its image";
        // The image is expected at a whole pixel, the page's corner rounded; drawn at a fraction
        // it would be smoothed and differ.
        const QPoint origin(qRound(page.left()), qRound(page.top()));
        // Compares only what both images hold, without the last column and row, where the page's
        // fractional edge falls.
        const int width = std::min(rendered.width(), shown.width() - origin.x()) - 1;
        const int rows = std::min(rendered.height(), shown.height() - origin.y()) - 1;
        // Counted and checked once, so that a shift doesn't print a failure for each pixel.
        int differing = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x)
                differing += shown.pixel(origin.x() + x, origin.y() + y) != rendered.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << scale;
    }
}

TEST_F(PdfViewTest, PagingZoomingAndTurningKeepTheirPage)
{
    const auto document = open({.pages = std::vector<std::string>(20, "Page")});
    const auto view = show(document);
    EXPECT_EQ(view->fit(), PdfView::Fit::Width);
    // The fit leaves 16 pixels of the viewport's width free beside the page.
    EXPECT_NEAR(view->pageRectInViewport(0).width(), view->viewport()->width() - 16, 1);
    view->goToPage(7);
    EXPECT_EQ(view->currentPage(), 7);
    view->setScaleFactor(1.25);
    EXPECT_EQ(view->currentPage(), 7);
    EXPECT_THAT(view->visiblePages(), testing::Contains(7));
    view->rotatePage(7, 90);
    EXPECT_EQ(document->rotation(7), 90);
    EXPECT_EQ(view->currentPage(), 7);
    // Turned by 90, the page of 612 by 792 shows its height as its width, hence 792 here.
    EXPECT_NEAR(view->pageRectInViewport(7).width(), 792 * 1.25 * PdfView::kPixelsPerPoint, 1);
    // Turns add up and start over at a full one: 90 and three times 90 make 360, which is 0 again.
    for (int turn = 0; turn < 3; ++turn)
        view->rotatePage(7, 90);
    EXPECT_EQ(document->rotation(7), 0);
    view->goToNextPage();
    EXPECT_EQ(view->currentPage(), 8);

    // Ctrl+wheel zooms about the mouse.
    const QPoint mouse(300, 400);
    // Taken before the zoom: the page point under the mouse, which must be under it afterwards
    // too.
    const PdfPointer under = view->pointerAt(mouse);
    // 120 is one notch of an ordinary wheel, turned away from the user, which zooms in.
    QWheelEvent wheel(mouse, view->viewport()->mapToGlobal(mouse), {}, {0, 120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->scaleFactor(), 1.25);
    // The transform is asked for anew, as the zoom has changed both scale and scroll position.
    // Scroll bars move by whole pixels, so the point may be off by up to 2.
    const QPointF after = view->pageToViewport(under.nearestPage).map(under.point);
    EXPECT_NEAR(after.x(), mouse.x(), 2);
    EXPECT_NEAR(after.y(), mouse.y(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isRendered(); }));
}

} // namespace

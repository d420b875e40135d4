#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "support/Colours.h"
#include "support/Permissions.h"
#include "support/TemporaryFolder.h"
#include "support/TestPdf.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>

namespace {

// What an independent reader finds in the file: each annotation of the first page with its subtype, colour,
// quadrilateral points, text and whether it has an appearance.
QJsonArray annotationsReadByPypdf(const QString& file, int page = 0)
{
    const char* script = R"(
import json, sys, pypdf
page = pypdf.PdfReader(sys.argv[1]).pages[int(sys.argv[2])]
found = []
for ref in page.get("/Annots") or []:
    a = ref.get_object()
    found.append({"subtype": a["/Subtype"], "contents": a.get("/Contents", ""),
                  "color": [float(c) for c in a.get("/C", [])],
                  "quadPoints": [float(q) for q in a.get("/QuadPoints", [])],
                  "rect": [float(r) for r in a["/Rect"]], "appearance": "/AP" in a})
print(json.dumps(found))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, file, QString::number(page)});
    python.waitForFinished(30000);
    if (python.exitCode() != 0)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The page as mutool draws it, 72 pixels an inch: its own renderer, with the file's appearances.
QImage drawnByMutool(const QString& file, const TemporaryFolder& folder)
{
    const QString image = (folder / "page.png").qstring();
    QProcess::execute("mutool", {"draw", "-q", "-r", "72", "-o", image, file, "1"});
    return QImage(image);
}

class AnnotationFileTest : public ::testing::Test {
protected:
    void SetUp() override { NoteSettings::registerDefaults(); }

    QString write(const TestPdf& pdf) { return folder.write("paper.pdf", pdf.bytes()).qstring(); }

    // Three lines of text at the top of a page: TestPdf sets them at 72, 720 with 16 points between.
    std::vector<PdfNote::TextLine> threeLines() const
    {
        return {{{72, 716, 120, 14}, "First line"},
                {{72, 700, 120, 14}, "second"},
                {{72, 684, 120, 14}, "third"}};
    }

    TemporaryFolder folder;
};

TEST_F(AnnotationFileTest, HighlightOfThreeLinesIsReadAndShownByOtherReaders)
{
    struct Case {
        int rotation;
        const char* cropBox;
        QPoint pixelInside; // a point of the middle line as mutool draws the page
    };
    const Case cases[] = {
        {0, "", {100, 792 - 707}}, {90, "", {707, 100}}, {0, "50 600 400 780", {50, 780 - 707}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.cropBox);
        const QString file = write(
            TestPdf{.pages = {"First line\nsecond\nthird"}, .rotation = c.rotation, .cropBox = c.cropBox});
        NoteDocument document(file);
        const int rotation = document.pageInfo(0).rotation;
        auto note = PdfNote::fromLines(NoteKind::Highlight, threeLines(), rotation);
        note->setString("First line second third");
        document.addNote(note, 0, "Add Note");
        ASSERT_TRUE(document.isDirty());
        QString error;
        ASSERT_TRUE(document.save(&error)) << error.toStdString();
        EXPECT_FALSE(document.isDirty());

        const QJsonArray found = annotationsReadByPypdf(file);
        ASSERT_EQ(found.size(), 1);
        const QJsonObject highlight = found[0].toObject();
        EXPECT_EQ(highlight["subtype"], "/Highlight");
        EXPECT_EQ(highlight["contents"], "First line second third");
        EXPECT_EQ(highlight["color"].toArray(), QJsonArray({1.0, 1.0, 0.0}));
        EXPECT_EQ(highlight["quadPoints"].toArray().size(), 24); // twelve points
        EXPECT_TRUE(highlight["appearance"].toBool());

        const QImage page = drawnByMutool(file, folder);
        ASSERT_FALSE(page.isNull());
        const QColor inside = page.pixelColor(c.pixelInside);
        EXPECT_GT(inside.red(), 200);
        EXPECT_LT(inside.blue(), 80) << "no yellow at the middle line";
    }
}

TEST_F(AnnotationFileTest, QuadPointsFollowTheTopEdgeOfTheTurnedPage)
{
    const auto upright = PdfNote::fromLines(NoteKind::Highlight, threeLines(), 0);
    const auto turned = PdfNote::fromLines(NoteKind::Highlight, threeLines(), 90);
    ASSERT_TRUE(upright && turned);
    EXPECT_EQ(upright->bounds(), QRectF(72, 684, 120, 46));
    // The first line: top-left, top-right, bottom-left, bottom-right, relative to the bounds.
    EXPECT_EQ(upright->data().quadPoints.mid(0, 4), QList<QPointF>({{0, 46}, {120, 46}, {0, 32}, {120, 32}}));
    // Turned by 90, the edge on top is the left one: bottom-left, top-left first.
    EXPECT_EQ(turned->data().quadPoints.mid(0, 2), QList<QPointF>({{0, 32}, {0, 46}}));
    EXPECT_EQ(turned->lineRects(), upright->lineRects());
    EXPECT_FALSE(PdfNote::fromLines(NoteKind::Underline, {{{72, 700, 20, 14}, " \n"}}, 0));
}

TEST_F(AnnotationFileTest, NotesOfTheFileSurviveCloseAndReopenAndUntouchedOnesStayAsTheyWere)
{
    const QString file = write(TestPdf{.pages = {"Text", "Page two"}, .notes = {"Theirs"}});
    const QJsonObject theirs = annotationsReadByPypdf(file)[0].toObject();
    {
        NoteDocument document(file);
        ASSERT_EQ(document.notes(0).size(), 1u);
        EXPECT_EQ(document.notes(0)[0]->string(), "Theirs");
        auto sticky = PdfNote::create(NoteKind::Text, {300, 300, 24, 24});
        sticky->setString(NoteSettings::string(NoteSettings::kStickyNoteContents));
        document.addNote(sticky, 0, "Add Note");
        auto freeText = PdfNote::create(NoteKind::FreeText, {100, 100, 200, 60});
        freeText->setString("Typed here");
        document.addNote(freeText, 1, "Add Note");
        auto ink = PdfNote::fromPaths({QPolygonF({{10, 10}, {50, 10}, {50, 60}})});
        document.addNote(ink, 1, "Add Note");
        auto square = PdfNote::create(NoteKind::Square, {200, 400, 80, 40});
        document.addNote(square, 1, "Add Note");
        auto line = PdfNote::create(NoteKind::Line, {300, 100, 100, 50});
        NoteData arrow = line->data();
        arrow.endLineStyle = 5;
        line->setData(arrow);
        document.addNote(line, 1, "Add Note");
        QString error;
        ASSERT_TRUE(document.save(&error)) << error.toStdString();
        // A second save writes what changed since the first, and keeps the rest.
        NoteData bigger = square->data();
        bigger.bounds = {200, 400, 120, 60};
        document.editNote(square, 1, square->data(), 1, bigger, "Edit Note");
        ASSERT_TRUE(document.save(&error)) << error.toStdString();
    }
    NoteDocument reopened(file);
    ASSERT_EQ(reopened.notes(0).size(), 2u);
    EXPECT_EQ(annotationsReadByPypdf(file)[0].toObject(), theirs);
    EXPECT_EQ(reopened.notes(0)[1]->string(), "New note");
    ASSERT_EQ(reopened.notes(1).size(), 4u);
    EXPECT_EQ(reopened.notes(1)[3]->data().endLineStyle, 5);
    EXPECT_EQ(reopened.notes(1)[3]->pageEnd(), QPointF(400, 150));
    const NoteData& freeText = reopened.notes(1)[0]->data();
    EXPECT_EQ(freeText.kind, NoteKind::FreeText);
    EXPECT_EQ(freeText.contents, "Typed here");
    EXPECT_EQ(freeText.font.pointSizeF(), 12);
    EXPECT_EQ(freeText.fontColor, QColor(Qt::red));
    const NoteData& ink = reopened.notes(1)[1]->data();
    EXPECT_EQ(ink.kind, NoteKind::Ink);
    EXPECT_EQ(reopened.notes(1)[1]->pagePaths(),
              QList<QPolygonF>({QPolygonF({{10, 10}, {50, 10}, {50, 60}})}));
    EXPECT_EQ(reopened.notes(1)[2]->bounds(), QRectF(200, 400, 120, 60));
    EXPECT_EQ(reopened.notes(1)[2]->lineWidth(), 2);
    for (const QJsonValue annotation : annotationsReadByPypdf(file, 1))
        EXPECT_TRUE(annotation.toObject()["appearance"].toBool());
}

// A new free-text note of the size a click makes shows all its words, in Quillmark and in another reader.
TEST_F(AnnotationFileTest, ANewFreeTextNoteShowsAllItsText)
{
    const QString file = write(TestPdf{.pages = {""}});
    auto note = PdfNote::create(NoteKind::FreeText, {100, 600, 150, 50});
    note->setString("Free text note");
    NoteDocument document(file);
    document.addNote(note, 0, "Add Note");
    QString error;
    ASSERT_TRUE(document.save(&error)) << error.toStdString();
    QProcess mutool;
    mutool.start("mutool", {"draw", "-q", "-F", "txt", "-o", "-", file, "1"});
    ASSERT_TRUE(mutool.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(mutool.readAllStandardOutput()).simplified(), "Free text note");
    // All of it in its first line, the lower half of the box blank, as another reader draws it and as
    // Quillmark does: a size that the box doesn't hold shows only what its first line does.
    const QImage page = drawnByMutool(file, folder);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(MostStrayFrom(page, QRect(100, 792 - 650, 150, 25), Qt::white), 60);
    EXPECT_LT(MostStrayFrom(page, QRect(100, 792 - 625, 150, 25), Qt::white), 10)
        << "as another reader draws it";

    QImage shown(150, 50, QImage::Format_ARGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.setTransform(QTransform(1, 0, 0, -1, -100, 650));
    note->paint(painter);
    painter.end();
    EXPECT_GT(MostStrayFrom(shown, QRect(0, 0, 150, 25), Qt::white), 60);
    EXPECT_LT(MostStrayFrom(shown, QRect(0, 25, 150, 25), Qt::white), 10) << "as Quillmark draws it";
}

TEST_F(AnnotationFileTest, RemovedNotesLeaveTheFileAndUndoBringsThemBack)
{
    const QString file = write(TestPdf{.pages = {"Text"}, .notes = {"One", "Two"}});
    NoteDocument document(file);
    const auto first = document.notes(0)[0];
    document.removeNote(first, "Remove Note");
    EXPECT_EQ(document.undoStack().undoText(), "Remove Note");
    QString error;
    ASSERT_TRUE(document.save(&error));
    EXPECT_EQ(annotationsReadByPypdf(file).size(), 1);
    document.undoStack().undo();
    EXPECT_TRUE(document.isDirty());
    EXPECT_EQ(document.notes(0).front(), first);
    ASSERT_TRUE(document.save(&error));
    EXPECT_EQ(annotationsReadByPypdf(file).size(), 2);
}

// The lines of a sticky note's icon show on a dark note as on a light one, as Quillmark draws it and as
// another reader draws the file's appearance of it.
TEST_F(AnnotationFileTest, TheLinesOfAStickyNoteShowOnItsColourLightOrDark)
{
    constexpr int kVisible = 60;
    // The most that a drawing strays from the note's colour within its icon, 300 to 324 in page space.
    const auto lines = [](const QImage& image, QPoint topLeft, const QColor& fill) {
        return MostStrayFrom(image, QRect(topLeft + QPoint(6, 4), QSize(12, 16)), fill);
    };
    for (const QColor& fill : {QColor(Qt::yellow), QColor(Qt::black), QColor::fromRgbF(0, 0, 1)}) {
        SCOPED_TRACE(fill.name().toStdString());
        const QString file = write(TestPdf{.pages = {"Text"}});
        auto sticky = PdfNote::create(NoteKind::Text, {300, 300, 24, 24});
        NoteData data = sticky->data();
        data.color = fill;
        sticky->setData(data);

        QImage shown(40, 40, QImage::Format_ARGB32);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        painter.setTransform(QTransform(1, 0, 0, -1, -290, 334)); // page space, 290 to 330 by 294 to 334
        sticky->paint(painter);
        painter.end();
        EXPECT_GE(lines(shown, {10, 10}, fill), kVisible) << "as Quillmark draws it";

        NoteDocument document(file);
        document.addNote(sticky, 0, "Add Note");
        QString error;
        ASSERT_TRUE(document.save(&error)) << error.toStdString();
        const QImage page = drawnByMutool(file, folder);
        ASSERT_FALSE(page.isNull());
        EXPECT_GE(lines(page, {300, 792 - 324}, fill), kVisible) << "as another reader draws it";
    }
}

TEST_F(AnnotationFileTest, AFailedSaveLeavesTheFileAndStaysChanged)
{
    const QString file = write(TestPdf{.pages = {"Text"}});
    const std::string before = ContentsOf(file.toStdString());
    NoteDocument document(file);
    document.addNote(PdfNote::create(NoteKind::Circle, {10, 10, 50, 50}), 0, "Add Note");
    QString error;
    // Nothing can be written beside the file.
    const QString parent = folder.path().qstring();
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
    ObeyPermissions(true);
    EXPECT_FALSE(document.save(&error));
    ObeyPermissions(false);
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(document.isDirty());
    EXPECT_EQ(ContentsOf(file.toStdString()), before);
}

} // namespace

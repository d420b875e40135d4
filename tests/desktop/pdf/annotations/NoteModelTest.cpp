/*
 * These tests pin down the note model without opening a document: the rectangle geometry beneath
 * the notes, the shape by which a note is hit and repainted, its copying through properties, and
 * the stored first values. Lengths are in page space, where y grows upwards, so the top() of a
 * QRectF is the lower edge. The tests that make notes register the defaults first. Settings
 * outlive a single test, so a test that changes them puts them back or clears them before it ends.
 */
#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "desktop/pdf/annotations/PdfNote.h"
#include "platform/settings/PreferenceDomain.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

namespace {

TEST(NoteGeometry, ConstrainsIntersectsAndFindsHandles)
{
    const QRectF page(0, 0, 100, 100);
    // A rectangle that fits the page is moved, not cut: this one keeps its size and slides from 90
    // to 50, since 50 + 50 = 100. The next is 200 wide on a page of 100, so it is cut to 100 and
    // starts at 0.
    EXPECT_EQ(constrainRect({90, 90, 50, 50}, page), QRectF(50, 50, 50, 50));
    EXPECT_EQ(constrainRect({-30, 10, 200, 20}, page), QRectF(0, 10, 100, 20));
    // Where nothing overlaps, the result has no width but still lies on the page's edge at 100 and
    // keeps its height, unlike QRectF::intersected, which gives a null rectangle.
    EXPECT_EQ(intersectionRect({200, 10, 20, 20}, page), QRectF(100, 10, 0, 20));
    EXPECT_FALSE(pointNearLine({5, 5}, {5, 5}, {5, 5}, 10));
    // A flat polygon has bounds of no height; they grow by 0.1 on each side, so 10 by 0 becomes
    // 10.2 by 0.2.
    EXPECT_EQ(nonEmptyBounds(QPolygonF(QList<QPointF>{{0, 5}, {10, 5}})), QRectF(-0.1, 4.9, 10.2, 0.2));
    struct Case {
        QPointF point;
        int mask;
    };
    const QRectF rect(0, 0, 100, 50);
    // Edges count within 4 units on either side and corners join two of them. With y upwards, -3
    // is near the bottom and 52 near the top, while 105 is 5 units past the right edge and finds
    // nothing.
    for (const Case c : {Case{{101, -3}, kRightEdge | kBottomEdge},
                         {{50, 52}, kTopEdge},
                         {{50, 25}, kNoEdge},
                         {{105, 25}, kNoEdge},
                         {{-2, 51}, kLeftEdge | kTopEdge},
                         {{1, 25}, kLeftEdge}})
        EXPECT_EQ(resizeHandleForPoint(c.point, rect, 4), c.mask) << c.point.x() << ", " << c.point.y();
}

TEST(PdfNote, HitTestsAndRepaintsByItsShape)
{
    NoteSettings::registerDefaults();
    auto line = PdfNote::create(NoteKind::Line, {0, 0, 20, 0});
    line->setLineWidth(1);
    EXPECT_EQ(line->displayRect(), QRectF(-2, -4, 24, 8)); // d = 2, and as much again where it is thin
    line->setLineWidth(12);
    // The line lies on y = 0 and is 12 wide, so its stroke reaches 6 to each side: 5.9 is on it
    // and 6.1 beside it.
    EXPECT_TRUE(line->hitTest({10, 5.9}));
    EXPECT_FALSE(line->hitTest({10, 6.1}));

    auto ink = PdfNote::fromPaths({QPolygonF(QList<QPointF>{{10, 10}, {50, 10}})});
    // The bounds leave 9 units around the points: x from 10 - 9 = 1 to 50 + 9 = 59, y from 1 to
    // 19.
    EXPECT_EQ(ink->bounds(), QRectF(1, 1, 58, 18));
    ink->setLineWidth(1);
    // A stroke 1 wide can be hit from further off than its own half unit: 3 units away still
    // counts, 5 no longer does.
    EXPECT_TRUE(ink->hitTest({30, 13}));
    EXPECT_FALSE(ink->hitTest({30, 15}));

    auto highlight =
        PdfNote::fromLines(NoteKind::Highlight, {{{0, 100, 50, 10}, "a"}, {{0, 80, 50, 10}, "b"}}, 0);
    EXPECT_TRUE(highlight->hitTest({10, 105}));
    EXPECT_FALSE(highlight->hitTest({10, 95})) << "between its lines";
    // The two lines together reach from 80 to 110, a height of 30, and the repainted area goes 3%
    // of that beyond them, down to 79.1.
    EXPECT_EQ(highlight->displayRect().top(), 80 - 0.03 * 30);
}

// The chosen ink note has a shadow beneath its strokes; the others, and the copies and prints, have none.
TEST(PdfNote, TheChosenInkNoteStandsOutByItsShadow)
{
    NoteSettings::registerDefaults();
    auto ink = PdfNote::fromPaths({QPolygonF(QList<QPointF>{{10, 10}, {50, 10}})});
    ink->setLineWidth(1);
    const auto alphaBelowTheStroke = [&](bool active) {
        QImage image(60, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setTransform(QTransform(1, 0, 0, -1, 0, 20)); // page space, y up
        ink->paint(painter, active);
        painter.end();
        // The flip turns page y into row 20 - y. The stroke covers 9.5 to 10.5, so row 12 shows y
        // from 7 to 8, beneath it, and row 7 shows 12 to 13, above it.
        return std::pair{qAlpha(image.pixel(30, 20 - 8)), qAlpha(image.pixel(30, 20 - 13))};
    };
    const auto [belowActive, aboveActive] = alphaBelowTheStroke(true);
    EXPECT_GT(belowActive, 0) << "two units below";
    EXPECT_EQ(aboveActive, 0);
    EXPECT_EQ(alphaBelowTheStroke(false).first, 0);
}

TEST(PdfNote, ACopyIsTheSameNoteAndABorderIsReplacedWhole)
{
    NoteSettings::registerDefaults();
    auto freeText = PdfNote::create(NoteKind::FreeText, {10, 10, 100, 40});
    NoteData data = freeText->data();
    data.font = QFont("Serif", 18);
    data.alignment = 2;
    data.contents = "Boxed";
    freeText->setData(data);
    const auto copy = PdfNote::fromProperties(freeText->properties(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->data().font.family(), "Serif");
    EXPECT_EQ(copy->data().alignment, 2);
    EXPECT_EQ(copy->string(), "Boxed");
    // The type itself is refused here, not the lack of bounds: a Square with nothing but its type
    // does make a note, as the code below relies on.
    EXPECT_FALSE(PdfNote::fromProperties({{"type", "Text"}}));
    EXPECT_FALSE(PdfNote::fromProperties({{"type", "Stamp"}}));

    // Only a width: the rest of the border is the kind's.
    auto square =
        PdfNote::fromProperties({{"type", "Square"}, {"bounds", "{{0, 0}, {10, 10}}"}, {"lineWidth", 7}});
    EXPECT_EQ(square->lineWidth(), 7);
    EXPECT_FALSE(PdfNote::fromProperties({{"type", "Square"}})->data().border);
    // A width of 0 takes the border away altogether; choosing a style then brings one back with a
    // width of 1.
    square->setLineWidth(0);
    EXPECT_FALSE(square->data().border);
    square->setBorderStyle(1);
    EXPECT_EQ(square->lineWidth(), 1);
}

TEST(NoteSettings, FirstValuesAndWhatTheUserChangedKeep)
{
    NoteSettings::registerDefaults();
    EXPECT_EQ(NoteSettings::color("HighlightNoteColor"), QColor(Qt::yellow));
    EXPECT_EQ(NoteSettings::real("SquareNoteLineWidth"), 2);
    EXPECT_EQ(NoteSettings::string(NoteSettings::kStickyNoteContents), "New note");
    EXPECT_EQ(NoteSettings::font(NoteSettings::kFreeTextFont)->pointSizeF(), 12);
    EXPECT_TRUE(QFontDatabase::hasFamily(NoteSettings::font(NoteSettings::kFreeTextFont)->family()));
    EXPECT_EQ(noteDashPattern(1), QList<double>({10, 5}));

    NoteSettings::setColor("SquareNoteColor", QColor::fromRgbF(0.5F, 0, 0.5F));
    NoteSettings::setColor(NoteSettings::kFreeTextColor, Qt::blue);
    NoteSettings::setValue(NoteSettings::kFreeTextContents, "Other");
    NoteSettings::setFont(NoteSettings::kStickyNoteFont, QFont("Serif", 9));
    NoteSettings::registerDefaults();
    EXPECT_EQ(NoteSettings::color("SquareNoteColor"), QColor::fromRgbF(0.5F, 0, 0.5F));
    // Unlike the square's colour, the free text's colour and contents are back at their first
    // values once the defaults are registered again.
    EXPECT_EQ(NoteSettings::color(NoteSettings::kFreeTextColor).alpha(), 0);
    EXPECT_EQ(NoteSettings::string(NoteSettings::kFreeTextContents), "Double-click to edit.");
    EXPECT_EQ(NoteSettings::font(NoteSettings::kStickyNoteFont)->family(), "Serif");
    EXPECT_EQ(NoteSettings::font(NoteSettings::kFreeTextFont)->pointSizeF(), 12) << "the other font stays";

    // The first font of earlier versions, which no one here chose, gives way; a font the user chose doesn't.
    NoteSettings::setFont(NoteSettings::kFreeTextFont, QFont("Lucida Grande", 44));
    NoteSettings::registerDefaults();
    EXPECT_EQ(NoteSettings::font(NoteSettings::kFreeTextFont)->pointSizeF(), 12);
    // Same size as the font before it, so the family is what tells a chosen font from the one to
    // replace.
    NoteSettings::setFont(NoteSettings::kFreeTextFont, QFont("DejaVu Serif", 44));
    NoteSettings::registerDefaults();
    EXPECT_EQ(NoteSettings::font(NoteSettings::kFreeTextFont)->pointSizeF(), 44);
    Platform::PreferenceDomain::application().clear(); // else the notes of the tests after it take them
}

TEST(PdfNote, TakesTheTextItEnclosesUnlessTheUserTurnedThatOff)
{
    NoteSettings::registerDefaults();
    auto square = PdfNote::create(NoteKind::Square, {0, 0, 100, 100});
    QRectF asked;
    const PageTextLookup text = [&](const QRectF& rect) {
        asked = rect;
        return QString("enclosed\ntext");
    };
    square->autoUpdateString(text);
    EXPECT_EQ(square->string(), "enclosed text");
    // Half of the border's 2 lies within the bounds, so the rectangle is drawn in by 1 on each
    // side: 100 - 2 = 98.
    EXPECT_EQ(asked, QRectF(1, 1, 98, 98)); // inside its border of 2
    NoteSettings::setValue(NoteSettings::kDisableUpdateContents, true);
    square->setString("mine");
    square->autoUpdateString(text);
    EXPECT_EQ(square->string(), "mine");
    NoteSettings::setValue(NoteSettings::kDisableUpdateContents, false);
}

} // namespace

/*
 * Reads the notes of a PDF into PdfNote objects with qpdf and writes them back, with an appearance
 * stream for each note written anew. read() and readBytes() share readDocument; write() and
 * writeBytes() share writeDocument, which takes one list of notes per page and reports each note's
 * new object number, by which a later save can name the untouched ones. regionBytes makes a PDF of
 * a part of one page. A note's points are held relative to the lower left corner of its bounds, in
 * page coordinates with y upwards, and are turned back when written.
 */
#include "desktop/pdf/annotations/AnnotationFile.h"

#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/view/PdfPasswords.h"

#include <QRegularExpression>
#include <QTimeZone>

// qpdf looks at this when its headers are included, so it has to come before them; at 4 the old
// PointerHolder is gone and buffers come as std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cmath>
#include <functional>
#include <set>

namespace AnnotationFile {
namespace {

using Handle = QPDFObjectHandle;

// Bits of an annotation's /F entry, which are added up: 36 is 4 + 32, a note that prints but isn't
// shown on screen.
constexpr int kHiddenFlag = 2;
constexpr int kPrintFlag = 4;
constexpr int kNoViewFlag = 32;

// A style is the index in this table, in NoteData as in the loops below, so the order is fixed:
// lineEndingPath counts on 4 being the open arrow, which is stroked but not filled.
const char* const kLineEndings[] = {"/None", "/Square", "/Circle", "/Diamond", "/OpenArrow", "/ClosedArrow"};
const char* const kIcons[] = {"/Comment", "/Key", "/Note", "/Help", "/NewParagraph", "/Paragraph", "/Insert"};
// Index 1, dashed, is the one strokeStyle tests for, and borderOf sets it for an old /Border with
// a dash array.
const char* const kBorderStyles[] = {"/S", "/D", "/B", "/I", "/U"};

double number(Handle value, double fallback = 0)
{
    return value.isNumber() ? value.getNumericValue() : fallback;
}

int normalizedRotation(int degrees)
{
    // Whole quarter turns, brought into 0 to 270: 450 is 5 turns and gives 90, while -90 is -1,
    // which % leaves negative, so 4 is added and the result is 270. Anything between is cut off,
    // as 100 to 90.
    return (((degrees / 90) % 4 + 4) % 4) * 90;
}

QRectF rectOf(Handle array)
{
    if (!array.isArray() || array.getArrayNItems() < 4)
        return {};
    const double x0 = number(array.getArrayItem(0)), y0 = number(array.getArrayItem(1));
    const double x1 = number(array.getArrayItem(2)), y1 = number(array.getArrayItem(3));
    // The corners may come in any order: [100 700 50 650] gives x 50, y 650, 50 wide and 50 high.
    // As y grows upwards on a page, QRectF's top() is the lower edge and bottom() the upper one,
    // here and in the drawing below.
    return QRectF(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
}

Handle arrayOf(std::initializer_list<double> values)
{
    Handle array = Handle::newArray();
    for (const double value : values)
        array.appendItem(Handle::newReal(value, 3, true));
    return array;
}

Handle rectArray(const QRectF& r)
{
    return arrayOf({r.left(), r.top(), r.right(), r.bottom()});
}

QColor colorOf(Handle array)
{
    if (!array.isArray())
        return {};
    std::vector<double> c;
    for (int i = 0; i < array.getArrayNItems(); ++i)
        c.push_back(std::clamp(number(array.getArrayItem(i)), 0.0, 1.0));
    // The number of components chooses the colour space: one is grey, three RGB, four CMYK. An
    // empty array, which means no colour, gives an invalid QColor, and colorArray writes that back
    // as an empty array.
    switch (c.size()) {
    case 1: return QColor::fromRgbF(float(c[0]), float(c[0]), float(c[0]));
    case 3: return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
    case 4: return QColor::fromCmykF(float(c[0]), float(c[1]), float(c[2]), float(c[3])).toRgb();
    default: return {};
    }
}

Handle colorArray(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0)
        return Handle::newArray();
    return arrayOf({color.redF(), color.greenF(), color.blueF()});
}

QString text(Handle value)
{
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

Handle textString(const QString& value)
{
    return Handle::newUnicodeString(value.toStdString());
}

QDateTime dateOf(Handle value)
{
    if (!value.isString())
        return {};
    QUtil::QPDFTime time(0, 0, 0, 0, 0, 0, 0);
    if (!QUtil::pdf_time_to_qpdf_time(value.getUTF8Value(), &time))
        return {};
    const QDate date(time.year, time.month, time.day);
    const QTime clock(time.hour, time.minute, time.second);
    // qpdf counts tz_delta in minutes behind UTC and QTimeZone in seconds ahead of it: a date
    // ending in -05'00' has 300 and becomes -18000.
    return QDateTime(date, clock, QTimeZone(-time.tz_delta * 60));
}

Handle dateString(const QDateTime& value)
{
    // Dates are written in UTC: 12:00 in a zone two hours ahead becomes 10:00 with a Z.
    const QDateTime utc = value.toUTC();
    return Handle::newString(utc.toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'")).toStdString());
}

// Decides what counts as a note for reading, writing and regionBytes alike. They must agree: an
// annotation that readDocument skipped but writeDocument took for a note would be dropped at the
// next save, since no WrittenNote names it.
std::optional<NoteKind> kindOf(Handle annot)
{
    if (!annot.isDictionary() || !annot.getKey("/Subtype").isName())
        return std::nullopt;
    const std::string subtype = annot.getKey("/Subtype").getName().substr(1);
    if (subtype == "MarkUp")
        return std::nullopt;
    return noteKindForType(QString::fromStdString(subtype));
}

std::optional<NoteBorder> borderOf(Handle annot, NoteKind kind)
{
    // /BS comes before the older /Border, where [0 0 2 [3 2]] gives a width of 2, dashed, with
    // dashes 3 and 2. With neither, markup and text notes have no border and the other kinds get
    // NoteBorder's defaults. A width of 0 means no border wherever it comes from.
    NoteBorder border;
    if (Handle bs = annot.getKey("/BS"); bs.isDictionary()) {
        border.width = number(bs.getKey("/W"), 1);
        if (bs.getKey("/S").isName())
            for (int i = 0; i < 5; ++i)
                if (bs.getKey("/S").getName() == kBorderStyles[i])
                    border.style = i;
        if (Handle dash = bs.getKey("/D"); dash.isArray())
            for (int i = 0; i < dash.getArrayNItems(); ++i)
                border.dash << number(dash.getArrayItem(i));
    } else if (Handle old = annot.getKey("/Border"); old.isArray() && old.getArrayNItems() >= 3) {
        border.width = number(old.getArrayItem(2), 1);
        if (old.getArrayNItems() >= 4 && old.getArrayItem(3).isArray()) {
            border.style = 1;
            for (int i = 0; i < old.getArrayItem(3).getArrayNItems(); ++i)
                border.dash << number(old.getArrayItem(3).getArrayItem(i));
        }
    } else if (isMarkupKind(kind) || kind == NoteKind::Text) {
        return std::nullopt;
    }
    if (border.width <= 0)
        return std::nullopt;
    return border;
}

// "/Helv 12 Tf 1 0 0 rg" and "font: 12pt Helvetica": the size, text colour and family of a free-text note.
void readFreeTextStyle(Handle annot, NoteData& data)
{
    data.font = QFont(QStringLiteral("Helvetica"));
    data.font.setPointSizeF(12);
    data.fontColor = Qt::black;
    // Operands stand before their operator, so each operator looks back: in "/Helv 12 Tf 1 0 0 rg"
    // the Tf at index 2 takes the size from index 1, and the rg at 6 takes the colour from 3 to 5.
    // The bounds on i keep a short string from reaching before the start. A size of 0 is passed
    // over and leaves the 12 set above.
    const QStringList words = text(annot.getKey("/DA")).split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String("Tf") && i >= 1 && words[i - 1].toDouble() > 0)
            data.font.setPointSizeF(words[i - 1].toDouble());
        if (words[i] == QLatin1String("rg") && i >= 3)
            data.fontColor =
                QColor::fromRgbF(words[i - 3].toFloat(), words[i - 2].toFloat(), words[i - 1].toFloat());
        if (words[i] == QLatin1String("g") && i >= 1)
            data.fontColor =
                QColor::fromRgbF(words[i - 1].toFloat(), words[i - 1].toFloat(), words[i - 1].toFloat());
    }
    const QString style = text(annot.getKey("/DS"));
    if (const qsizetype at = style.indexOf(QLatin1String("font:")); at >= 0) {
        // "font: 12pt Times New Roman; color:#000000" is cut at the semicolon, its first word is
        // skipped as the size, and the rest is joined into the family. The size used is the one
        // from /DA.
        const QStringList parts = style.mid(at + 5).section(u';', 0, 0).split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            data.font.setFamily(parts.mid(1).join(u' ').remove(u'"').remove(u'\''));
    }
    data.alignment = std::clamp(static_cast<int>(number(annot.getKey("/Q"))), 0, 2);
}

std::shared_ptr<PdfNote> noteOf(Handle annot, NoteKind kind)
{
    NoteData data;
    data.kind = kind;
    data.bounds = rectOf(annot.getKey("/Rect"));
    // Points are kept relative to this corner, so moving a note changes only its bounds;
    // annotationOf adds the corner again. With a left edge of 50, an x of 60 in the file is 10
    // here.
    const QPointF origin = data.bounds.topLeft();
    data.contents = text(annot.getKey("/Contents"));
    data.color = colorOf(annot.getKey("/C"));
    data.interiorColor = colorOf(annot.getKey("/IC"));
    data.border = borderOf(annot, kind);
    data.modificationDate = dateOf(annot.getKey("/M"));
    data.userName = text(annot.getKey("/T"));
    const int flags = static_cast<int>(number(annot.getKey("/F")));
    // Hidden and no-view both end as not displayed, and annotationOf writes that as hidden.
    data.shouldDisplay = (flags & (kHiddenFlag | kNoViewFlag)) == 0;
    data.shouldPrint = (flags & kPrintFlag) != 0;
    const auto pointsOf = [&](Handle array) {
        QList<QPointF> points;
        // A last number without its partner is left out: five numbers give two points.
        if (array.isArray())
            for (int i = 0; i + 1 < array.getArrayNItems(); i += 2)
                points << QPointF(number(array.getArrayItem(i)), number(array.getArrayItem(i + 1))) - origin;
        return points;
    };
    switch (kind) {
    case NoteKind::FreeText: readFreeTextStyle(annot, data); break;
    case NoteKind::Text:
        if (annot.getKey("/Name").isName())
            for (int i = 0; i < 7; ++i)
                if (annot.getKey("/Name").getName() == kIcons[i])
                    data.iconType = i;
        break;
    case NoteKind::Line: {
        const QList<QPointF> ends = pointsOf(annot.getKey("/L"));
        if (ends.size() == 2) {
            data.startPoint = ends[0];
            data.endPoint = ends[1];
        }
        if (Handle le = annot.getKey("/LE"); le.isArray() && le.getArrayNItems() == 2)
            for (int end = 0; end < 2; ++end)
                for (int i = 0; i < 6; ++i)
                    if (le.getArrayItem(end).isName() && le.getArrayItem(end).getName() == kLineEndings[i])
                        (end == 0 ? data.startLineStyle : data.endLineStyle) = i;
        break;
    }
    case NoteKind::Ink:
        if (Handle list = annot.getKey("/InkList"); list.isArray())
            for (int i = 0; i < list.getArrayNItems(); ++i)
                data.paths << QPolygonF(pointsOf(list.getArrayItem(i)));
        break;
    case NoteKind::Highlight:
    case NoteKind::Underline:
    case NoteKind::StrikeOut: data.quadPoints = pointsOf(annot.getKey("/QuadPoints")); break;
    default: break;
    }
    return std::make_shared<PdfNote>(std::move(data));
}

Contents readDocument(QPDF& pdf)
{
    Contents contents;
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    contents.pages.reserve(pages.size());
    // Each page gets a list, even an empty one, as writeDocument matches lists to pages by index.
    contents.notes.resize(pages.size());
    for (size_t index = 0; index < pages.size(); ++index) {
        QPDFPageObjectHelper& page = pages[index];
        PageInfo info;
        info.mediaBox = rectOf(page.getMediaBox(false));
        info.cropBox = rectOf(page.getCropBox(false));
        if (info.cropBox.isEmpty())
            info.cropBox = info.mediaBox;
        // The crop box is limited to the media box, but one lying wholly outside it is left as it
        // is, rather than becoming empty.
        info.cropBox = info.cropBox.intersected(info.mediaBox).isEmpty()
                           ? info.cropBox
                           : info.cropBox.intersected(info.mediaBox);
        Handle rotate = page.getAttribute("/Rotate", false);
        info.rotation = normalizedRotation(rotate.isInteger() ? static_cast<int>(rotate.getIntValue()) : 0);
        contents.pages.push_back(info);
        Handle annots = page.getObjectHandle().getKey("/Annots");
        if (!annots.isArray())
            continue;
        for (int i = 0; i < annots.getArrayNItems(); ++i) {
            Handle annot = annots.getArrayItem(i);
            // Only an indirect annotation has an object number by which writeDocument can find it
            // again. A direct one isn't read as a note, and is kept there as it stands.
            if (const std::optional<NoteKind> kind = kindOf(annot); kind && annot.isIndirect())
                contents.notes[index].push_back(
                    {noteOf(annot, *kind), {annot.getObjectID(), annot.getGeneration()}});
        }
    }
    return contents;
}

QByteArray n(double value)
{
    // Three decimals without needless zeros: 12.500 becomes 12.5, and 100.000 becomes 100, where
    // the loop stops because the point is gone. -0.0001 would leave -0, which is written as 0.
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    return text == "-0" ? "0" : text;
}

QByteArray p(const QPointF& point)
{
    return n(point.x()) + ' ' + n(point.y());
}

QByteArray rgb(const QColor& color, const char* op)
{
    return n(color.redF()) + ' ' + n(color.greenF()) + ' ' + n(color.blueF()) + ' ' + op + '\n';
}

// A path as PDF's operators, without painting it.
QByteArray pathOperators(const QPainterPath& path)
{
    QByteArray s;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            s += p(e) + " m\n";
        } else if (e.isLineTo()) {
            s += p(e) + " l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // A curve takes three elements, two control points and the end, so the index then
            // skips the two that follow the first.
            s += p(e) + ' ' + p(path.elementAt(i + 1)) + ' ' + p(path.elementAt(i + 2)) + " c\n";
            i += 2;
        }
    }
    return s;
}

QByteArray ellipse(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r);
    return pathOperators(path);
}

QByteArray strokeStyle(const NoteData& d)
{
    QByteArray s = n(d.border ? d.border->width : 0) + " w\n";
    // The dash pattern stays in force for whatever is stroked next in the stream, which is why a
    // line resets it before its endings are drawn.
    if (d.border && d.border->style == 1 && !d.border->dash.isEmpty()) {
        s += '[';
        for (const double dash : d.border->dash)
            s += n(dash) + ' ';
        s += "] 0 d\n";
    }
    return s;
}

QByteArray latin1Literal(const QString& text)
{
    QByteArray s = "(";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The appearance's font has one byte per character, so what is above 255 shows there as a
        // question mark; /Contents keeps the full text. Parentheses and backslashes have a meaning
        // of their own in a literal and are escaped: a(b becomes (a\(b).
        const char byte = u < 256 ? static_cast<char>(u) : '?';
        if (byte == '(' || byte == ')' || byte == '\\')
            s += '\\';
        s += byte;
    }
    return s + ')';
}

QByteArray lineEndingPath(int style, const QPointF& tip, const QPointF& from, double width)
{
    const QPainterPath ending = lineEnding(style, tip, from, width);
    if (ending.isEmpty())
        return {};
    return pathOperators(ending) + (style == 4 ? "S\n" : "B\n");
}

// The width of a text in Helvetica, in thousandths of its size, as the appearance sets it.
double helveticaWidth(const QString& text)
{
    // One width for each code from 32 to 126, found at the code less 32; other characters count as
    // 556. "Hi" is 722 + 222 = 944, so 11.328 points at size 12.
    static constexpr short kAscii[95] = {
        278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
        556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
        611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
        667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
        222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 32 && c.unicode() < 127 ? kAscii[c.unicode() - 32] : 556;
    return width;
}

QByteArray freeTextStream(const NoteData& d)
{
    const QRectF& b = d.bounds;
    const double width = d.border ? d.border->width : 0;
    QByteArray s;
    if (d.color.isValid() && d.color.alpha() > 0)
        s += rgb(d.color, "rg") + p(b.topLeft()) + ' ' + n(b.width()) + ' ' + n(b.height()) + " re f\n";
    // In a free-text note the colour fills the background, so the border is drawn in the text's
    // colour.
    const QColor ink = d.fontColor.isValid() ? d.fontColor : QColor(Qt::black);
    // The rectangle is moved in by half the line width, so that the outer side of the stroke meets
    // the bounds. Squares and circles do the same.
    if (width > 0)
        s += strokeStyle(d) + rgb(ink, "RG") + p(b.topLeft() + QPointF(width / 2, width / 2)) + ' ' +
             n(b.width() - width) + ' ' + n(b.height() - width) + " re S\n";
    const double size = d.font.pointSizeF() > 0 ? d.font.pointSizeF() : 12;
    const double inset = width + 2;
    // A note 100 wide with a border of 1 has an inset of 3 and leaves 94 for a line.
    const double room = b.width() - 2 * inset;
    const auto advance = [&](const QString& t) { return helveticaWidth(t) * size / 1000; };
    QStringList lines;
    for (const QString& paragraph : d.contents.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")))) {
        QString line;
        for (const QString& word : paragraph.split(u' ')) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // Words are added until the next would pass the room. The first word is taken whatever
            // its width, so one that is too long stays whole on its line and is cut by the clip
            // below. An empty paragraph still adds a line, which keeps blank lines.
            if (!line.isEmpty() && advance(longer) > room) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    s += "q " + p(b.topLeft()) + ' ' + n(b.width()) + ' ' + n(b.height()) + " re W n\nBT\n/Helv " + n(size) +
         " Tf\n" + rgb(ink, "rg");
    // bottom() is the upper edge, so lines go down from it. At size 12, without a border and with
    // the edge at 700, the first baseline is 700 - 2 - 10.8 = 687.2 and the next one 13.8 lower,
    // at 673.4.
    double y = b.bottom() - inset - size * 0.9;
    for (const QString& line : lines) {
        const double lineWidth = advance(line);
        const double x = d.alignment == 1   ? b.left() + (b.width() - lineWidth) / 2
                         : d.alignment == 2 ? b.right() - inset - lineWidth
                                            : b.left() + inset;
        // Tm sets the position outright and not relative to the line before, so each line can
        // start at its own x.
        s += "1 0 0 1 " + p({x, y}) + " Tm " + latin1Literal(line) + " Tj\n";
        y -= size * 1.15;
    }
    return s + "ET Q\n";
}

} // namespace

// Draws in page coordinates, which fits the form's /BBox in annotationOf. The names GS0 and Helv
// used here have to be in the resources set there.
QByteArray appearanceStream(const PdfNote& note)
{
    const NoteData& d = note.data();
    const QRectF& b = d.bounds;
    const double width = note.lineWidth();
    QByteArray s;
    switch (d.kind) {
    case NoteKind::Square:
    case NoteKind::Circle: {
        const bool fill = d.interiorColor.isValid() && d.interiorColor.alpha() > 0;
        const bool stroke = width > 0 && d.color.isValid();
        if (!fill && !stroke)
            break;
        if (fill)
            s += rgb(d.interiorColor, "rg");
        s += strokeStyle(d) + rgb(d.color.isValid() ? d.color : QColor(Qt::black), "RG");
        const QRectF inner = b.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        s += d.kind == NoteKind::Square
                 ? p(inner.topLeft()) + ' ' + n(inner.width()) + ' ' + n(inner.height()) + " re\n"
                 : ellipse(inner);
        s += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
        break;
    }
    case NoteKind::Line: {
        s += strokeStyle(d) + rgb(d.color, "RG") +
             rgb(d.interiorColor.isValid() ? d.interiorColor : d.color, "rg");
        s += p(note.pageStart()) + " m " + p(note.pageEnd()) + " l S\n[] 0 d\n";
        s += lineEndingPath(d.startLineStyle, note.pageStart(), note.pageEnd(), width);
        s += lineEndingPath(d.endLineStyle, note.pageEnd(), note.pageStart(), width);
        break;
    }
    case NoteKind::Ink:
        s += "1 J 1 j\n" + strokeStyle(d) + rgb(d.color, "RG");
        for (const QPolygonF& path : note.pagePaths()) {
            for (qsizetype i = 0; i < path.size(); ++i)
                s += p(path[i]) + (i == 0 ? " m\n" : " l\n");
            s += "S\n";
        }
        break;
    case NoteKind::Highlight:
    case NoteKind::Underline:
    case NoteKind::StrikeOut: {
        const QList<QPointF>& q = d.quadPoints;
        if (d.kind == NoteKind::Highlight)
            s += "/GS0 gs\n" + rgb(d.color, "rg");
        else
            s += rgb(d.color, "RG");
        // Corners come four at a time: upper left, upper right, lower left, lower right. The
        // outline goes to the lower right before the lower left; in stored order its sides would
        // cross. A rest of fewer than four points is left out.
        for (qsizetype i = 0; i + 3 < q.size(); i += 4) {
            const QPointF tl = q[i] + b.topLeft(), tr = q[i + 1] + b.topLeft();
            const QPointF bl = q[i + 2] + b.topLeft(), br = q[i + 3] + b.topLeft();
            if (d.kind == NoteKind::Highlight) {
                s += p(tl) + " m " + p(tr) + " l " + p(br) + " l " + p(bl) + " l h f\n";
                continue;
            }
            // The line's thickness follows the height of the marked text: 28 gives 2, while 10
            // would give 0.71 and is raised to 1.
            const double height = std::hypot(tl.x() - bl.x(), tl.y() - bl.y());
            s += n(std::max(1.0, height / 14)) + " w\n";
            if (d.kind == NoteKind::Underline)
                s += p(bl + (tl - bl) * 0.07) + " m " + p(br + (tr - br) * 0.07) + " l S\n";
            else
                s += p((tl + bl) / 2) + " m " + p((tr + br) / 2) + " l S\n";
        }
        break;
    }
    case NoteKind::Text: {
        const QRectF icon = b.adjusted(1, 1, -1, -1);
        const QColor fill = d.color.isValid() ? d.color : QColor(Qt::yellow);
        s += "1 w " + rgb(PdfNote::iconLines(fill), "RG") + rgb(fill, "rg");
        s += p(icon.topLeft()) + ' ' + n(icon.width()) + ' ' + n(icon.height()) + " re B\n";
        for (int i = 1; i <= 3; ++i) {
            // The lines lie below the upper edge: in an icon 18 high, 4, 8 and 12 down.
            const double y = icon.bottom() - icon.height() * i / 4.5;
            s += p({icon.left() + 4, y}) + " m " + p({icon.right() - 4, y}) + " l S\n";
        }
        break;
    }
    case NoteKind::FreeText: s += freeTextStream(d); break;
    }
    return s;
}

namespace {

// Builds a new object in `pdf` even for a note that came from the file, so entries of the old
// annotation that NoteData doesn't hold aren't carried over. The result is made indirect, as
// readDocument takes only such annotations for notes.
Handle annotationOf(QPDF& pdf, const PdfNote& note, Handle page)
{
    const NoteData& d = note.data();
    const QRectF& b = d.bounds;
    Handle annot = Handle::newDictionary();
    annot.replaceKey("/Type", Handle::newName("/Annot"));
    annot.replaceKey("/Subtype", Handle::newName("/" + noteTypeString(d.kind).toStdString()));
    annot.replaceKey("/Rect", rectArray(b));
    annot.replaceKey("/P", page);
    annot.replaceKey(
        "/F", Handle::newInteger((d.shouldPrint ? kPrintFlag : 0) | (d.shouldDisplay ? 0 : kHiddenFlag)));
    if (!d.contents.isEmpty())
        annot.replaceKey("/Contents", textString(d.contents));
    if (d.modificationDate.isValid())
        annot.replaceKey("/M", dateString(d.modificationDate));
    if (!d.userName.isEmpty())
        annot.replaceKey("/T", textString(d.userName));
    if (d.kind != NoteKind::FreeText || (d.color.isValid() && d.color.alpha() > 0))
        annot.replaceKey("/C", colorArray(d.color));
    if (d.interiorColor.isValid() && d.interiorColor.alpha() > 0 &&
        (d.kind == NoteKind::Square || d.kind == NoteKind::Circle || d.kind == NoteKind::Line))
        annot.replaceKey("/IC", colorArray(d.interiorColor));
    if (!isMarkupKind(d.kind) && d.kind != NoteKind::Text) {
        Handle bs = Handle::newDictionary();
        // Written for a width of 0 as well: borderOf reads that as no border, whereas a missing
        // /BS would bring back the default one.
        bs.replaceKey("/W", Handle::newReal(note.lineWidth(), 3, true));
        bs.replaceKey("/S", Handle::newName(kBorderStyles[std::clamp(note.borderStyle(), 0, 4)]));
        if (d.border && !d.border->dash.isEmpty()) {
            Handle dash = Handle::newArray();
            for (const double part : d.border->dash)
                dash.appendItem(Handle::newReal(part, 3, true));
            bs.replaceKey("/D", dash);
        }
        annot.replaceKey("/BS", bs);
    }
    const auto points = [&](const QList<QPointF>& list) {
        Handle array = Handle::newArray();
        for (const QPointF& point : list) {
            array.appendItem(Handle::newReal(point.x() + b.left(), 3, true));
            array.appendItem(Handle::newReal(point.y() + b.top(), 3, true));
        }
        return array;
    };
    switch (d.kind) {
    case NoteKind::Text:
        annot.replaceKey("/Name", Handle::newName(kIcons[std::clamp(d.iconType, 0, 6)]));
        break;
    case NoteKind::Line: {
        annot.replaceKey("/L", points({d.startPoint, d.endPoint}));
        Handle ends = Handle::newArray();
        ends.appendItem(Handle::newName(kLineEndings[std::clamp(d.startLineStyle, 0, 5)]));
        ends.appendItem(Handle::newName(kLineEndings[std::clamp(d.endLineStyle, 0, 5)]));
        annot.replaceKey("/LE", ends);
        break;
    }
    case NoteKind::Ink: {
        Handle list = Handle::newArray();
        for (const QPolygonF& path : d.paths)
            list.appendItem(points(path));
        annot.replaceKey("/InkList", list);
        break;
    }
    case NoteKind::Highlight:
    case NoteKind::Underline:
    case NoteKind::StrikeOut: annot.replaceKey("/QuadPoints", points(d.quadPoints)); break;
    case NoteKind::FreeText: {
        const double size = d.font.pointSizeF() > 0 ? d.font.pointSizeF() : 12;
        const QColor ink = d.fontColor.isValid() ? d.fontColor : QColor(Qt::black);
        annot.replaceKey(
            "/DA", Handle::newString(("/Helv " + n(size) + " Tf " + rgb(ink, "rg").trimmed()).toStdString()));
        // /DA names the built-in font only, so the chosen family is kept here for the next
        // reading; the appearance is in Helvetica whichever it is.
        annot.replaceKey(
            "/DS",
            textString(QStringLiteral("font: %1pt %2; color:%3").arg(size).arg(d.font.family(), ink.name())));
        annot.replaceKey("/Q", Handle::newInteger(d.alignment));
        break;
    }
    default: break;
    }

    // The appearance, so that every reader shows the note as it is drawn here.
    Handle resources =
        Handle::parse("<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                      "/Encoding /WinAnsiEncoding >> >> /ExtGState << /GS0 << /Type /ExtGState "
                      "/BM /Multiply >> >> >>");
    // What lies outside the /BBox is cut off, so the box takes in whatever displayRect() reaches
    // beyond the bounds.
    const QRectF box = note.displayRect().united(b);
    Handle form = Handle::newStream(&pdf, appearanceStream(note).toStdString());
    Handle formDict = form.getDict();
    formDict.replaceKey("/Type", Handle::newName("/XObject"));
    formDict.replaceKey("/Subtype", Handle::newName("/Form"));
    formDict.replaceKey("/BBox", rectArray(box));
    formDict.replaceKey("/Resources", resources);
    Handle appearance = Handle::newDictionary();
    appearance.replaceKey("/N", form);
    annot.replaceKey("/AP", appearance);
    return pdf.makeIndirectObject(annot);
}

} // namespace

Contents read(const QString& path)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf throws when the file can't be opened or parsed, and nothing is caught here: callers
    // have to be ready for it, as PdfDocumentCache::readNotes is.
    pdf.processFile(path.toLocal8Bit().constData(), PdfPasswords::of(path).constData());
    return readDocument(pdf);
}

Contents readBytes(std::string_view bytes)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // Damaged bytes are refused instead of being rebuilt. qpdf reads from the caller's memory
    // without a copy, so that has to stay valid until readDocument returns.
    pdf.setAttemptRecovery(false);
    pdf.processMemoryFile("notes", bytes.data(), bytes.size());
    return readDocument(pdf);
}

namespace {

// Builds the new file in memory and writes nothing to disk. A standard exception on the way,
// qpdf's or the one thrown below, ends as text in result.error.
WriteResult writeDocument(const std::function<void(QPDF&)>& open,
                          const std::vector<std::vector<WrittenNote>>& pages)
{
    WriteResult result;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        open(pdf);
        std::vector<QPDFPageObjectHelper> filePages = QPDFPageDocumentHelper(pdf).getAllPages();
        // Lists are matched to pages by index, so with another number of pages the notes could
        // land on the wrong ones.
        if (filePages.size() != pages.size())
            throw std::runtime_error("The file has changed since it was opened.");
        std::vector<Handle> written;
        for (size_t index = 0; index < pages.size(); ++index) {
            Handle page = filePages[index].getObjectHandle();
            std::set<QPDFObjGen> untouched;
            for (const WrittenNote& note : pages[index])
                if (note.untouchedSource)
                    untouched.insert(
                        QPDFObjGen(note.untouchedSource->object, note.untouchedSource->generation));
            Handle annots = page.getKey("/Annots");
            // Keep what isn't a note, and the notes as they were; a removed note takes its pop-up along.
            bool changed = false;
            std::set<QPDFObjGen> dropped;
            std::vector<Handle> kept;
            if (annots.isArray()) {
                for (int i = 0; i < annots.getArrayNItems(); ++i) {
                    Handle annot = annots.getArrayItem(i);
                    if (!kindOf(annot) || !annot.isIndirect()) { // not read as a note, kept as it is
                        kept.push_back(annot);
                        continue;
                    }
                    // Notes follow in the order of the page's notes, which is the order they are drawn in.
                    if (!untouched.count(annot.getObjGen())) {
                        // A note not named as untouched was either removed or edited. Both leave
                        // the array here; an edited one comes back below as a new object.
                        changed = true;
                        if (Handle popup = annot.getKey("/Popup"); popup.isIndirect())
                            dropped.insert(popup.getObjGen());
                    }
                }
            }
            // A second pass, because a pop-up may stand in the array before its note and so have
            // been kept already.
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [&](Handle annot) {
                                          return annot.isIndirect() && dropped.count(annot.getObjGen());
                                      }),
                       kept.end());
            for (const WrittenNote& note : pages[index]) {
                Handle annot;
                if (note.untouchedSource) {
                    annot = pdf.getObjectByID(note.untouchedSource->object, note.untouchedSource->generation);
                } else {
                    changed = true;
                    annot = annotationOf(pdf, *note.note, page);
                }
                kept.push_back(annot);
                // Filled for unchanged pages too, so that result.sources gets an entry for every
                // note, in the order of the pages and their lists.
                written.push_back(annot);
            }
            if (!changed)
                continue;
            Handle array = Handle::newArray(kept);
            page.replaceKey("/Annots", array);
        }
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
        result.bytes.assign(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        // The writer numbers objects anew, and the new numbers are known only after write(). A
        // note that was object 40 may be 12 in the bytes, and the next save then has to ask for
        // 12.
        for (Handle& annot : written) {
            const QPDFObjGen og = writer.getRenumberedObjGen(annot.getObjGen());
            result.sources.push_back({og.getObj(), og.getGen()});
        }
        result.ok = true;
    } catch (const std::exception& failure) {
        result.error = QString::fromLocal8Bit(failure.what());
    }
    return result;
}

// What of an annotation that isn't a note can go along with its page into a file of that page alone: not a
// pop-up, whose note is left, nor a link to another place in the file.
bool goesAlong(Handle annot)
{
    if (!annot.isDictionary())
        return false;
    Handle subtype = annot.getKey("/Subtype");
    if (subtype.isName() && subtype.getName() == "/Popup")
        return false;
    if (subtype.isName() && subtype.getName() == "/Link") {
        Handle action = annot.getKey("/A");
        return !annot.hasKey("/Dest") && action.isDictionary() && action.getKey("/S").isName() &&
               action.getKey("/S").getName() == "/URI";
    }
    return true;
}

} // namespace

// An empty string stands for failure of whatever kind: an index outside the pages, an empty box or
// an exception from qpdf.
std::string regionBytes(std::string_view bytes, int pageIndex, const QRectF& box, int rotation,
                        const std::vector<const PdfNote*>& notes)
{
    try {
        QPDF source;
        source.setSuppressWarnings(true);
        source.processMemoryFile("region", bytes.data(), bytes.size());
        QPDFPageDocumentHelper sourcePages(source);
        // A page may inherit its resources from the page tree; pushed down to the page, they come
        // along when it alone is copied.
        sourcePages.pushInheritedAttributesToPage();
        std::vector<QPDFPageObjectHelper> pages = sourcePages.getAllPages();
        if (pageIndex < 0 || pageIndex >= int(pages.size()) || box.isEmpty())
            return {};
        Handle page = pages[size_t(pageIndex)].getObjectHandle();
        // The page's notes are those given; what else it has goes along, without what ties it to the rest
        // of the file, which would come along with it.
        std::vector<Handle> kept;
        if (Handle annots = page.getKey("/Annots"); annots.isArray()) {
            for (int i = 0; i < annots.getArrayNItems(); ++i) {
                Handle annot = annots.getArrayItem(i);
                if (kindOf(annot) || !goesAlong(annot))
                    continue;
                for (const char* tie : {"/P", "/Parent", "/Popup"})
                    annot.removeKey(tie);
                kept.push_back(annot);
            }
        }
        page.replaceKey("/Annots", Handle::newArray(kept));

        // Declared after source and so destroyed before it: qpdf may fetch copied streams from
        // source only when the writer runs.
        QPDF region;
        region.emptyPDF();
        region.setSuppressWarnings(true);
        QPDFPageDocumentHelper regionPages(region);
        regionPages.addPage(pages[size_t(pageIndex)], false);
        Handle copy = regionPages.getAllPages().back().getObjectHandle();
        // The other boxes follow the media box where there are none.
        copy.replaceKey("/MediaBox", rectArray(box));
        for (const char* other : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
            copy.removeKey(other);
        copy.replaceKey("/Rotate", Handle::newInteger(normalizedRotation(rotation)));
        // This handle refers to the array within the page, so appending changes the page itself.
        // /Annots was set above in any case, empty or not, so there is an array to append to.
        Handle annots = copy.getKey("/Annots");
        for (const PdfNote* note : notes)
            annots.appendItem(annotationOf(region, *note, copy));
        if (annots.getArrayNItems() == 0)
            copy.removeKey("/Annots");

        QPDFWriter writer(region);
        writer.setOutputMemory();
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(written->getBuffer()), written->getSize());
    } catch (const std::exception&) {
        return {};
    }
}

WriteResult write(const QString& path, const std::vector<std::vector<WrittenNote>>& pages)
{
    // A file that needs a password keeps it: the writer encrypts it as it was.
    const QByteArray name = path.toLocal8Bit(), password = PdfPasswords::of(path);
    return writeDocument([&](QPDF& pdf) { pdf.processFile(name.constData(), password.constData()); }, pages);
}

WriteResult writeBytes(std::string_view bytes, const std::vector<std::vector<WrittenNote>>& pages)
{
    return writeDocument(
        [&](QPDF& pdf) {
            pdf.setAttemptRecovery(false);
            pdf.processMemoryFile("notes", bytes.data(), bytes.size());
        },
        pages);
}

} // namespace AnnotationFile

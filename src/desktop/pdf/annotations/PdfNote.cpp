/*
 * Makes PDF notes, edits, hit-tests and draws them, all on one NoteData value held in page space.
 * create() fills that value from the settings of the kind; fromProperties(), fromLines() and
 * fromPaths() call it first and then lay what they were given over it. Points of lines, markup and
 * ink are stored relative to the corner of the bounds, so moving the bounds carries them along,
 * and hit tests and painting bring the corner back in. properties() writes the map that
 * fromProperties() reads.
 */
#include "desktop/pdf/annotations/PdfNote.h"

#include "desktop/pdf/annotations/NoteGeometry.h"
#include "desktop/pdf/annotations/NoteSettings.h"
#include "foundation/text/TidyText.h"
#include "widgets/Look.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A border of the kind's settings, with the note dash pattern of its width.
NoteBorder settingsBorder(NoteKind kind)
{
    NoteBorder border;
    border.width = static_cast<float>(NoteSettings::real(NoteSettings::key(kind, "LineWidth")));
    border.style = static_cast<int>(NoteSettings::real(NoteSettings::key(kind, "LineStyle")));
    // The pattern is stored for a solid border too. borderPen() reads it for style 1 alone, so a
    // later change to dashed finds one ready.
    border.dash = noteDashPattern(border.width);
    return border;
}

void applyInterior(NoteData& data)
{
    // On an early return interiorColor stays invalid, which paint() takes as no fill for squares
    // and circles, and as the line's own colour for line endings.
    if (!NoteSettings::boolean(NoteSettings::key(data.kind, "Fill")))
        return;
    const QColor interior = NoteSettings::color(NoteSettings::key(data.kind, "InteriorColor"));
    if (interior.isValid() && interior.alpha() > 0)
        data.interiorColor = interior;
}

QString cleaned(const QString& text)
{
    return QString::fromStdWString(stringByTidyingSpace(stringByRemovingUnmapped(text.toStdWString())));
}

bool hasNonSpace(const QString& text)
{
    // False for an empty string as well, so fromLines() drops a line without text just as it drops
    // one of blanks.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

// The corners of a line rectangle in the order that puts the edge on top of the rotated page first.
std::array<QPointF, 4> quadCorners(const QRectF& r, int rotation)
{
    // Top-left, top-right, bottom-right, bottom-left, in page space (y up).
    const QPointF cycle[] = {
        {r.left(), r.bottom()}, {r.right(), r.bottom()}, {r.right(), r.top()}, {r.left(), r.top()}};
    // A clockwise quarter turn moves each corner one place on. At 90, k is 1: the left edge of the
    // rectangle becomes the top edge shown, and its bottom-left corner lands in the first place.
    const int k = (((rotation / 90) % 4) + 4) % 4;
    std::array<QPointF, 4> places;
    for (int i = 0; i < 4; ++i)
        places[(i + k) % 4] = cycle[i];
    // The last two are swapped, from going round the rectangle to left before right on both edges.
    // For 90 the result is the page's bottom-left, top-left, bottom-right, top-right. paint() and
    // writing() depend on this order.
    return {places[0], places[1], places[3], places[2]};
}

} // namespace

QPainterPath lineEnding(int style, const QPointF& tip, const QPointF& from, double width)
{
    QPainterPath path;
    const QPointF along = tip - from;
    const double length = std::hypot(along.x(), along.y());
    // With both ends in one place there is no direction to point in, and the division below would
    // be by zero. The caller gets an empty path, which draws nothing.
    if (length <= 0 || style == 0)
        return path;
    const QPointF unit = along / length;
    const QPointF normal(-unit.y(), unit.x());
    // Three line widths, but at least 6: widths up to 2 all give 6, a width of 4 gives 12.
    const double size = std::max(6.0, 3 * width);
    switch (style) {
    case 4:
    case 5: {
        // The barbs start one size behind the tip and half a size to either side. The open arrow
        // stays two strokes; the closed one gets a third across its back.
        const QPointF back = tip - unit * size;
        path.moveTo(back + normal * size / 2);
        path.lineTo(tip);
        path.lineTo(back - normal * size / 2);
        if (style == 5)
            path.closeSubpath();
        break;
    }
    // Square, circle and diamond are centred on the tip, so half of each reaches past the end of
    // the line. The square keeps to the axes whatever the line's direction, while the diamond
    // turns with it.
    case 1: path.addRect(QRectF(tip - QPointF(size / 2, size / 2), QSizeF(size, size))); break;
    case 2: path.addEllipse(tip, size / 2, size / 2); break;
    case 3:
        path.moveTo(tip + unit * size / 2);
        path.lineTo(tip + normal * size / 2);
        path.lineTo(tip - unit * size / 2);
        path.lineTo(tip - normal * size / 2);
        path.closeSubpath();
        break;
    default: break;
    }
    return path;
}

namespace {

QPen borderPen(const NoteData& data, const QColor& color)
{
    // Width 0 is Qt's cosmetic pen, one pixel at any scale, so a line or ink stroke without a
    // border still shows as a hairline. Shapes that should have no outline get NoPen in paint()
    // instead.
    QPen pen(color, data.border ? data.border->width : 0);
    // Flat caps end a dash at its exact length; Qt's default square cap would add half a width at
    // both ends and narrow the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (data.border && data.border->style == 1 && !data.border->dash.isEmpty() && data.border->width > 0) {
        QList<qreal> dashes;
        // Qt counts dashes in pen widths, while the stored pattern is in page units: a dash of 6
        // at width 2 becomes 3. The check for a positive width above also guards this division.
        for (const double d : data.border->dash)
            dashes << d / data.border->width;
        // Qt expects dashes and gaps in pairs, so an odd pattern repeats its last entry: {3}
        // becomes {3, 3}.
        if (dashes.size() % 2 == 1)
            dashes << dashes.back();
        pen.setDashPattern(dashes);
    }
    return pen;
}

} // namespace

bool operator==(const NoteBorder& a, const NoteBorder& b)
{
    return a.width == b.width && a.style == b.style && a.dash == b.dash;
}

bool operator==(const NoteData& a, const NoteData& b)
{
    // Covers each field of NoteData. A field added there must be added here too, or two notes that
    // differ in it alone compare as equal.
    return a.kind == b.kind && a.bounds == b.bounds && a.contents == b.contents && a.color == b.color &&
           a.interiorColor == b.interiorColor && a.border == b.border &&
           a.modificationDate == b.modificationDate && a.userName == b.userName &&
           a.shouldDisplay == b.shouldDisplay && a.shouldPrint == b.shouldPrint && a.font == b.font &&
           a.fontColor == b.fontColor && a.alignment == b.alignment && a.iconType == b.iconType &&
           a.startPoint == b.startPoint && a.endPoint == b.endPoint && a.startLineStyle == b.startLineStyle &&
           a.endLineStyle == b.endLineStyle && a.quadPoints == b.quadPoints && a.paths == b.paths;
}

std::shared_ptr<PdfNote> PdfNote::create(NoteKind kind, const QRectF& bounds)
{
    NoteData data;
    data.kind = kind;
    data.bounds = bounds;
    data.shouldPrint = true;
    const QDateTime now = QDateTime::currentDateTime();
    switch (kind) {
    case NoteKind::Circle:
    case NoteKind::Square:
        applyInterior(data);
        data.color = NoteSettings::color(NoteSettings::key(kind, "Color"));
        // Stored even at width 0, when paint() draws the fill without an outline. Lines and ink
        // below leave the border unset in that case.
        data.border = settingsBorder(kind);
        data.modificationDate = now;
        break;
    case NoteKind::Line: {
        data.color = NoteSettings::color(NoteSettings::key(kind, "Color"));
        applyInterior(data);
        data.startLineStyle = static_cast<int>(NoteSettings::real("LineNoteStartLineStyle"));
        data.endLineStyle = static_cast<int>(NoteSettings::real("LineNoteEndLineStyle"));
        // Relative to the corner of the bounds: the line runs from the lower left of the rectangle
        // to its upper right, as y points up.
        data.startPoint = {0, 0};
        data.endPoint = {bounds.width(), bounds.height()};
        if (const NoteBorder border = settingsBorder(kind); border.width > 0)
            data.border = border;
        data.modificationDate = now;
        break;
    }
    case NoteKind::FreeText: {
        // Stands only when the settings yield no font.
        data.font = QFont(QStringLiteral("Helvetica"), 12);
        if (const std::optional<QFont> font = NoteSettings::font(NoteSettings::kFreeTextFont))
            data.font = *font;
        data.color = NoteSettings::color(NoteSettings::kFreeTextColor);
        data.fontColor = NoteSettings::color(NoteSettings::kFreeTextFontColor);
        data.alignment = static_cast<int>(NoteSettings::real(NoteSettings::kFreeTextAlignment));
        data.border = settingsBorder(kind);
        break;
    }
    case NoteKind::Text:
        data.iconType = static_cast<int>(NoteSettings::real(NoteSettings::kStickyNoteIconType));
        data.color = NoteSettings::color(NoteSettings::kStickyNoteColor);
        data.modificationDate = now;
        break;
    case NoteKind::Ink: {
        data.color = NoteSettings::color("InkNoteColor");
        if (const NoteBorder border = settingsBorder(kind); border.width > 0)
            data.border = border;
        data.modificationDate = now;
        break;
    }
    case NoteKind::Highlight:
    case NoteKind::Underline:
    case NoteKind::StrikeOut:
        data.modificationDate = now;
        data.color = NoteSettings::color(NoteSettings::colorKey(kind));
        break;
    }
    return std::make_shared<PdfNote>(std::move(data));
}

std::shared_ptr<PdfNote> PdfNote::fromProperties(const QVariantMap& properties)
{
    const QVariant type = properties.value(QStringLiteral("type"));
    // The stored type is checked rather than converted, since QVariant would readily turn a number
    // into a string. The checks below follow the same rule.
    if (type.typeId() != QMetaType::QString)
        return nullptr;
    const std::optional<NoteKind> kind = noteKindForType(type.toString());
    if (!kind || *kind == NoteKind::Text)
        return nullptr;
    const QVariant bounds = properties.value(QStringLiteral("bounds"));
    // Bounds travel as text. When they are missing or hold fewer than four numbers, the note is
    // still made, with an empty rectangle at the origin. A property absent from the map leaves
    // what create() took from the settings, except for the border.
    auto note =
        create(*kind, bounds.typeId() == QMetaType::QString ? rectFromText(bounds.toString()) : QRectF());
    NoteData& data = note->m_data;
    if (const QVariant contents = properties.value(QStringLiteral("contents"));
        contents.typeId() == QMetaType::QString)
        data.contents = contents.toString();
    if (const QVariant color = properties.value(QStringLiteral("color")); color.typeId() == QMetaType::QColor)
        data.color = color.value<QColor>();
    if (const QVariant date = properties.value(QStringLiteral("modificationDate"));
        date.typeId() == QMetaType::QDateTime)
        data.modificationDate = date.toDateTime();
    if (const QVariant user = properties.value(QStringLiteral("userName"));
        user.typeId() == QMetaType::QString)
        data.userName = user.toString();
    const QVariant width = properties.value(QStringLiteral("lineWidth"));
    const QVariant style = properties.value(QStringLiteral("borderStyle"));
    const QVariant dash = properties.value(QStringLiteral("dashPattern"));
    // Any one of the three keys means that the source had a border. With none of them the border
    // is cleared, although create() may have set one, so a note without a border stays without.
    if (width.isValid() || style.isValid() || dash.isValid()) {
        NoteBorder border = data.border.value_or(NoteBorder{});
        // QVariant reports a string as convertible to a number, so strings are turned away by
        // their type.
        if (width.canConvert<double>() && width.typeId() != QMetaType::QString)
            border.width = width.toFloat();
        // The new pattern replaces the one from the settings. An entry that can't be read as a
        // number becomes 0.
        if (dash.typeId() == QMetaType::QVariantList) {
            border.dash.clear();
            for (const QVariant& part : dash.toList())
                border.dash << part.toDouble();
        }
        if (style.canConvert<int>() && style.typeId() != QMetaType::QString)
            border.style = style.toInt();
        data.border = border;
    } else {
        data.border.reset();
    }
    // What a note carries beyond the common properties comes along too, so a copy is the same note.
    const auto extra = [&](const char* key) { return properties.value(QLatin1String(key)); };
    if (extra("interiorColor").typeId() == QMetaType::QColor)
        data.interiorColor = extra("interiorColor").value<QColor>();
    if (extra("font").typeId() == QMetaType::QFont)
        data.font = extra("font").value<QFont>();
    if (extra("fontColor").typeId() == QMetaType::QColor)
        data.fontColor = extra("fontColor").value<QColor>();
    if (extra("alignment").typeId() == QMetaType::Int)
        data.alignment = extra("alignment").toInt();
    // The two ends are taken only together: one copied end joined to a default one would make a
    // different line. The ending styles below are paired likewise.
    if (extra("startPoint").typeId() == QMetaType::QPointF &&
        extra("endPoint").typeId() == QMetaType::QPointF) {
        data.startPoint = extra("startPoint").toPointF();
        data.endPoint = extra("endPoint").toPointF();
    }
    if (extra("startLineStyle").typeId() == QMetaType::Int &&
        extra("endLineStyle").typeId() == QMetaType::Int) {
        data.startLineStyle = extra("startLineStyle").toInt();
        data.endLineStyle = extra("endLineStyle").toInt();
    }
    // For an absent key the variant is invalid and can't be converted, so the list stays empty.
    if (extra("quadPoints").canConvert<QList<QPointF>>())
        data.quadPoints = extra("quadPoints").value<QList<QPointF>>();
    if (extra("paths").canConvert<QList<QPolygonF>>())
        data.paths = extra("paths").value<QList<QPolygonF>>();
    return note;
}

std::shared_ptr<PdfNote> PdfNote::fromLines(NoteKind kind, const std::vector<TextLine>& lines, int rotation)
{
    if (!isMarkupKind(kind))
        return nullptr;
    std::vector<std::pair<QRectF, int>> kept;
    QRectF united;
    for (const TextLine& line : lines) {
        // A rectangle without width or height would give a quadrilateral with no area, and nothing
        // to mark.
        if (line.bounds.isEmpty() || !hasNonSpace(line.text))
            continue;
        kept.emplace_back(line.bounds, line.writing.value_or(rotation));
        united = united.isNull() ? line.bounds : united.united(line.bounds);
    }
    if (kept.empty() || united.isEmpty())
        return nullptr;
    auto note = create(kind, united);
    // Each line adds four points, relative to the corner of the united rectangle: a line from x
    // 100 to 200 in a union that begins at 80 stores 20 and 120. lineRects() and paint() step
    // through them by fours, so a group must stay whole.
    for (const auto& [rect, writing] : kept)
        for (const QPointF& corner : quadCorners(rect, writing))
            note->m_data.quadPoints << corner - united.topLeft();
    return note;
}

std::shared_ptr<PdfNote> PdfNote::fromPaths(QList<QPolygonF> pagePaths)
{
    QRectF united;
    // A path whose bounds come out empty adds nothing to the union, yet it is still stored below.
    for (const QPolygonF& path : pagePaths)
        if (const QRectF b = nonEmptyBounds(path); !b.isEmpty())
            united = united.isNull() ? b : united.united(b);
    // The margin of 8 gives strokes at the rim room for their width, and lets hitTest(), which
    // first asks for a point within the bounds, catch points beside them. If the rounded union
    // runs from x 10 to 50, the bounds run from 2 to 58, and a point at x 10 is stored as 8.
    const QRectF bounds = integralRect(united).adjusted(-8, -8, 8, 8);
    auto note = create(NoteKind::Ink, bounds);
    for (QPolygonF& path : pagePaths) {
        // The list was passed by value, so shifting the paths in place leaves the caller's strokes
        // alone.
        path.translate(-bounds.topLeft());
        note->m_data.paths << path;
    }
    return note;
}

void PdfNote::setData(NoteData data)
{
    m_data = std::move(data);
}

QVariantMap PdfNote::properties(int pageIndex) const
{
    QVariantMap p;
    p.insert(QStringLiteral("type"), type());
    // A null string leaves the key out, while an empty one that isn't null is written.
    if (!m_data.contents.isNull())
        p.insert(QStringLiteral("contents"), m_data.contents);
    if (m_data.color.isValid())
        p.insert(QStringLiteral("color"), m_data.color);
    if (m_data.modificationDate.isValid())
        p.insert(QStringLiteral("modificationDate"), m_data.modificationDate);
    if (!m_data.userName.isNull())
        p.insert(QStringLiteral("userName"), m_data.userName);
    p.insert(QStringLiteral("bounds"), rectText(m_data.bounds));
    // A negative index is written as 0. fromProperties() doesn't read this key: a note doesn't
    // know its page.
    p.insert(QStringLiteral("pageIndex"), std::max(pageIndex, 0));
    if (m_data.border) {
        p.insert(QStringLiteral("lineWidth"), static_cast<float>(m_data.border->width));
        p.insert(QStringLiteral("borderStyle"), m_data.border->style);
        if (!m_data.border->dash.isEmpty()) {
            // Written as a list of variants, the one form in which fromProperties() accepts a
            // pattern.
            QVariantList dash;
            for (const double d : m_data.border->dash)
                dash << d;
            p.insert(QStringLiteral("dashPattern"), dash);
        }
    }
    if (m_data.interiorColor.isValid())
        p.insert(QStringLiteral("interiorColor"), m_data.interiorColor);
    if (m_data.kind == NoteKind::FreeText) {
        p.insert(QStringLiteral("font"), m_data.font);
        p.insert(QStringLiteral("fontColor"), m_data.fontColor);
        p.insert(QStringLiteral("alignment"), m_data.alignment);
    }
    if (m_data.kind == NoteKind::Line) {
        // Both ends and both styles are written, since fromProperties() ignores one without the
        // other.
        p.insert(QStringLiteral("startPoint"), m_data.startPoint);
        p.insert(QStringLiteral("endPoint"), m_data.endPoint);
        p.insert(QStringLiteral("startLineStyle"), m_data.startLineStyle);
        p.insert(QStringLiteral("endLineStyle"), m_data.endLineStyle);
    }
    if (!m_data.quadPoints.isEmpty())
        p.insert(QStringLiteral("quadPoints"), QVariant::fromValue(m_data.quadPoints));
    if (!m_data.paths.isEmpty())
        p.insert(QStringLiteral("paths"), QVariant::fromValue(m_data.paths));
    return p;
}

void PdfNote::setLineWidth(double width)
{
    // Dropping the border drops its style and dashes with it. A later positive width starts again
    // from NoteBorder's defaults, solid and without a pattern.
    if (width <= 0) {
        m_data.border.reset();
        return;
    }
    NoteBorder border = m_data.border.value_or(NoteBorder{});
    border.width = width;
    m_data.border = border;
}

void PdfNote::setBorderStyle(int style)
{
    // borderStyle() already reports 0 for a missing border. Making one here would give the note a
    // border of width 1 that nobody asked for.
    if (style == 0 && !m_data.border)
        return;
    NoteBorder border = m_data.border.value_or(NoteBorder{});
    border.style = style;
    m_data.border = border;
}

void PdfNote::setDashPattern(const QList<double>& pattern)
{
    // Clearing the pattern must not create a border either. A pattern that isn't empty does create
    // one, with width 1 and a solid style until setBorderStyle() is called.
    if (!m_data.border && pattern.isEmpty())
        return;
    NoteBorder border = m_data.border.value_or(NoteBorder{});
    border.dash = pattern;
    m_data.border = border;
}

bool PdfNote::isMovable() const
{
    // Markup belongs to the text it lies over, so it stays where that text is.
    return !isMarkup();
}

bool PdfNote::isResizable() const
{
    switch (m_data.kind) {
    case NoteKind::Circle:
    case NoteKind::Square:
    case NoteKind::Line:
    case NoteKind::FreeText: return true;
    default: return false;
    }
}

bool PdfNote::hitTest(const QPointF& point) const
{
    const QRectF& b = m_data.bounds;
    // Lines are handled before the test of the bounds, since a level or upright line has bounds
    // with no height or width, and its tolerance reaches outside them.
    if (m_data.kind == NoteKind::Line) {
        // Half the stroke, but at least 4 to each side: a width of 2 is caught within 4, a width
        // of 12 within 6.
        const double tolerance = std::max(lineWidth() / 2, 4.0);
        return pointNearLine(point - b.topLeft(), m_data.startPoint, m_data.endPoint, tolerance);
    }
    if (!m_data.shouldDisplay || !pointInRect(point, b))
        return false;
    if (isMarkup()) {
        // The bounds span all the marked lines, so each line is tested by itself; a click in the
        // gap between two lines, or beside a short last one, misses.
        const QList<QRectF> lines = lineRects();
        return std::any_of(lines.rbegin(), lines.rend(),
                           [&](const QRectF& line) { return pointInRect(point, line); });
    }
    if (m_data.kind == NoteKind::Ink) {
        const QPointF relative = point - b.topLeft();
        const double tolerance = std::max(lineWidth() / 2, 4.0);
        // Segments join neighbouring points, so a path of a single point has none and can't be
        // hit.
        for (const QPolygonF& path : m_data.paths)
            for (qsizetype i = 1; i < path.size(); ++i)
                if (pointNearLine(relative, path[i - 1], path[i], tolerance))
                    return true;
        return false;
    }
    return true;
}

QRectF PdfNote::displayRect(const QRectF& bounds, double width) const
{
    switch (m_data.kind) {
    case NoteKind::Line: {
        // Room for the stroke and its endings, rounded up and at least 2: a width of 1 gives 2, a
        // width of 3 gives 6.
        const double d = std::ceil(std::max(2 * width, 2.0));
        QRectF r = bounds.adjusted(-d, -d, d, d);
        // A line short on one axis gets d once more on that axis. At width 1 a level line, whose
        // bounds have no height, grows by 4 above and below, where an ending reaches 3 to the
        // side.
        if (bounds.width() < 3 * d)
            r.adjust(-d, 0, d, 0);
        if (bounds.height() < 3 * d)
            r.adjust(0, -d, 0, d);
        return r;
    }
    // The top of a QRectF is the least y, so this adds 3% of the height below the note on the
    // page: 0.6 for a height of 20.
    case NoteKind::Highlight: return bounds.adjusted(0, -0.03 * bounds.height(), 0, 0);
    case NoteKind::Ink: {
        // A wide pen can paint past the bounds, so the area is measured from the strokes, widened
        // by at least 1, and united with the bounds.
        const double d = std::max(width, 1.0);
        QRectF united;
        for (const QPolygonF& path : m_data.paths)
            if (const QRectF b = nonEmptyBounds(path); !b.isEmpty())
                united = united.isNull() ? b : united.united(b);
        if (united.isNull())
            return bounds;
        return bounds.united(integralRect(united.adjusted(-d, -d, d, d).translated(bounds.topLeft())));
    }
    default: return bounds;
    }
}

int PdfNote::resizeHandle(const QPointF& point, double scale) const
{
    if (!isResizable())
        return kNoEdge;
    if (m_data.kind == NoteKind::Line) {
        // Dividing by the scale keeps the handle's size on screen the same at each zoom: 8 page
        // units at scale 1, 4 at scale 2.
        const double s = 8 / scale;
        const QPointF relative = point - m_data.bounds.topLeft();
        const auto near = [&](const QPointF& centre) {
            return pointInRect(relative, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s));
        };
        // For a line, kLeftEdge stands for the start and kRightEdge for the end, whichever side
        // they lie on. The start is tried first and wins where the two handles overlap.
        return near(m_data.startPoint) ? kLeftEdge : near(m_data.endPoint) ? kRightEdge : kNoEdge;
    }
    return resizeHandleForPoint(point, m_data.bounds, 4 / scale);
}

QList<QRectF> PdfNote::lineRects() const
{
    QList<QRectF> rects;
    const QList<QPointF>& q = m_data.quadPoints;
    // An incomplete group at the end is ignored. Taking the least and greatest of all four points
    // makes the order of the corners irrelevant, so text turned any quarter way gives a proper
    // rectangle.
    for (qsizetype i = 0; i + 3 < q.size(); i += 4) {
        const double x0 = std::min({q[i].x(), q[i + 1].x(), q[i + 2].x(), q[i + 3].x()});
        const double x1 = std::max({q[i].x(), q[i + 1].x(), q[i + 2].x(), q[i + 3].x()});
        const double y0 = std::min({q[i].y(), q[i + 1].y(), q[i + 2].y(), q[i + 3].y()});
        const double y1 = std::max({q[i].y(), q[i + 1].y(), q[i + 2].y(), q[i + 3].y()});
        rects << QRectF(x0, y0, x1 - x0, y1 - y0).translated(m_data.bounds.topLeft());
    }
    return rects;
}

std::optional<int> PdfNote::writing() const
{
    const QList<QPointF>& q = m_data.quadPoints;
    if (q.size() < 2 || q[0] == q[1])
        return std::nullopt;
    const QPointF along = q[1] - q[0];
    // Reads back what quadCorners() laid down: the first two points run along the top edge in the
    // direction of the writing. A line turned by 90 starts bottom-left, top-left, so it points up
    // the page and gives 90. A slanted edge goes to the nearer axis, and an exact diagonal counts
    // as horizontal.
    if (std::abs(along.x()) >= std::abs(along.y()))
        return along.x() > 0 ? 0 : 180;
    return along.y() > 0 ? 90 : 270;
}

QList<QPolygonF> PdfNote::pagePaths() const
{
    QList<QPolygonF> paths;
    for (const QPolygonF& path : m_data.paths)
        paths << path.translated(m_data.bounds.topLeft());
    return paths;
}

void PdfNote::autoUpdateString(const PageTextLookup& textIn)
{
    if (NoteSettings::boolean(NoteSettings::kDisableUpdateContents) || !textIn)
        return;
    QString text;
    // Takes the border off the area but leaves one unit of it: a width of 3 insets by 2. Without a
    // border the inset is -1, which widens the area by 1.
    const double inset = lineWidth() - 1;
    switch (m_data.kind) {
    case NoteKind::Circle: {
        QRectF r = m_data.bounds.adjusted(inset, inset, -inset, -inset);
        if (r.width() <= 0)
            return;
        // Narrows the lookup to the square that fits inside the circle: for a width of 100, d is
        // about 14.6, which leaves 70.7, or 100 divided by the root of 2. The corners of the
        // bounds lie outside the circle, and their text is not wanted.
        const double d = r.width() * (2 - std::sqrt(2.0)) / 4;
        text = textIn(r.adjusted(d, d, -d, -d));
        break;
    }
    case NoteKind::Square: {
        const QRectF r = m_data.bounds.adjusted(inset, inset, -inset, -inset);
        if (r.width() <= 0 || r.height() <= 0)
            return;
        text = textIn(r);
        break;
    }
    case NoteKind::Highlight:
    case NoteKind::Underline:
    case NoteKind::StrikeOut: {
        QStringList parts;
        // Lines are looked up one by one, so text between them that isn't marked stays out. Empty
        // results are skipped, or the join would leave double spaces.
        for (const QRectF& line : lineRects())
            if (const QString part = textIn(line.adjusted(-1, -1, 1, 1)); !part.isEmpty())
                parts << part;
        text = parts.join(u' ');
        break;
    }
    // Lines, free text, sticky notes and ink keep the contents they have.
    default: return;
    }
    if (const QString tidied = cleaned(text); !tidied.isEmpty())
        m_data.contents = tidied;
}

void PdfNote::registerUserName()
{
    // An empty name keeps the author already stored. The date is set independently of the name.
    if (const QString name = NoteSettings::userName(); !name.isEmpty())
        m_data.userName = name;
    if (!NoteSettings::boolean(NoteSettings::kDisableModificationDate))
        m_data.modificationDate = QDateTime::currentDateTime();
}

QColor PdfNote::iconLines(const QColor& fill)
{
    constexpr float kDark = 0.3F;
    constexpr float kLight = 0.85F;
    const float grey = TextColorOn(fill) == QColor(Qt::white) ? kLight : kDark;
    return QColor::fromRgbF(grey, grey, grey);
}

void PdfNote::paint(QPainter& painter, bool active) const
{
    if (!m_data.shouldDisplay)
        return;
    const NoteData& d = m_data;
    const QRectF& b = d.bounds;
    const double width = lineWidth();
    // The cases below change the composition mode and the transform, and the restore() at the end
    // puts them back, so a case must end in break and not return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (d.kind) {
    case NoteKind::Square:
    case NoteKind::Circle: {
        // Qt centres a stroke on its outline. Moving in by half the width keeps the outer edge on
        // the bounds: a width of 4 moves in by 2.
        const QRectF inner = b.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setBrush(d.interiorColor.isValid() ? QBrush(d.interiorColor) : Qt::NoBrush);
        painter.setPen(width > 0 ? borderPen(d, d.color) : QPen(Qt::NoPen));
        if (d.kind == NoteKind::Square)
            painter.drawRect(inner);
        else
            painter.drawEllipse(inner);
        break;
    }
    case NoteKind::Line: {
        const QPointF start = pageStart();
        const QPointF end = pageEnd();
        painter.setPen(borderPen(d, d.color));
        painter.drawLine(start, end);
        QPen solid = borderPen(d, d.color);
        // The line itself may be dashed, but its endings are drawn solid so that small arrowheads
        // don't break up.
        solid.setStyle(Qt::SolidLine);
        painter.setPen(solid);
        for (const auto& [style, tip, from] :
             {std::tuple{d.startLineStyle, start, end}, {d.endLineStyle, end, start}}) {
            const QPainterPath ending = lineEnding(style, tip, from, width);
            // Qt fills an open path as if it were closed, so the open arrow needs an empty brush
            // to stay two strokes.
            painter.setBrush(style == 4 ? QBrush(Qt::NoBrush)
                                        : QBrush(d.interiorColor.isValid() ? d.interiorColor : d.color));
            painter.drawPath(ending);
        }
        break;
    }
    case NoteKind::Ink: {
        QPen pen = borderPen(d, d.color);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        const QList<QPolygonF> paths = pagePaths();
        if (active) { // two units below, blurred by about as much
            // Two translucent strokes stand in for a blur, the wide faint one first: a pen of
            // width 2 gets shadows of width 6 and 4. They are painted before the real strokes,
            // which would otherwise be dulled by them.
            for (const auto& [spread, alpha] : {std::pair{4.0, 28}, std::pair{2.0, 40}}) {
                QPen shadow = pen;
                shadow.setColor(QColor(0, 0, 0, alpha));
                shadow.setWidthF(pen.widthF() + spread);
                painter.setPen(shadow);
                for (const QPolygonF& path : paths)
                    painter.drawPolyline(path.translated(0, -2));
            }
        }
        painter.setPen(pen);
        for (const QPolygonF& path : paths)
            painter.drawPolyline(path);
        break;
    }
    case NoteKind::Highlight:
    case NoteKind::Underline:
    case NoteKind::StrikeOut: {
        const QList<QPointF>& q = d.quadPoints;
        for (qsizetype i = 0; i + 3 < q.size(); i += 4) {
            const QPointF tl = q[i] + b.topLeft(), tr = q[i + 1] + b.topLeft();
            const QPointF bl = q[i + 2] + b.topLeft(), br = q[i + 3] + b.topLeft();
            if (d.kind == NoteKind::Highlight) {
                // Multiplying only darkens what is already on the page, so black text stays black
                // under the colour; plain painting would cover it.
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
                painter.setPen(Qt::NoPen);
                painter.setBrush(d.color);
                // The stored order would cross over itself as a polygon, so the last two corners
                // are swapped back.
                painter.drawPolygon(QPolygonF({tl, tr, br, bl}));
                continue;
            }
            // Measured along the side edge rather than in y, so text turned by 90 gives its own
            // height. A height of 28 makes a stroke of 2, and anything up to 14 makes 1.
            const double height = std::hypot(tl.x() - bl.x(), tl.y() - bl.y());
            painter.setPen(QPen(d.color, std::max(1.0, height / 14)));
            if (d.kind == NoteKind::Underline)
                painter.drawLine(bl + (tl - bl) * 0.07, br + (tr - br) * 0.07);
            else
                painter.drawLine((tl + bl) / 2, (tr + br) / 2);
        }
        break;
    }
    case NoteKind::Text: {
        const QRectF icon = b.adjusted(1, 1, -1, -1);
        const QColor fill = d.color.isValid() ? d.color : QColor(Qt::yellow);
        painter.setPen(QPen(iconLines(fill), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(icon, 2, 2);
        for (int i = 1; i <= 3; ++i) {
            // In page space bottom() is the greatest y, the upper edge of the icon. For a height
            // of 18 the lines lie 4, 8 and 12 below it, leaving more room beneath the last.
            const double y = icon.bottom() - icon.height() * i / 4.5;
            painter.drawLine(QPointF(icon.left() + 4, y), QPointF(icon.right() - 4, y));
        }
        break;
    }
    case NoteKind::FreeText: {
        painter.setBrush(d.color.isValid() && d.color.alpha() > 0 ? QBrush(d.color) : Qt::NoBrush);
        // The note's colour is the background here, so the border takes the font's colour, or
        // black when that isn't set.
        painter.setPen(width > 0 ? borderPen(d, d.fontColor.isValid() ? d.fontColor : Qt::black)
                                 : QPen(Qt::NoPen));
        painter.drawRect(b.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        // Text reads downwards: flip page space back, and measure the font in points.
        const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
        // Qt sizes a point font by the device's resolution: at 144 dpi a 12 point font is 24 units
        // high, and k of 0.5 brings it back to 12 on the page.
        const double k = 72.0 / dpi;
        painter.translate(b.left(), b.bottom());
        painter.scale(k, -k);
        QFont font = d.font;
        painter.setFont(font);
        painter.setPen(d.fontColor.isValid() ? d.fontColor : QColor(Qt::black));
        QTextOption option(d.alignment == 1   ? Qt::AlignHCenter
                           : d.alignment == 2 ? Qt::AlignRight
                                              : Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const double inset = width + 2;
        // Lengths are divided by k because the painter is now scaled by it: with k at 0.5, a text
        // width of 100 on the page is passed as 200.
        painter.drawText(
            QRectF(inset / k, inset / k, (b.width() - 2 * inset) / k, (b.height() - 2 * inset) / k),
            d.contents, option);
        break;
    }
    }
    painter.restore();
}

void PdfNote::paintSelectionHighlight(QPainter& painter, double scale, bool active) const
{
    if (!m_data.shouldDisplay || m_data.bounds.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter works in page units, so sizes are divided by the scale to look the same at each
    // zoom. resizeHandle() divides likewise, and the two should change together.
    const double handle = 4 / scale;
    if (m_data.kind == NoteKind::Line) {
        drawResizeHandle(painter, pageStart(), handle, active);
        drawResizeHandle(painter, pageEnd(), handle, active);
    } else {
        painter.setPen(QPen(selectionHighlightColor(active), 1 / scale));
        painter.setBrush(Qt::NoBrush);
        if (isMarkup()) {
            // Outlines each marked line instead of the bounds, which would also take in text
            // between and beside the lines.
            for (const QRectF& line : lineRects())
                painter.drawRect(integralRect(line));
        } else {
            painter.drawRect(integralRect(m_data.bounds));
            if (isResizable())
                drawResizeHandles(painter, integralRect(m_data.bounds), handle, active);
        }
    }
    painter.restore();
}

QString rectText(const QRectF& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRectF rectFromText(const QString& text)
{
    // Only the numbers count; braces, commas and spaces are passed over. "{{1, 2}, {3.5, 4e1}}"
    // gives 1, 2, 3.5 and 40. Numbers after the fourth are ignored.
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    QList<double> values;
    for (auto match = number.globalMatch(text); match.hasNext() && values.size() < 4;)
        values << match.next().captured().toDouble();
    return values.size() == 4 ? QRectF(values[0], values[1], values[2], values[3]) : QRectF();
}

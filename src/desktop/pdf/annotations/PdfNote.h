#pragma once

#include "desktop/pdf/annotations/NoteKind.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

struct NoteBorder {
    double width = 1;
    int style = 0; // 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline
    QList<double> dash;
};
bool operator==(const NoteBorder& a, const NoteBorder& b);

// Everything a note is, as a value: what an edit changes and its undo puts back. Page space (points,
// unrotated, y up); line end points, quadrilateral points and ink paths are relative to the bounds origin.
struct NoteData {
    NoteKind kind = NoteKind::Square;
    QRectF bounds;
    QString contents;
    QColor color;
    QColor interiorColor;
    std::optional<NoteBorder> border;
    QDateTime modificationDate;
    QString userName;
    bool shouldDisplay = true;
    bool shouldPrint = true;
    QFont font;
    QColor fontColor;
    int alignment = 0; // 0 left, 1 centre, 2 right
    int iconType = 0;
    QPointF startPoint;
    QPointF endPoint;
    int startLineStyle = 0; // 0 none, 1 square, 2 circle, 3 diamond, 4 open arrow, 5 closed arrow
    int endLineStyle = 0;
    QList<QPointF> quadPoints; // four a line: the two of its top edge first, as the page shows it
    QList<QPolygonF> paths;
};
bool operator==(const NoteData& a, const NoteData& b);
inline bool operator!=(const NoteData& a, const NoteData& b)
{
    return !(a == b);
}

// The page text inside a rectangle of page space.
using PageTextLookup = std::function<QString(const QRectF&)>;

// One note of a page. Shared: the page, its undo entries and the view's active note hold the same object.
class PdfNote {
public:
    // With the user's appearance for the kind; a markup note of a rectangle has no lines yet.
    static std::shared_ptr<PdfNote> create(NoteKind kind, const QRectF& bounds);
    // From the properties of another note (duplicating): kind, bounds, text, colour, date, author and border;
    // no note for a sticky note or an unknown type.
    static std::shared_ptr<PdfNote> fromProperties(const QVariantMap& properties);
    // A highlight, underline or strike-out over lines of text of one page (page space), or none when no line
    // holds anything but white space. Each line's four points begin with the edge above its characters, in
    // the way it is written (its rotation, as a page's counts it); a line that doesn't tell takes the page's
    // rotation, which is the way of text upright as the page shows.
    struct TextLine {
        QRectF bounds;
        QString text;
        std::optional<int> writing = {};
    };
    static std::shared_ptr<PdfNote> fromLines(NoteKind kind, const std::vector<TextLine>& lines,
                                              int rotation);
    // Freehand strokes in page space.
    static std::shared_ptr<PdfNote> fromPaths(QList<QPolygonF> pagePaths);
    explicit PdfNote(NoteData data) : m_data(std::move(data)) {}

    const NoteData& data() const { return m_data; }
    // Replaces everything; the model's operations are the only callers that mean to change a note.
    void setData(NoteData data);
    NoteKind kind() const { return m_data.kind; }
    QString type() const { return noteTypeString(m_data.kind); }
    QRectF bounds() const { return m_data.bounds; }
    void setBounds(const QRectF& bounds) { m_data.bounds = bounds; }
    QString string() const { return m_data.contents; }
    void setString(const QString& text) { m_data.contents = text; }

    QVariantMap properties(int pageIndex) const;

    double lineWidth() const { return m_data.border ? m_data.border->width : 0; }
    int borderStyle() const { return m_data.border ? m_data.border->style : 0; }
    void setLineWidth(double width);
    void setBorderStyle(int style);
    void setDashPattern(const QList<double>& pattern);

    bool isMovable() const;
    bool isResizable() const;
    bool isEditable() const { return true; }
    bool isMarkup() const { return isMarkupKind(m_data.kind); }

    bool hitTest(const QPointF& point) const;
    // What to repaint when the note changes, for given bounds and width.
    QRectF displayRect(const QRectF& bounds, double lineWidth) const;
    QRectF displayRect() const { return displayRect(m_data.bounds, lineWidth()); }
    int resizeHandle(const QPointF& point, double scale) const;

    // Markup: one rectangle a line, page space, from the quadrilateral points.
    QList<QRectF> lineRects() const;
    // The way a markup note's first line is written, by its points.
    std::optional<int> writing() const;
    // Ink: the strokes in page space.
    QList<QPolygonF> pagePaths() const;
    // Line: the end points in page space.
    QPointF pageStart() const { return m_data.startPoint + m_data.bounds.topLeft(); }
    QPointF pageEnd() const { return m_data.endPoint + m_data.bounds.topLeft(); }

    // Takes the text inside the note as its contents, for squares, circles and markup; unless the user turned
    // it off, or nothing is inside.
    void autoUpdateString(const PageTextLookup& textIn);
    // The author, when the user wants it said, and the time.
    void registerUserName();

    // In page space: the painter maps page space to the device. The chosen (active) ink note stands out by a
    // soft shadow beneath its strokes.
    void paint(QPainter& painter, bool active = false) const;
    // The lines of a sticky note's icon on its colour: dark, or light on a dark colour, so that a black, blue
    // or purple note shows them too. The file's appearance of the note draws them so as well.
    static QColor iconLines(const QColor& fill);
    void paintSelectionHighlight(QPainter& painter, double scale, bool active) const;

private:
    NoteData m_data;
};

// The end of a line at `tip`, coming from `from`: 0 none, 1 square, 2 circle, 3 diamond, 4 open arrow, 5
// closed arrow; in page space, sized for the line's width.
QPainterPath lineEnding(int style, const QPointF& tip, const QPointF& from, double width);

// Text form of a rectangle: {{x, y}, {width, height}}.
QString rectText(const QRectF& rect);
QRectF rectFromText(const QString& text);

#pragma once

#include "writer/model/Story.h"

#include <QImage>
#include <QTextLayout>

#include <optional>

namespace Writer {

// What the look of every paragraph depends on.
struct LayoutOptions {
    bool showFieldCodes = false;
    double pixelsPerPoint = 1;

    bool operator==(const LayoutOptions&) const = default;
};

// Both take a format with every member set.
QFont FontOf(const CharacterFormat& format);
Qt::Alignment AlignmentOf(const ParagraphFormat& format);

// One paragraph, broken into lines. It keeps nothing of the story, so it can be drawn while that changes.
// Its positions count from the paragraph's start, its coordinates from its top left corner.
class ParagraphLayout {
public:
    ParagraphLayout(const Story& story, int index, const QString& listLabel, double width,
                    const LayoutOptions& options);

    double width() const { return m_width; }
    double height() const { return m_height; }
    bool isHidden() const { return m_height == 0; }
    // It shows something from outside itself, such as a note's number.
    bool dependsOnOthers() const { return m_dependsOnOthers; }
    // Of those, the text of a frame, which may change with any story.
    bool showsFrames() const { return m_showsFrames; }

    struct Highlight {
        Span span;
        QColor colour;
    };
    void draw(QPainter& painter, QPointF origin, const std::vector<Highlight>& highlights) const;

    QRectF caretAt(int position) const;
    // Several positions can look alike. These answer with the one that lies in the fewest fields.
    int caretStop(int position) const { return m_stops[offsetOf(position)]; }
    int caretStopAt(QPointF point) const;
    int lineEdge(int position, bool end) const;
    int wordEdge(int position, bool forward) const;
    Span wordAt(int position) const;
    // The character that is drawn at the point.
    std::optional<int> characterAt(QPointF point) const;
    // The shown characters next to a position; the paragraph's mark is the last.
    Span characterAfter(int position) const;
    std::optional<Span> characterBefore(int position) const;

private:
    class Builder;
    struct Picture {
        int offset;
        QSizeF size;
        QImage image;
        QString label; // Without an image.
    };

    void breakLines(const ParagraphFormat& format, double scale);
    int offsetOf(int position) const;
    QTextLine lineAt(QPointF point) const;
    QRectF rectOf(const Picture& picture) const;
    void drawBreaks(QPainter& painter, QPointF origin) const;

    QTextLayout m_layout;
    // For each UTF-16 unit of the shown text, and for the mark: its position, and the caret's in front of it.
    std::vector<int> m_positions;
    std::vector<int> m_stops;
    std::vector<Picture> m_pictures;
    double m_width;
    double m_height = 0;
    bool m_dependsOnOthers = false;
    bool m_showsFrames = false;
    bool m_endsSection = false;
    bool m_breaksPage = false;
};

} // namespace Writer

#pragma once

#include "writer/window/ParagraphLayout.h"

#include <span>

namespace Writer {

// Where the paragraphs and tables of a story stand, in one long column. A paragraph is laid out only when it
// is looked at; until then its height is a guess. Coordinates count from the column's top left corner.
//
// Only `height` and `draw` may be called between a change of the story and the next `catchUp`.
class StoryLayout {
public:
    explicit StoryLayout(const Story& story) : m_story(story) {}

    // Keeps the layout of every paragraph that hasn't changed.
    void catchUp(double width, const LayoutOptions& options);
    bool isCurrent() const;
    double height() const { return m_height; }
    // Lays out what lies between those heights, and answers by how much what was laid out there before has
    // moved.
    double prepare(double top, double bottom);
    void draw(QPainter& painter, const QRectF& area,
              const std::vector<ParagraphLayout::Highlight>& highlights) const;

    // As ParagraphLayout has them, for positions in the story.
    QRectF caretAt(int position);
    int caretStop(int position);
    int caretStopAt(QPointF point);
    std::optional<int> characterAt(QPointF point);
    int lineEdge(int position, bool end);
    int wordEdge(int position, bool forward);
    Span wordAt(int position);
    // Nothing at the story's ends.
    std::optional<Span> characterAfter(int position);
    std::optional<Span> characterBefore(int position);

private:
    struct Block {
        // What its look depends on.
        std::uint64_t revision;
        int openFields;
        int openCodes;
        QString listLabel;

        int start;
        int length;
        ContainerPtr container;
        double guessedArea; // Of its text, were it one line.
        double guessedRest;
        QRectF rect;
        std::unique_ptr<ParagraphLayout> layout;
        bool isOutdated = false; // Its layout still gives the best guess at its height.
    };

    // What the layout shows comes from: the story, and what its paragraphs show of others.
    struct Sources {
        std::uint64_t story;
        std::uint64_t footnotes;    // Their numbers.
        std::uint64_t closingNotes; // The same.
        std::uint64_t document;     // For the text of frames.
    };
    Sources sources() const;
    void noteSourcesOf(const ParagraphLayout& layout);

    // What the pieces counted so far leave open and shown of the block that they are in.
    struct Measure {
        int openFields = 0;
        int openCodes = 0;
        int shown = 0;
    };
    void takePiece(Block& block, const PlacedPiece& piece, Measure& measure) const;
    void endBlock(Block& block, const PlacedPiece& mark, const ParagraphFormat& format, double fontSize,
                  Measure& measure) const;
    double fontSizeOf(const ParagraphFormat& paragraph) const;
    std::vector<Block> collectBlocks() const;
    // After a change to one paragraph's text alone: answers whether it could bring the blocks up to date so.
    bool followParagraphEdit(const Sources& now);
    void place();
    double placeBlocks(std::span<Block> blocks, const Container* cell, QRectF column);
    double placeRow(std::span<Block> blocks, const Container& table, const Container* row, QRectF area);
    // Answers whether it had to.
    bool layOut(Block& block);
    Block& laidOut(Block& block);
    Block& blockAt(int position);
    Block& blockNear(QPointF point);

    const Story& m_story;
    std::vector<Block> m_blocks;
    std::vector<QRectF> m_cells;
    LayoutOptions m_options;
    double m_width = 0;
    double m_height = 0;
    Sources m_sources{};
    bool m_showsNoteNumbers = false;
    bool m_showsFrames = false;
    std::uint64_t m_stylesRevision = 0;
};

} // namespace Writer

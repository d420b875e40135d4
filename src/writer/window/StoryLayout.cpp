/*
 * Stacks a story's paragraphs and table cells in one column, and builds a paragraph's layout only
 * once something needs to see it. `catchUp` cuts the story into blocks at the paragraph marks,
 * carries over layouts whose revision is still found, and has `place` give every block a rectangle
 * from its layout's height or a guess. `prepare` and the position queries then lay out the blocks
 * they touch and place everything again, since a real height that differs from the guess moves
 * what follows. The queries find a block first, ask its layout in positions counted from the
 * block's start, and add that start back. `draw` lays nothing out, so `prepare` has to cover an
 * area before it is drawn.
 */
#include "writer/window/StoryLayout.h"

#include "writer/model/Document.h"
#include "writer/window/ListLabels.h"

#include <QPainter>

#include <numeric>

namespace Writer {

namespace {

const QColor kCellBorder(0xB4B9BE);
constexpr double kCellPadding = 5;
constexpr double kSpaceBelowTable = 8;
// Of an average character and of a line, in proportion to the font's size.
constexpr double kGuessedCharacterWidth = 0.42;
constexpr double kGuessedLineHeight = 1.17;

// The outermost container of a kind that lies around `container` and inside `outer`.
const Container* outermostIn(const Container* outer, const Container* container, Container::Kind kind)
{
    const Container* found = nullptr;
    // Walks from the inside outwards, so a later match replaces an earlier one. For a paragraph in
    // table B inside a cell of table A, it finds A when `outer` is null, but B when `outer` is
    // that cell.
    for (; container && container != outer; container = container->parent.get())
        found = container->kind == kind ? container : found;
    return found;
}

// Takes the blocks at the front that share their outermost container of a kind, and answers with both.
template <class Block>
std::pair<std::span<Block>, const Container*> takeGroup(std::span<Block>& blocks, const Container* outer,
                                                        Container::Kind kind)
{
    // Needs at least one block. The group may be null, for blocks that lie in no such container; a
    // run of those is taken together too.
    const Container* group = outermostIn(outer, blocks.front().container.get(), kind);
    const auto end = std::ranges::find_if(
        blocks, [&](const Block& block) { return outermostIn(outer, block.container.get(), kind) != group; });
    const std::span<Block> taken(blocks.begin(), end);
    // The first block always matches its own group, so each call takes at least one and the
    // callers' loops come to an end.
    blocks = {end, blocks.end()};
    return {taken, group};
}

Span shifted(Span span, int by)
{
    return {span.start + by, span.end + by};
}

} // namespace

StoryLayout::Sources StoryLayout::sources() const
{
    const Document& document = m_story.document();
    return {m_story.revision(), document.notes(Word::StoryType::Footnotes).divisionsRevision(),
            document.notes(Word::StoryType::ClosingNotes).divisionsRevision(), document.revision()};
}

// A change in another story, such as a keystroke in a note for the main text, leaves the layout as it is,
// unless a paragraph shows what the change may have moved.
bool StoryLayout::isCurrent() const
{
    // Compares revisions only; a new width or new options are for `catchUp` to notice.
    const Sources now = sources();
    return now.story == m_sources.story &&
           (!m_showsNoteNumbers ||
            (now.footnotes == m_sources.footnotes && now.closingNotes == m_sources.closingNotes)) &&
           (!m_showsFrames || now.document == m_sources.document);
}

void StoryLayout::noteSourcesOf(const ParagraphLayout& layout)
{
    // The flags only gather here. They may stay set after the last such paragraph is gone, which
    // costs a needless update but misses none, until a full `catchUp` clears them.
    m_showsNoteNumbers |= layout.dependsOnOthers();
    m_showsFrames |= layout.showsFrames();
}

void StoryLayout::catchUp(double width, const LayoutOptions& options)
{
    const std::uint64_t stylesRevision = m_story.document().styles().revision();
    const bool looksTheSame = options == m_options && stylesRevision == m_stylesRevision;
    if (looksTheSame && width == m_width && isCurrent())
        return;
    // The shortcut for typing. It keeps the blocks and their width, so it is tried only while the
    // width, options and styles are the same.
    if (looksTheSame && width == m_width && followParagraphEdit(sources()))
        return;
    m_width = width;
    m_options = options;
    m_stylesRevision = stylesRevision;
    m_sources = sources();
    m_showsNoteNumbers = m_showsFrames = false;

    // Points into `old`, which therefore has to stay alive and unchanged until the layouts have
    // been moved out of it.
    std::unordered_map<std::uint64_t, Block*> laidOut;
    std::vector<Block> old = std::exchange(m_blocks, collectBlocks());
    for (Block& block : old) {
        if (block.layout)
            laidOut[block.revision] = &block;
    }
    for (Block& block : m_blocks) {
        const auto found = laidOut.find(block.revision);
        if (found == laidOut.end())
            continue;
        Block& was = *found->second;
        block.layout = std::move(was.layout);
        noteSourcesOf(*block.layout);
        // An outdated layout is kept for its height, which beats a guess, and is replaced when the
        // block is next looked at. Field counts matter because a field opened in an earlier
        // paragraph can hide text in this one, and a list label can change through an edit further
        // up. A changed width is left to `placeBlocks`.
        block.isOutdated = was.isOutdated || !looksTheSame || block.layout->dependsOnOthers() ||
                           was.openFields != block.openFields || was.openCodes != block.openCodes ||
                           was.listLabel != block.listLabel;
    }
    place();
}

// Counts a piece into the block of its paragraph, as far as the fields open before it let it show.
void StoryLayout::takePiece(Block& block, const PlacedPiece& piece, Measure& measure) const
{
    block.length += piece.length();
    // The counts run on across paragraphs and include this piece before the test below. With one
    // field open and no code open, the piece shows normally but is hidden while field codes are
    // shown; with one of each open it is the other way round.
    measure.openFields += piece.sum().depth;
    measure.openCodes += piece.codeDepth();
    if (m_options.showFieldCodes ? measure.openCodes == measure.openFields : measure.openCodes == 0) {
        measure.shown += piece.length();
        // Adds the full height of every embedded object, as if each stood on a line of its own.
        block.guessedRest +=
            piece.embedded ? std::max(piece.embedded->height, 0.f) * m_options.pixelsPerPoint : 0;
    }
}

// Ends a block at its paragraph's mark, guessing its size from the paragraph's format.
void StoryLayout::endBlock(Block& block, const PlacedPiece& mark, const ParagraphFormat& format,
                           double fontSize, Measure& measure) const
{
    const double line = fontSize * kGuessedLineHeight * Word::PointsToLines(format.lineSpacing->points);
    block.revision = mark.revision;
    // The length of the text on one line times the line's height, so that dividing by a column's
    // width gives a height. 200 characters at 10 pixels and single spacing make 840 by 11.7, or
    // 9828; in a column of 400 that is about 25 pixels, to which the rest is added.
    block.guessedArea = measure.shown * fontSize * kGuessedCharacterWidth * line;
    // Half a line stands for the last line, which is seldom full. The mark has been counted by
    // now, so nothing shown means that even the mark is hidden, and the paragraph adds no height.
    block.guessedRest +=
        measure.shown > 0
            ? line / 2 + std::max(*format.spaceBefore + *format.spaceAfter, 0.f) * m_options.pixelsPerPoint
            : 0;
    // Only the shown count starts afresh; fields left open carry on into the next paragraph.
    measure.shown = 0;
}

double StoryLayout::fontSizeOf(const ParagraphFormat& paragraph) const
{
    // Resolved for plain characters in this paragraph, so sizes set on its pieces don't enter the
    // guess.
    return *m_story.document().styles().resolve(*PlainCharacters(), paragraph).size *
           m_options.pixelsPerPoint;
}

std::vector<StoryLayout::Block> StoryLayout::collectBlocks() const
{
    const StyleSheet& styles = m_story.document().styles();
    // Has to be given every paragraph in the story's order, since a label follows from those
    // before it.
    ListLabels labels(styles);
    // Paragraphs that share a format object are resolved once. The pointers serve as keys only
    // during this walk.
    std::unordered_map<const ParagraphFormat*, std::pair<ParagraphFormat, double>> resolved;
    std::vector<Block> blocks;
    blocks.reserve(m_story.counts().paragraphs);
    Block block{};
    Measure measure;
    for (const PieceNode* node = m_story.first(); node; node = node->next()) {
        const PlacedPiece& piece = node->item;
        takePiece(block, piece, measure);
        if (!piece.isMark())
            continue;

        const auto [entry, isNew] = resolved.try_emplace(piece.paragraph.get());
        if (isNew)
            entry->second = {styles.resolve(*piece.paragraph), fontSizeOf(*piece.paragraph)};
        const auto& [format, fontSize] = entry->second;
        endBlock(block, piece, format, fontSize, measure);
        block.listLabel = labels.next(format);
        block.container = piece.container;
        const int next = block.start + block.length;
        // Stores the finished block and starts the next with the fields still open. A block is
        // stored only at a mark, so the story's last text needs one after it.
        blocks.push_back(std::exchange(
            block, {.openFields = measure.openFields, .openCodes = measure.openCodes, .start = next}));
    }
    return blocks;
}

bool StoryLayout::followParagraphEdit(const Sources& now)
{
    const Story::ParagraphEdit& edit = m_story.lastParagraphEdit();
    const bool othersAsTheyWere = (!m_showsNoteNumbers || (now.footnotes == m_sources.footnotes &&
                                                           now.closingNotes == m_sources.closingNotes)) &&
                                  (!m_showsFrames || now.document == m_sources.document);
    // The edit must lead from exactly the revision laid out to the present one. After two edits
    // since the last `catchUp`, `before` no longer matches and the blocks are collected anew.
    if (!othersAsTheyWere || edit.before != m_sources.story || edit.after != now.story ||
        edit.paragraph < 0 || edit.paragraph >= static_cast<int>(m_blocks.size()))
        return false;
    m_sources = now;

    // Measured as collectBlocks does, from what the fields open at its start left open.
    Block& block = m_blocks[edit.paragraph];
    Measure measure{.openFields = block.openFields, .openCodes = block.openCodes};
    block.length = 0;
    block.guessedRest = 0;
    // Starts at the piece after the previous paragraph's mark, and the loop stops at this
    // paragraph's own.
    const PieceNode* node = edit.paragraph > 0 ? m_story.mark(edit.paragraph - 1)->next() : m_story.first();
    for (; node; node = node->next()) {
        const PlacedPiece& piece = node->item;
        takePiece(block, piece, measure);
        if (!piece.isMark())
            continue;
        endBlock(block, piece, m_story.document().styles().resolve(*piece.paragraph),
                 fontSizeOf(*piece.paragraph), measure);
        break;
    }
    block.layout.reset();
    block.isOutdated = false;
    // Later blocks only move along. They keep their field counts and labels, so an edit that
    // changes those must not come this way.
    for (auto after = m_blocks.begin() + edit.paragraph + 1; after != m_blocks.end(); ++after)
        after->start += edit.lengthChange;
    place();
    return true;
}

void StoryLayout::place()
{
    // Both the cells and all rectangles are made again, but no paragraph is laid out, so this is
    // cheap enough to repeat after each height that turns out different.
    m_cells.clear();
    m_height = placeBlocks(m_blocks, nullptr, {0, 0, m_width, 0});
}

// These two answer with the height at which they end.
double StoryLayout::placeBlocks(std::span<Block> blocks, const Container* cell, QRectF column)
{
    while (!blocks.empty()) {
        // Looks only inside `cell`, so a table nested in it is found rather than the one around
        // it. Without a table the group is a run of plain paragraphs; with one, the rows use the
        // group up and the loop over paragraphs finds nothing.
        auto [group, table] = takeGroup(blocks, cell, Container::Kind::Table);
        while (table && !group.empty()) {
            const auto [rowBlocks, row] = takeGroup(group, table, Container::Kind::Row);
            column.moveTop(placeRow(rowBlocks, *table, row, column) + (group.empty() ? kSpaceBelowTable : 0));
        }
        for (Block& block : group) {
            // The old height is still used just below, until the paragraph is laid out at the new
            // width.
            block.isOutdated |= block.layout && block.layout->width() != column.width();
            column.setHeight(block.layout
                                 ? block.layout->height()
                                 : std::ceil(block.guessedArea / column.width() + block.guessedRest));
            block.rect = column;
            column.moveTop(column.bottom());
        }
    }
    return column.top();
}

double StoryLayout::placeRow(std::span<Block> blocks, const Container& table, const Container* row,
                             QRectF area)
{
    std::vector<std::pair<std::span<Block>, const Container*>> cells;
    std::size_t columns = 0;
    while (!blocks.empty()) {
        const auto& [content, cell] =
            cells.emplace_back(takeGroup(blocks, row ? row : &table, Container::Kind::Cell));
        columns += cell ? cell->columnSpan : 1;
    }
    std::vector<float> widths = table.columnWidths;
    // Unusable widths become equal ones. Three columns in an area of 600 get 600 each, and the
    // scale of a third brings them to 200.
    if (widths.size() < columns || std::ranges::count(widths, 0.f) > 0)
        widths.assign(columns, area.width());
    // Tables shrink to fit but never grow past their size in points: widths of 100 and 200 at 4/3
    // pixels per point would take 400, so in an area of 300 the scale drops to 1.
    const double scale =
        std::min(m_options.pixelsPerPoint, area.width() / std::reduce(widths.begin(), widths.end()));

    const auto edgeAt = [&](auto column) {
        // Rounds the sum up to an edge, not each width, so that neighbours share their edge. Three
        // scaled widths of 33.4 give edges at 33, 67 and 100.
        return area.left() + std::round(std::reduce(widths.begin(), column) * scale);
    };

    std::vector<QRectF> frames;
    double bottom = area.top();
    auto column = widths.begin();
    for (const auto& [content, cell] : cells) {
        const double left = edgeAt(column);
        column += cell ? cell->columnSpan : 1;
        const double width = edgeAt(column) - left;
        const QRectF& frame = frames.emplace_back(left, area.top(), width, 0);
        // At least one pixel wide, because `placeBlocks` divides by the width.
        const QRectF inside(frame.left() + kCellPadding, frame.top() + kCellPadding,
                            std::max(width - 2 * kCellPadding, 1.0), 0);
        // Passes on the innermost container known. With anything further out, the same table would
        // be found again and placed inside itself without end.
        bottom = std::max(bottom, placeBlocks(content,
                                              cell  ? cell
                                              : row ? row
                                                    : &table,
                                              inside) +
                                      kCellPadding);
    }
    // The row's height is known only now that all its cells are placed. Cells of nested tables
    // have been added already, so inner frames come before outer ones, which `blockNear` relies
    // on.
    for (QRectF& frame : frames) {
        frame.setBottom(bottom);
        m_cells.push_back(frame);
    }
    return bottom;
}

bool StoryLayout::layOut(Block& block)
{
    if (block.layout && !block.isOutdated)
        return false;
    // The block has to be an element of `m_blocks`, placed already so that its width is known.
    const int index = static_cast<int>(&block - m_blocks.data());
    block.layout =
        std::make_unique<ParagraphLayout>(m_story, index, block.listLabel, block.rect.width(), m_options);
    noteSourcesOf(*block.layout);
    block.isOutdated = false;
    return true;
}

StoryLayout::Block& StoryLayout::laidOut(Block& block)
{
    // Placing may move every block but doesn't reallocate them, so references to blocks stay
    // valid.
    if (layOut(block) && block.layout->height() != block.rect.height())
        place();
    return block;
}

double StoryLayout::prepare(double top, double bottom)
{
    const auto isInView = [&](const Block& block) {
        return block.rect.bottom() >= top && block.rect.top() <= bottom;
    };
    // The first block in view with a layout is what the reader is taken to be looking at, and is
    // held still.
    const auto anchor =
        std::ranges::find_if(m_blocks, [&](const Block& block) { return block.layout && isInView(block); });
    double moved = 0;
    // Real heights can bring further blocks into view, so this repeats until a pass lays out
    // nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (Block& block : m_blocks)
            changed |= isInView(block) && layOut(block);
        if (!changed)
            break;
        const double before = anchor != m_blocks.end() ? anchor->rect.top() : 0;
        // If a guess of 40 above the anchor turns out to be 60, the anchor moves down by 20, the
        // range follows it, and the caller is told 20 to scroll by.
        place();
        // At the very top there is nothing to scroll to instead.
        const double shift = anchor != m_blocks.end() && top > 0 ? anchor->rect.top() - before : 0;
        top += shift;
        bottom += shift;
        moved += shift;
    }
    return moved;
}

void StoryLayout::draw(QPainter& painter, const QRectF& area,
                       const std::vector<ParagraphLayout::Highlight>& highlights) const
{
    const auto isInArea = [&](const QRectF& rect) {
        return rect.bottom() >= area.top() && rect.top() <= area.bottom();
    };
    painter.setPen(kCellBorder);
    for (const QRectF& cell : m_cells) {
        if (isInArea(cell))
            painter.drawRect(cell);
    }
    for (const Block& block : m_blocks) {
        if (!block.layout || block.layout->isHidden() || !isInArea(block.rect))
            continue;
        std::vector<ParagraphLayout::Highlight> own;
        for (const auto& [span, colour] : highlights) {
            // Takes highlights that overlap the block, without clipping them: 95 to 110 becomes -5
            // to 10 in a block that starts at 100.
            if (span.start < block.start + block.length && span.end > block.start)
                own.push_back({shifted(span, -block.start), colour});
        }
        block.layout->draw(painter, block.rect.topLeft(), own);
    }
}

StoryLayout::Block& StoryLayout::blockAt(int position)
{
    return laidOut(m_blocks[m_story.paragraphIndexAt(position)]);
}

// In a table, the cell that the point is in counts for more than the height of the paragraphs beside it.
StoryLayout::Block& StoryLayout::blockNear(QPointF point)
{
    // The first match is the innermost cell, given the order in which `placeRow` adds them.
    const auto cell =
        std::ranges::find_if(m_cells, [&](const QRectF& frame) { return frame.contains(point); });
    const QRectF frame = cell != m_cells.end() ? *cell : QRectF();
    const auto distance = [&](const Block& block) {
        const auto outside = [](double value, double low, double high) {
            return std::max({low - value, value - high, 0.0});
        };
        // Compared from left to right: blocks with a height first, then those in the point's cell,
        // then the nearest in height, then sideways. The 1 taken off the bottom gives a shared
        // edge to the lower block: at 20, a block from 0 to 20 is 1 away and the one from 20 to 40
        // is 0 away.
        return std::tuple(block.rect.height() == 0, frame.isValid() && !frame.contains(block.rect.topLeft()),
                          outside(point.y(), block.rect.top(), block.rect.bottom() - 1),
                          outside(point.x(), block.rect.left(), block.rect.right()));
    };
    return laidOut(*std::ranges::min_element(m_blocks, {}, distance));
}

QRectF StoryLayout::caretAt(int position)
{
    const Block& block = blockAt(position);
    return block.layout->caretAt(position - block.start).translated(block.rect.topLeft());
}

int StoryLayout::caretStop(int position)
{
    Block* block = &blockAt(position);
    // Passes over hidden paragraphs towards the end. The position then lies before the block
    // reached, and the maximum below turns it into that block's beginning.
    while (block->layout->isHidden() && block != &m_blocks.back())
        block = &laidOut(block[1]);
    return block->start + block->layout->caretStop(std::max(position - block->start, 0));
}

int StoryLayout::caretStopAt(QPointF point)
{
    const Block& block = blockNear(point);
    return block.start + block.layout->caretStopAt(point - block.rect.topLeft());
}

std::optional<int> StoryLayout::characterAt(QPointF point)
{
    const Block& block = blockNear(point);
    const std::optional<int> position = block.layout->characterAt(point - block.rect.topLeft());
    return position ? std::optional(block.start + *position) : std::nullopt;
}

int StoryLayout::lineEdge(int position, bool end)
{
    const Block& block = blockAt(position);
    return block.start + block.layout->lineEdge(position - block.start, end);
}

int StoryLayout::wordEdge(int position, bool forward)
{
    const Block& block = blockAt(position);
    const int edge = block.start + block.layout->wordEdge(position - block.start, forward);
    // The layout knows only its own paragraph. When it gets no further, one character is stepped
    // over instead, which may cross into the next or previous paragraph; at the story's ends the
    // position stays.
    if (forward ? edge > position : edge < position)
        return edge;
    const std::optional<Span> character = forward ? characterAfter(position) : characterBefore(position);
    return character ? caretStop(forward ? character->end : character->start) : position;
}

Span StoryLayout::wordAt(int position)
{
    const Block& block = blockAt(position);
    return shifted(block.layout->wordAt(position - block.start), block.start);
}

std::optional<Span> StoryLayout::characterAfter(int position)
{
    const Block& block = blockAt(position);
    const Span character = shifted(block.layout->characterAfter(position - block.start), block.start);
    // The story's final mark doesn't count: in a story of length 10, the character from 9 to 10 is
    // answered with nothing.
    return character.end < m_story.length() ? std::optional(character) : std::nullopt;
}

std::optional<Span> StoryLayout::characterBefore(int position)
{
    Block* block = &blockAt(position);
    if (const std::optional<Span> character = block->layout->characterBefore(position - block->start))
        return shifted(*character, block->start);
    // At a paragraph's start, the character before is the mark of the nearest earlier paragraph
    // that isn't hidden, its last position. Each one is laid out on the way, since only a layout
    // can tell whether it is hidden.
    while (block != m_blocks.data()) {
        if (!laidOut(*--block).layout->isHidden())
            return Span{block->start + block->length - 1, block->start + block->length};
    }
    return std::nullopt;
}

} // namespace Writer

#include "writer/model/Story.h"

#include "writer/model/Document.h"
#include "writer/model/LiveSpan.h"

#include <algorithm>

namespace Writer {

namespace {

using Kind = Piece::Kind;

// An edit copies the pieces that it touches, so text isn't joined into longer ones than this.
constexpr int kLongestJoinedText = 256;

Piece slice(const Piece& piece, int from, int to)
{
    Piece part = piece;
    if (from > 0 || to < piece.length())
        part.text = piece.text.substr(from, to - from);
    return part;
}

void appendJoining(std::vector<Piece>& pieces, Piece piece)
{
    Piece* last = pieces.empty() ? nullptr : &pieces.back();
    if (last && last->kind == Kind::Text && piece.kind == Kind::Text && last->container == piece.container &&
        last->length() + piece.length() <= kLongestJoinedText &&
        (last->format == piece.format || *last->format == *piece.format))
        last->text += piece.text;
    else
        pieces.push_back(std::move(piece));
}

// Of a piece whose data or text is much like that of a piece that the story holds meanwhile, `against` pieces
// from the splice's first: the first `front` units of that one's, `middle`, `length` units of that one's from
// `from`, and `tail`.
template <class Char>
struct Patch {
    std::size_t piece;
    int against;
    std::size_t front;
    std::basic_string<Char> middle;
    std::size_t from;
    std::size_t length;
    std::basic_string<Char> tail;

    std::size_t bytes() const { return sizeof(Patch) + (middle.capacity() + tail.capacity()) * sizeof(Char); }
    std::basic_string<Char> applied(std::basic_string_view<Char> now) const
    {
        std::basic_string<Char> whole(now.substr(0, front));
        return whole.append(middle).append(now.substr(from, length)).append(tail);
    }
};

// What the allocator adds to a block.
constexpr std::size_t kBlock = 16;

// About what a piece holds in memory, as a step keeps it: itself and what of its own nothing else holds.
std::size_t BytesOf(const Piece& piece)
{
    std::size_t bytes = sizeof(Piece);
    if (piece.text.capacity() > std::wstring().capacity())
        bytes += piece.text.capacity() * sizeof(wchar_t) + kBlock;
    for (const SharedBytes* shared : {&piece.markup, &piece.data, &piece.section}) {
        if (*shared && shared->use_count() == 1)
            bytes += (*shared)->capacity() + 2 * kBlock;
    }
    return bytes;
}

// A paragraph's markup as it was read, on its mark at an index among the pieces.
struct Source {
    int mark;
    SharedBytes bytes;
};

// Of the markup that nothing else holds, as a step keeps it.
std::size_t BytesOf(const Source& source)
{
    return sizeof(Source) + (source.bytes.use_count() == 1 ? source.bytes->capacity() + 2 * kBlock : 0);
}

} // namespace

// Applying a splice turns it into the one that takes it back.
struct Story::Splice {
    int index;
    int count;
    std::vector<Piece> pieces;
    std::vector<TextChange> changes;
    // Those pieces have no data, or no text, until it is made again.
    std::vector<Patch<char>> dataPatches;
    std::vector<Patch<wchar_t>> textPatches;
    // The markup of the paragraphs read from the file that the change took from them, to give back to them
    // as it puts the story back as they were: at the indexes of their marks in the story as it leaves it.
    std::vector<Source> sources;

    // About what it holds in memory, as a toggle of a step.
    std::size_t bytes() const
    {
        std::size_t bytes = sizeof(UndoStack::Toggle) + sizeof(Story*) + sizeof(Splice) +
                            changes.size() * sizeof(TextChange) +
                            3 * kBlock; // The splice, its pieces and its changes.
        for (const Piece& piece : pieces)
            bytes += BytesOf(piece);
        for (const auto& patch : dataPatches)
            bytes += patch.bytes();
        for (const auto& patch : textPatches)
            bytes += patch.bytes();
        for (const Source& source : sources)
            bytes += BytesOf(source);
        return bytes;
    }
};

// A splice in the undo stack, that applying takes back.
struct Story::Undo {
    Story* story;
    Splice splice;

    void operator()()
    {
        story->expand(splice);
        story->apply(splice);
        story->shrink(splice);
    }
};

Story::Story(Document& document, Word::StoryType type, Story* host)
    : m_document(document),
      m_type(type),
      m_host(host),
      m_id(NextRevision()),
      m_revision(m_id),
      m_divisionsRevision(m_id)
{
}

const PieceNode* Story::anchorInMainText() const
{
    if (!m_host || m_drawings.empty())
        return nullptr;
    return m_host->type() == Word::StoryType::MainText ? m_drawings.front() : m_host->anchorInMainText();
}

Counts Story::countsAt(int position) const
{
    const PieceNode* node = pieceAt(std::max(position, 0));
    return node ? node->before() : counts();
}

Span Story::clamp(Span span) const
{
    const int start = std::clamp(span.start, 0, std::max(length() - 1, 0));
    const bool collapsed = span.end <= span.start || span.start >= length();
    return {start, collapsed ? start : std::clamp(span.end, start, length())};
}

PieceNode* Story::firstCounting(int Counts::* what, int index) const
{
    return index < 0 ? nullptr
                     : m_pieces.firstWhere([=](const Counts& through) { return through.*what > index; });
}

PieceNode* Story::pieceAt(int position) const
{
    return firstCounting(&Counts::length, position);
}

PieceNode* Story::pieceNumber(int index) const
{
    return firstCounting(&Counts::pieces, index);
}

PieceNode* Story::mark(int paragraphIndex) const
{
    return firstCounting(&Counts::paragraphs, paragraphIndex);
}

int Story::paragraphIndexAt(int position) const
{
    return std::min(countsAt(position).paragraphs, counts().paragraphs - 1);
}

Span Story::paragraph(int index) const
{
    return {index > 0 ? PositionOf(mark(index - 1)) + 1 : 0, PositionOf(mark(index)) + 1};
}

Span Story::division(int index) const
{
    const auto endOf = [this](int division) {
        const PieceNode* node = firstCounting(&Counts::divisions, division);
        return node ? PositionOf(node) + 1 : length();
    };
    return {index > 0 ? endOf(index - 1) : 0, endOf(index)};
}

std::shared_ptr<Field> Story::field(int index) const
{
    const PieceNode* node = firstCounting(&Counts::fields, index);
    return node ? node->item.field : nullptr;
}

std::shared_ptr<Field> Story::fieldAround(int position) const
{
    return fieldAroundPiece(countsAt(position));
}

// Its beginning is the last piece in front at which fewer fields were open.
std::shared_ptr<Field> Story::fieldAroundPiece(const Counts& here) const
{
    if (here.depth <= 0)
        return nullptr;
    const PieceNode* node = m_pieces.lastWhere([&](const Counts& before, const Counts& stretch) {
        return before.pieces < here.pieces && before.depth + stretch.lowestDepth < here.depth;
    });
    return node ? node->item.field : nullptr;
}

void Story::append(Piece piece, SharedBytes source)
{
    PieceNode* node = m_pieces.insert(nullptr, {std::move(piece), NextRevision(), std::move(source)});
    m_revision = m_divisionsRevision = node->item.revision;
    setPlace(node, true);
}

Excerpt Story::excerpt(Span span) const
{
    const PieceNode* node = pieceAt(span.start - 1);
    if (!node)
        node = first();
    else if (node->item.kind != Kind::Text)
        node = node->next();

    const Counts start = node ? node->before() : counts();
    Excerpt excerpt{.index = start.pieces};
    for (int position = start.length; node && position <= span.end; node = node->next(), ++excerpt.count) {
        const Piece& piece = node->item;
        const int length = piece.length();
        if (length == 0) {
            (position <= span.start ? excerpt.before
             : position < span.end  ? excerpt.inside
                                    : excerpt.after)
                .push_back(piece);
            continue;
        }
        if (position == span.end && piece.kind != Kind::Text)
            break;
        const int from = std::clamp(span.start - position, 0, length);
        const int to = std::clamp(span.end - position, 0, length);
        if (from > 0)
            excerpt.before.push_back(slice(piece, 0, from));
        if (from < to)
            excerpt.inside.push_back(slice(piece, from, to));
        if (to < length)
            excerpt.after.push_back(slice(piece, to, length));
        position += length;
    }
    return excerpt;
}

void Story::commit(Excerpt excerpt, std::vector<TextChange> changes)
{
    Splice splice{excerpt.index, excerpt.count, {}, std::move(changes)};
    std::vector<Piece>& pieces = splice.pieces;
    pieces.reserve(excerpt.before.size() + excerpt.inside.size() + excerpt.after.size());
    for (std::vector<Piece>* part : {&excerpt.before, &excerpt.inside, &excerpt.after}) {
        for (Piece& piece : *part)
            appendJoining(pieces, std::move(piece));
    }

    leaveOutSame(splice);
    if (splice.count == 0 && pieces.empty() && splice.changes.empty())
        return;

    applyUndoably(std::move(splice));
}

void Story::applyUndoably(Splice splice)
{
    const int removed = splice.count;
    UndoStack& steps = m_document.undoStack();
    UndoStack::Toggle* last = steps.lastRecorded();
    Undo* previous = last ? last->target<Undo>() : nullptr;
    // An edit of what the step's last edit of the story made, or of what lies next to it, joins that one: an
    // undo needs only what was there before them both, not what the first made and the second took away
    // again.
    if (previous && previous->story == this &&
        splice.index <= previous->splice.index + previous->splice.count &&
        splice.index + removed >= previous->splice.index) {
        steps.lastRecordedGrew(join(previous->splice, std::move(splice), removed));
        return;
    }
    // What no later edit joins needn't have room for it.
    if (previous) {
        previous->splice.pieces.shrink_to_fit();
        previous->splice.changes.shrink_to_fit();
    }
    apply(splice);
    shrink(splice);
    const std::size_t bytes = splice.bytes();
    steps.record(Undo{this, std::move(splice)}, bytes);
}

// `second`, to be applied after `first`, touches what that one made: the two become one. Only what the second
// reaches is gone over, so that edits one after another, as the notes that a change of style writes or the
// paragraphs of a reference list that a change of style formats, join in the time that each takes. Answers
// with what that adds to the memory that the first holds.
std::ptrdiff_t Story::join(Splice& first, Splice second, int removed)
{
    const int from = second.index;
    const int to = from + removed;
    const int start = first.index;
    const int end = first.index + first.count;
    // Of the first's pieces, those kept against pieces that the second takes away are made whole again.
    std::vector<Against> whole;
    std::ptrdiff_t grown = expand(first, from - start, to - start, &whole);
    apply(second);
    const int inserted = second.count;
    // The second took markup only from paragraphs that the first didn't make, whose marks lie where they did
    // before it, but for the difference in pieces that it made.
    for (Source& source : second.sources) {
        if (source.mark >= end)
            source.mark += static_cast<int>(first.pieces.size()) - first.count;
        else if (source.mark >= start)
            continue;
        grown += static_cast<std::ptrdiff_t>(BytesOf(source));
        first.sources.push_back(std::move(source));
    }
    // Where the second's pieces lay among those after the first.
    const int before = std::max(std::min(to, start) - from, 0);
    const int after = std::max(to - std::max(from, end), 0);
    const int index = std::min(start, from);
    // The pieces that the others are kept against lie where they did, but for what the second made of those
    // behind it.
    const auto moved = [&](int against) {
        against += start;
        return (against >= to ? against + inserted - removed : against) - index;
    };
    const auto eachPatch = [&](const auto& change) {
        std::ranges::for_each(first.dataPatches, change);
        std::ranges::for_each(first.textPatches, change);
    };
    eachPatch([&](auto& patch) {
        patch.piece += static_cast<std::size_t>(before);
        patch.against = moved(patch.against);
    });
    // Those made whole are kept against what the second put in place of theirs.
    for (Against& piece : whole) {
        piece.piece += static_cast<std::size_t>(before);
        piece.against = std::min(piece.against + start, from + inserted - 1) - index;
    }
    first.pieces.insert(first.pieces.begin(), std::make_move_iterator(second.pieces.begin()),
                        std::make_move_iterator(second.pieces.begin() + before));
    for (int at = std::max(from, end); at < to; ++at)
        first.pieces.push_back(std::move(second.pieces[at - from]));
    // What the second took away comes into the first as it was: it is kept against what lies in its place.
    for (int i = 0; i < before; ++i) {
        grown += static_cast<std::ptrdiff_t>(BytesOf(first.pieces[i]));
        whole.push_back({static_cast<std::size_t>(i), i});
    }
    for (std::size_t i = first.pieces.size() - static_cast<std::size_t>(after); i < first.pieces.size();
         ++i) {
        grown += static_cast<std::ptrdiff_t>(BytesOf(first.pieces[i]));
        whole.push_back({i, static_cast<int>(i)});
    }
    first.index = index;
    first.count = std::max(end, to) - first.index - removed + inserted;
    // Taking back the second change comes first.
    first.changes.insert(first.changes.begin(), second.changes.begin(), second.changes.end());
    grown += static_cast<std::ptrdiff_t>(second.changes.size() * sizeof(TextChange));
    // What the second made again as the first found it.
    const Trimmed trimmed = leaveOutSame(first);
    const auto front = static_cast<int>(trimmed.front);
    eachPatch([&](auto& patch) {
        patch.piece -= trimmed.front;
        patch.against -= front;
    });
    grown -= static_cast<std::ptrdiff_t>(trimmed.bytes);
    // The pieces of the first where the second's lie now, as a text taken away and then written anew.
    const int reached = from - first.index;
    const PieceNode* node = pieceNumber(first.index + std::max(reached, 0));
    for (int i = std::max(reached, 0); node && i < reached + inserted &&
                                       i < std::min(std::ssize(first.pieces), std::ptrdiff_t(first.count));
         ++i, node = node->next())
        grown += shrink(first, {static_cast<std::size_t>(i), i}, node->item);
    for (Against piece : whole) {
        if (piece.piece < trimmed.front || piece.piece - trimmed.front >= first.pieces.size())
            continue;
        piece.piece -= trimmed.front;
        piece.against -= front;
        if (piece.against >= 0 && piece.against < first.count)
            grown += shrink(first, piece, pieceNumber(first.index + piece.against)->item);
    }
    return grown;
}

namespace {

// What a probe for moved data takes: long enough to be found nowhere else in most data.
constexpr std::size_t kProbe = 32;
// Shorter text is kept as it is.
constexpr std::size_t kShortestPatchedText = 64;

// `was` as a patch of `now`, when they have at least half of it alike: before and after what changed, or, as
// the chunks of a long text do after a change before them, moved.
template <class Char>
std::optional<Patch<Char>> PatchOf(std::size_t piece, int against, std::basic_string_view<Char> was,
                                   std::basic_string_view<Char> now)
{
    const std::size_t front = std::ranges::mismatch(was, now).in1 - was.begin();
    const std::size_t back = std::min(
        std::min(was.size(), now.size()) - front,
        static_cast<std::size_t>(
            std::ranges::mismatch(was.rbegin(), was.rend(), now.rbegin(), now.rend()).in1 - was.rbegin()));
    // The stretch of `was` from `start` to `end` is that of `now` from `from`.
    std::size_t start = was.size() - back;
    std::size_t end = was.size();
    std::size_t from = now.size() - back;
    if (front + back < was.size() / 2 && was.size() - front >= 2 * kProbe) {
        const std::size_t probe = front + (was.size() - front) / 2;
        if (const std::size_t found = now.find(was.substr(probe, kProbe)); found != now.npos) {
            start = probe;
            end = probe + kProbe;
            from = found;
            for (; start > front && from > 0 && was[start - 1] == now[from - 1]; --start)
                --from;
            while (end < was.size() && from + (end - start) < now.size() &&
                   was[end] == now[from + (end - start)])
                ++end;
        }
    }
    if (front + (end - start) < was.size() / 2)
        return std::nullopt;
    return Patch<Char>{piece,
                       against,
                       front,
                       std::basic_string<Char>(was.substr(front, start - front)),
                       from,
                       end - start,
                       std::basic_string<Char>(was.substr(end))};
}

} // namespace

// What the story holds in place of a piece, as a citation's data beside what a change of style makes of it,
// or a paragraph's text in a list of references, needn't be kept twice. The answer is what that takes from
// the memory that the splice holds.
std::ptrdiff_t Story::shrink(Splice& splice) const
{
    std::ptrdiff_t grown = 0;
    const PieceNode* node = pieceNumber(splice.index);
    for (std::size_t i = 0; node && i < splice.pieces.size() && i < std::size_t(splice.count);
         ++i, node = node->next())
        grown += shrink(splice, {i, static_cast<int>(i)}, node->item);
    return grown;
}

// The splice's piece, kept against `now`, the story's piece at `against`.
std::ptrdiff_t Story::shrink(Splice& splice, Against which, const Piece& now) const
{
    std::ptrdiff_t grown = 0;
    Piece& piece = splice.pieces[which.piece];
    const auto was = static_cast<std::ptrdiff_t>(BytesOf(piece));
    if (piece.data && now.data && piece.data.use_count() == 1) {
        if (auto patch = PatchOf<char>(which.piece, which.against, *piece.data, *now.data)) {
            grown += static_cast<std::ptrdiff_t>(patch->bytes());
            splice.dataPatches.push_back(std::move(*patch));
            piece.data = nullptr;
        }
    }
    if (piece.kind == Kind::Text && now.kind == Kind::Text && piece.text.size() >= kShortestPatchedText) {
        if (auto patch = PatchOf<wchar_t>(which.piece, which.against, piece.text, now.text)) {
            grown += static_cast<std::ptrdiff_t>(patch->bytes());
            splice.textPatches.push_back(std::move(*patch));
            std::wstring().swap(piece.text);
        }
    }
    return grown + static_cast<std::ptrdiff_t>(BytesOf(piece)) - was;
}

// Gives back the data and text of the pieces kept against those from `from` to `to`, and answers with what
// that adds to the memory that the splice holds. `whole`, if given, is told which pieces those were.
std::ptrdiff_t Story::expand(Splice& splice, int from, int to, std::vector<Against>* whole) const
{
    std::ptrdiff_t grown = 0;
    const auto restore = [&](auto& patches, const auto& put) {
        std::erase_if(patches, [&](const auto& patch) {
            if (patch.against < from || patch.against >= to)
                return false;
            Piece& piece = splice.pieces[patch.piece];
            grown -= static_cast<std::ptrdiff_t>(BytesOf(piece) + patch.bytes());
            put(piece, patch, pieceNumber(splice.index + patch.against)->item);
            grown += static_cast<std::ptrdiff_t>(BytesOf(piece));
            if (whole && std::ranges::find(*whole, patch.piece, &Against::piece) == whole->end())
                whole->push_back({patch.piece, patch.against});
            return true;
        });
    };
    restore(splice.dataPatches, [](Piece& piece, const Patch<char>& patch, const Piece& now) {
        piece.data = std::make_shared<const std::string>(patch.applied(*now.data));
    });
    restore(splice.textPatches, [](Piece& piece, const Patch<wchar_t>& patch, const Piece& now) {
        piece.text = patch.applied(now.text);
    });
    return grown;
}

// What is as it was, at either end, isn't touched.
Story::Trimmed Story::leaveOutSame(Splice& splice) const
{
    Trimmed trimmed;
    std::vector<Piece>& pieces = splice.pieces;
    const auto isSame = [](const Piece& piece, const PieceNode* node) {
        return piece == static_cast<const Piece&>(node->item);
    };
    auto changed = pieces.begin();
    for (const PieceNode* node = pieceNumber(splice.index);
         splice.count > 0 && changed != pieces.end() && isSame(*changed, node); node = node->next()) {
        trimmed.bytes += BytesOf(*changed);
        ++changed;
        ++splice.index;
        --splice.count;
    }
    trimmed.front = static_cast<std::size_t>(changed - pieces.begin());
    pieces.erase(pieces.begin(), changed);
    for (const PieceNode* node = pieceNumber(splice.index + splice.count - 1);
         splice.count > 0 && !pieces.empty() && isSame(pieces.back(), node); node = node->previous()) {
        trimmed.bytes += BytesOf(pieces.back());
        pieces.pop_back();
        --splice.count;
    }
    return trimmed;
}

void Story::apply(Splice& splice)
{
    for (LiveSpan* span = std::exchange(m_unanchored, nullptr); span;) {
        LiveSpan* next = span->m_next;
        span->anchor();
        span = next;
    }
    std::vector<Piece> removed;
    removed.reserve(splice.count);
    std::vector<Source> dropped;
    PieceNode* next = pieceNumber(splice.index);
    ParagraphEdit edit{.before = m_revision, .after = NextRevision()};
    edit.paragraph = next ? next->before().paragraphs : -1;
    m_revision = edit.after;
    bool divisionsMove = false;
    const auto keepsToParagraph = [&](const Piece& piece, int sign) {
        using enum Kind;
        edit.lengthChange += sign * piece.length();
        if (piece.isMark() || piece.kind == FieldBegin || piece.kind == FieldSeparator ||
            piece.kind == FieldEnd || piece.note || piece.embedded || piece.section)
            edit.paragraph = -1;
    };
    for (int i = 0; i < splice.count; ++i) {
        PieceNode* node = std::exchange(next, next->next());
        divisionsMove |= node->item.sum().divisions > 0;
        keepsToParagraph(node->item, -1);
        setPlace(node, false);
        if (node->item.source)
            dropped.push_back({splice.index + i, std::move(node->item.source)});
        removed.push_back(m_pieces.erase(node));
    }
    const int inserted = static_cast<int>(splice.pieces.size());
    for (Piece& piece : splice.pieces) {
        keepsToParagraph(piece, 1);
        PieceNode* node = m_pieces.insert(next, {std::move(piece), NextRevision()});
        divisionsMove |= node->item.sum().divisions > 0;
        setPlace(node, true);
    }
    if (divisionsMove)
        m_divisionsRevision = m_revision;
    m_paragraphEdit = edit;
    // The marks of the paragraphs at the edges lie in front of what came in, or behind it.
    for (const PieceNode* edge : {pieceNumber(splice.index), next}) {
        PieceNode* touched = touch(edge);
        if (touched && touched->item.source) {
            const int index = touched->before().pieces;
            dropped.push_back({index < splice.index + inserted ? index : index - inserted + splice.count,
                               std::move(touched->item.source)});
        }
    }
    // The story is again as the paragraphs were when the markup was taken from them.
    for (Source& source : splice.sources)
        pieceNumber(source.mark)->item.source = std::move(source.bytes);
    splice.sources = std::move(dropped);

    int caret = next ? PositionOf(next) : length();
    for (TextChange& change : splice.changes) {
        m_starts.follow(change);
        m_ends.follow(change);
        caret = change.position + change.inserted;
        std::swap(change.removed, change.inserted);
    }
    std::ranges::reverse(splice.changes);
    splice.count = inserted;
    splice.pieces = std::move(removed);

    for (Story* story = this; story; story = story->m_host)
        story->m_edited = true;
    m_document.storyChanged(*this, caret);
}

// Tells whatever the piece belongs to where it is now.
void Story::setPlace(PieceNode* holder, bool isInStory)
{
    const Piece& piece = holder->item;
    PieceNode* node = isInStory ? holder : nullptr;
    if (Field* field = piece.field.get()) {
        (piece.kind == Kind::FieldBegin ? field->begin
         : piece.kind == Kind::FieldEnd ? field->end
                                        : field->separator) = node;
        field->story = this;
        field->revision = NextRevision();
    } else if (Bookmark* bookmark = piece.bookmark.get()) {
        (piece.kind == Kind::BookmarkStart ? bookmark->start : bookmark->end) = node;
        bookmark->story = this;
        m_document.bookmarkMoved(piece.bookmark);
    } else if (piece.note) {
        (piece.isMark() ? piece.note->lastMark : piece.note->reference) = node;
    } else if (piece.embedded) {
        for (Story* frame : piece.embedded->frames) {
            std::erase(frame->m_drawings, holder);
            if (isInStory)
                frame->m_drawings.push_back(holder);
        }
    }
}

// Marks as changed the paragraph and the fields in which the piece lies. Answers with the paragraph's mark,
// whose markup as read the caller takes.
PieceNode* Story::touch(const PieceNode* node)
{
    if (!node)
        return nullptr;
    const Counts before = node->before();
    PieceNode* paragraphMark = mark(before.paragraphs);
    if (paragraphMark)
        paragraphMark->item.revision = NextRevision();
    for (auto field = fieldAroundPiece(before); field; field = fieldAroundPiece(field->begin->before()))
        field->revision = NextRevision();
    return paragraphMark;
}

} // namespace Writer

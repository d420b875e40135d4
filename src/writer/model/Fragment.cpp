/*
 * Copies a span out of a story and pastes it elsewhere, as often as wanted. The constructor
 * filters the span's pieces and collects the styles, notes and whole tables that they need. To
 * paste, a Paster adapts a copy of each piece to its new surroundings and leaves out what can't go
 * there; the pieces enter the story, and then the notes get their text. That order matters,
 * because a note's place follows from where its reference stands.
 */
#include "writer/model/Fragment.h"

#include "writer/model/Document.h"
#include "writer/model/Editing.h"
#include "writer/model/Notes.h"

#include <QRegularExpression>

namespace Writer {

using Kind = Piece::Kind;

namespace {

// No two drawings of a file may have the same id.
std::shared_ptr<const Embedded> withNewDrawingIds(Embedded object, Document& document)
{
    // The \K drops what was matched so far, so the match is the digits alone and the replacement
    // leaves the rest of the tag untouched.
    static const QRegularExpression id(R"(<wp:docPr\b[^>]*?\sid=["']\K\d+)");
    for (std::string& markup : object.markup) {
        QString text = QString::fromStdString(markup);
        // The search resumes at the new id, which can't match again without another tag in front
        // of it.
        for (auto match = id.match(text); match.hasMatch(); match = id.match(text, match.capturedStart()))
            text.replace(match.capturedStart(), match.capturedLength(),
                         QString::fromStdString(document.newId()));
        markup = text.toStdString();
    }
    return std::make_shared<Embedded>(std::move(object));
}

} // namespace

// Makes the pieces of one pasting: everything that has an identity is made anew.
class Fragment::Paster {
public:
    // At home means in the part of the file that the fragment came from, where references to other
    // parts still hold.
    Paster(const Fragment& fragment, Story& story, Surroundings around)
        : m_fragment(fragment),
          m_story(story),
          m_around(std::move(around)),
          m_atHome(story.outermost().id() == fragment.m_origin)
    {
    }

    std::vector<Piece> pieces()
    {
        StyleSheet& styles = m_story.document().styles();
        for (const Style& style : m_fragment.m_styles) {
            // A style that the document already has under this id or name wins over the
            // fragment's.
            if (!styles.withId(style.id) && !styles.named(style.name))
                styles.add(style);
        }
        std::vector<Piece> pieces;
        // By value, since the fragment must stay as it is for further pastings.
        for (Piece piece : m_fragment.m_pieces) {
            if (adapt(piece))
                pieces.push_back(std::move(piece));
        }
        return pieces;
    }

    // Once the references are in the story.
    void addNotes()
    {
        Document& document = m_story.document();
        for (const auto& [original, text] : m_fragment.m_notes) {
            // pieces() must have run, as it fills this map. A note whose reference was left out
            // has no copy here and gets no text.
            const auto copy = m_notes.find(original.get());
            if (copy == m_notes.end())
                continue;
            Surroundings around = m_around;
            around.container = nullptr;
            around.paragraphContainer = NewNoteContainer();
            // A note's text is a fragment of its own and goes through the same steps, but as a
            // whole note it may keep its number.
            Paster paster(text, document.notes(original->type), around);
            paster.m_isWholeNote = true;
            AddNoteText(document, copy->second, paster.pieces());
        }
    }

private:
    // False for a piece that can't go here.
    bool adapt(Piece& piece)
    {
        piece.container = piece.isMark() ? containerFor(piece.container.get()) : m_around.container;
        if (piece.isMark()) {
            piece.markup = nullptr;
            piece.note = nullptr;
            // `container` is the new one by now. Section settings survive only in the same part of
            // the file and outside any container.
            if (!m_atHome || piece.container)
                piece.section = nullptr;
        } else if (piece.field) {
            // A field's beginning, separator and end each come by here and must end up with the
            // same new Field.
            piece.field = copyOf(m_fields, piece.field, [] { return Field{}; });
        } else if (piece.bookmark) {
            return adaptBookmark(piece);
        } else if (!m_fragment.fitsInto(m_story, piece)) {
            return false;
        } else if (piece.note) {
            piece.markup = nullptr;
            piece.note = copyOf(m_notes, piece.note,
                                [&] { return Note{piece.note->type, m_story.document().newId()}; });
        } else if (piece.embedded && piece.embedded->refersToParts && !m_atHome) {
            // Only the picture and its size are carried over, because the markup would refer to
            // parts that the target doesn't have. Objects without a picture were turned away by
            // fitsInto above.
            const Embedded& object = *piece.embedded;
            piece.embedded =
                std::make_shared<Embedded>(Embedded{object.picture, object.width, object.height});
        } else if (piece.embedded) {
            piece.embedded = withNewDrawingIds(*piece.embedded, m_story.document());
        }
        return piece.kind != Kind::NoteNumber || m_isWholeNote;
    }

    bool adaptBookmark(Piece& piece)
    {
        Document& document = m_story.document();
        // Both ends of a bookmark get the same answer, since nothing enters the story until all
        // the pieces are made.
        if (document.bookmarks().contains(piece.bookmark->name))
            return false;
        piece.markup = nullptr;
        piece.level = Piece::Level::InParagraph;
        piece.bookmark = copyOf(m_bookmarks, piece.bookmark,
                                [&] { return Bookmark{piece.bookmark->name, document.newId()}; });
        return true;
    }

    // Gives a paragraph its container at the new place. Outside the whole tables that is the
    // container of the surroundings, so cells of a table that was cut dissolve into plain
    // paragraphs there. Inside one, the container is copied and its parents after it, until one
    // lies in no whole table.
    ContainerPtr containerFor(const Container* original)
    {
        const auto isAround = [&](const Container* table) { return IsWithin(original, table); };
        if (std::ranges::none_of(m_fragment.m_wholeTables, isAround))
            return m_around.paragraphContainer;
        // The reference outlives the recursion below, which adds entries, because a std::map
        // doesn't move its elements.
        ContainerPtr& copy = m_containers[original];
        if (!copy) {
            Container container = *original;
            container.parent = containerFor(original->parent.get());
            copy = std::make_shared<Container>(std::move(container));
        }
        return copy;
    }

    // Makes one copy for each original, found by its address. `make` runs only the first time, so
    // an object that several pieces share draws a single new id.
    template <class T, class Make>
    static std::shared_ptr<T> copyOf(std::map<const T*, std::shared_ptr<T>>& copies,
                                     const std::shared_ptr<T>& original, Make make)
    {
        std::shared_ptr<T>& copy = copies[original.get()];
        if (!copy)
            copy = std::make_shared<T>(make());
        return copy;
    }

    const Fragment& m_fragment;
    Story& m_story;
    Surroundings m_around;
    bool m_atHome;
    bool m_isWholeNote = false;
    std::map<const Field*, std::shared_ptr<Field>> m_fields;
    std::map<const Bookmark*, std::shared_ptr<Bookmark>> m_bookmarks;
    std::map<const Note*, std::shared_ptr<Note>> m_notes;
    std::map<const Container*, ContainerPtr> m_containers;
};

// Keeps the pieces of the span that make sense by themselves. Markup goes, as do the characters of
// a field that the span cuts; bookmarks come only when whole and not empty.
Fragment::Fragment(const Story& story, Span span) : m_origin(story.outermost().id())
{
    const Document& document = story.document();
    const auto isWholeBookmark = [&](const Piece& piece) {
        return piece.bookmark && piece.bookmark->isPresent() && !piece.bookmark->span().empty() &&
               span.contains(piece.bookmark->span());
    };
    const auto continuesAt = [&](int position, const Container* table) {
        return story.pieceAt(position) && IsWithin(story.markAt(position)->item.container.get(), table);
    };

    Excerpt excerpt = story.excerpt(span);
    // Bookmark points at the very edges of the span are found in `before` and `after` rather than
    // inside.
    std::ranges::copy_if(excerpt.before, std::back_inserter(m_pieces), isWholeBookmark);
    int position = span.start;
    int skippedUpTo = 0; // The code of a field that is cut through.
    for (Piece& piece : excerpt.inside) {
        const int start = std::exchange(position, position + piece.length());
        const bool isCutField = piece.field && !span.contains(piece.field->whole());
        // With a field's beginning at 10, separator at 20 and end at 25, the span 5 to 23 gives 20
        // here: the code is skipped and the result's 21 and 22 are kept as plain text.
        if (isCutField && piece.kind == Kind::FieldBegin)
            skippedUpTo = std::max(skippedUpTo, piece.field->code().end);
        if (piece.bookmark ? !isWholeBookmark(piece) : isCutField || piece.isMarkup() || start < skippedUpTo)
            continue;

        keepStyle(document.styles(), piece.format->style);
        if (piece.kind == Kind::NoteReference)
            m_notes.emplace_back(
                piece.note, Fragment(document.notes(piece.note->type), WholeNote(document, *piece.note)));
        if (piece.isMark()) {
            keepStyle(document.styles(), piece.paragraph->style);
            const Container* table = Innermost(piece.container.get(), Container::Kind::Table);
            // A table is whole when neither the paragraph before the span nor the one after it
            // lies in it. The pointer stays valid because the mark stored below holds the
            // container.
            if (table && std::ranges::count(m_wholeTables, table) == 0 &&
                !continuesAt(span.start - 1, table) && !continuesAt(span.end, table))
                m_wholeTables.push_back(table);
        }
        m_pieces.push_back(std::move(piece));
    }
    std::ranges::copy_if(excerpt.after, std::back_inserter(m_pieces), isWholeBookmark);
}

void Fragment::keepStyle(const StyleSheet& styles, const std::string& id)
{
    const Style* style = styles.withId(id);
    // The walk up the base styles ends at an unknown or default style, or at one already kept, so
    // even a circle of styles comes to an end.
    if (!style || style->isDefault || std::ranges::count(m_styles, id, &Style::id) > 0)
        return;
    m_styles.push_back(*style);
    keepStyle(styles, style->basedOn);
}

bool Fragment::fitsInto(const Story& story, const Piece& piece) const
{
    if (piece.kind == Kind::NoteReference)
        return story.type() == Word::StoryType::MainText;
    if (!piece.embedded)
        return true;
    const Embedded& object = *piece.embedded;
    const bool atHome = story.outermost().id() == m_origin;
    // A text frame's story exists once, so such an object can only go back into the very story
    // that holds it.
    if (!object.frames.empty())
        return atHome && object.frames.front()->host() == &story;
    return atHome || !object.refersToParts || object.picture;
}

bool Fragment::fitsInto(const Story& story) const
{
    return std::ranges::all_of(m_pieces, [&](const Piece& piece) { return fitsInto(story, piece); }) &&
           std::ranges::all_of(m_notes, [&](const auto& note) {
               return note.second.fitsInto(story.document().notes(note.first->type));
           });
}

Span Fragment::paste(Story& story, Span span) const
{
    const UndoStack::Step step(story.document().undoStack(), {});
    // Clearing can change the span and what surrounds it, so the surroundings are read afterwards.
    span = ClearAcrossContainers(story, span);
    const Surroundings around(story, span);
    Paster paster(*this, story, around);
    std::vector<Piece> pieces = paster.pieces();

    // The text in front must not become part of a table's first cell.
    const auto firstMark = std::ranges::find_if(pieces, &Piece::isMark);
    // If the pasted text opens inside a table, a caret at 12 in a paragraph that starts at 10
    // needs a mark first; a caret at 10 doesn't.
    if (firstMark != pieces.end() && firstMark->container != around.paragraphContainer &&
        story.paragraphAt(span.start).start < span.start)
        pieces.insert(pieces.begin(), around.piece(Kind::ParagraphMark));

    const Span pasted = Replace(story, span, std::move(pieces));
    paster.addNotes();
    return pasted;
}

} // namespace Writer

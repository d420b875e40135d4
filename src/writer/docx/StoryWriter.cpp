/*
 * Turns the pieces of a story back into the XML of a Word part, appended to one output string.
 * write() gathers pieces until it meets a paragraph mark, writes those that stand in front of the
 * paragraph, moves to the mark's containers and then writes the paragraph, either as the source it
 * was read from or piece by piece. m_open holds the containers that are open between paragraphs,
 * while writeParagraph() keeps a path of its own for those inside one. The counts of open field
 * codes and of notes run on from paragraph to paragraph and write() doesn't reset them, so each
 * story needs a new writer.
 */
#include "writer/docx/StoryWriter.h"

#include "foundation/xml/CXmlWriter.h"
#include "writer/docx/SpecialCharacters.h"
#include "writer/model/Document.h"
#include "writer/model/Notes.h"

#include <QMimeDatabase>

#include <cmath>

namespace Writer {

namespace {

using Kind = Piece::Kind;
using Level = Piece::Level;

// Only the pic prefix is declared here, so w, wp, a and r have to be declared around it. The size
// and the id each stand in several places and are filled from one argument, so that they agree.
constexpr const char* kPicture =
    R"(<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="%1" cy="%2"/>)"
    R"(<wp:docPr id="%3" name="Picture %3"/><a:graphic>)"
    R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
    R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr>)"
    R"(<pic:cNvPr id="%3" name="Picture %3"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="%4"/>)"
    R"(<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>)"
    R"(<a:ext cx="%1" cy="%2"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>)"
    R"(</a:graphicData></a:graphic></wp:inline></w:drawing>)";

std::string noteElement(Word::StoryType type)
{
    return type == Word::StoryType::Footnotes ? "w:footnote" : "w:endnote";
}

bool holdsEditedFrame(const Piece* piece)
{
    return piece->embedded && std::ranges::any_of(piece->embedded->frames, &Story::isEdited);
}

// Whether the field that begins there can still be written as the one element that it was read from.
bool isIntactElement(std::span<const Piece* const> pieces)
{
    // The pieces run from the field's begin to the end of the paragraph, so a field that ends in a
    // later paragraph is never intact.
    const Piece& begin = *pieces.front();
    const Container* element = begin.container.get();
    if (!element || element->field.lock() != begin.field || !begin.markup)
        return false;
    // Collects the text up to the field's first own character after the begin. For begin, "PAGE",
    // separator, "3", end it is "PAGE": a new result "4" leaves the element intact, but a code
    // changed to "NUMPAGES" doesn't, since the code stands in the element's opening markup.
    std::wstring code;
    bool inCode = true;
    for (const Piece* piece : pieces.subspan(1)) {
        if (piece->length() > 0 && !IsWithin(piece->container.get(), element))
            return false;
        if (piece->field == begin.field && piece->kind == Kind::FieldEnd)
            return code == element->code;
        inCode &= piece->field != begin.field;
        if (inCode)
            code += piece->text;
    }
    return false;
}

} // namespace

void StoryWriter::write(const Story& story)
{
    m_story = &story;
    Pieces pieces;
    for (const PieceNode* node = story.first(); node; node = node->next()) {
        const PlacedPiece& piece = node->item;
        if (!piece.isMark()) {
            pieces.push_back(&piece);
            continue;
        }
        // Has to come before the paragraph's containers are entered, because these pieces may
        // belong in one that is still open from the paragraph before. It also removes them from
        // `pieces`, so that writeParagraph() doesn't write them again.
        writeBetweenParagraphs(pieces, piece.container.get());
        enter(m_open, PathTo(piece.container.get()));
        writeParagraph(pieces, piece);
        // Counted only after the paragraph, since enter() uses the count to find the note whose
        // container it opens.
        m_notesWritten += piece.note != nullptr;
        pieces.clear();
    }
    writeBetweenParagraphs(pieces, nullptr);
    enter(m_open, {});
}

// Takes out of a paragraph's pieces those that stand in front of it. Their containers may have been deleted.
void StoryWriter::writeBetweenParagraphs(Pieces& pieces, const Container* next)
{
    // Carried from piece to piece, so they must be visited in order. A bookmark behind the first
    // piece of the paragraph's own content stays in the paragraph; other pieces of this level are
    // moved out wherever they stand.
    bool isLeading = true;
    std::erase_if(pieces, [&](const Piece* piece) {
        isLeading &= piece->level == Level::BetweenParagraphs;
        if (piece->level != Level::BetweenParagraphs || (piece->bookmark && !isLeading))
            return false;
        const Container* own = piece->container.get();
        const Container* current = m_open.empty() ? nullptr : m_open.back();
        // A container counts as still there if the last open one or the next paragraph's lies in
        // it. When it is gone, its markup goes with it, but a bookmark is kept and written where
        // the next paragraph will be, so that its other end keeps its partner.
        const bool isAlive = IsWithin(current, own) || IsWithin(next, own);
        if (!isAlive && !piece->bookmark)
            return true;
        // Going to its container must not close one that the next paragraph is still in.
        const bool staysInside = std::ranges::all_of(
            m_open, [&](const Container* open) { return !IsWithin(next, open) || IsWithin(own, open); });
        enter(m_open, PathTo(isAlive && staysInside ? own : next));
        writePiece(*piece);
        return true;
    });
}

void StoryWriter::writeParagraph(const Pieces& pieces, const PlacedPiece& mark)
{
    const auto namesRenumberedNote = [&](const Piece* piece) {
        return piece->kind == Kind::NoteReference && m_noteIds.changes(*piece->note);
    };
    // The source holds the old text of frames and the old ids of notes, so a change to either
    // rules it out even if the paragraph itself is untouched.
    if (mark.source && std::ranges::none_of(pieces, holdsEditedFrame) &&
        std::ranges::none_of(pieces, namesRenumberedNote)) {
        m_output += *mark.source;
        // A field code may begin here and go on in the next paragraph, so the depth is kept up
        // although no piece is written.
        for (const Piece* piece : pieces)
            m_openCodes += piece->codeDepth();
        return;
    }

    m_output += mark.markup ? *mark.markup : "<w:p>";
    // The section's properties go inside those of the paragraph, so this markup bypasses the
    // cache, whose key has no section.
    if (mark.section) {
        m_output += m_formats.write(*mark.paragraph, m_formats.write(*mark.format, true), *mark.section);
    } else {
        m_output += paragraphFormat(*mark.paragraph, *mark.format);
    }

    Path open;
    // The field elements that are being written as elements, innermost last. skippedCode is set
    // while the code of one is passed over, because the element's opening already has it.
    Path intact;
    const Field* skippedCode = nullptr;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const Piece& piece = *pieces[index];
        if (piece.kind == Kind::FieldBegin && isIntactElement(std::span(pieces).subspan(index))) {
            intact.push_back(piece.container.get());
            skippedCode = piece.field.get();
        }
        // The element's tags take the place of the field's begin, separator and end, so these
        // aren't written as characters.
        const bool isOfElement = !intact.empty() && piece.field && intact.back()->field.lock() == piece.field;
        // A piece without length goes into whatever it lies in, so that it cuts no element in two.
        const bool staysPut =
            piece.length() == 0 && (!intact.empty() || piece.level == Level::BetweenParagraphs);
        if (!staysPut) {
            Path path = PathTo(piece.container.get());
            // The element of a field that is no longer intact isn't opened. Its content then lies
            // directly in the outer containers, and the field is written with field characters.
            std::erase_if(path, [&](const Container* container) {
                return container->kind == Container::Kind::FieldElement &&
                       std::ranges::count(intact, container) == 0;
            });
            enter(open, path);
        }
        // Pieces without length are written even within a skipped code, since the element's
        // opening doesn't stand for them.
        if (!isOfElement && (!skippedCode || piece.length() == 0))
            writePiece(piece);
        // Added after the piece is written, so that it bears on what follows the piece.
        m_openCodes += piece.codeDepth();
        if (isOfElement && piece.kind != Kind::FieldBegin)
            skippedCode = nullptr;
        if (isOfElement && piece.kind == Kind::FieldEnd)
            intact.pop_back();
    }
    enter(open, {});
    m_output += "</w:p>";
}

void StoryWriter::writePiece(const Piece& piece)
{
    if (piece.bookmark)
        return writeBookmark(piece);
    // A field character needs a run around it even if its piece came from an element, which has
    // another level.
    if (piece.level != Level::InRun && !piece.field)
        return writeRunContent(piece);
    m_output.append("<w:r>").append(runFormat(*piece.format));
    writeRunContent(piece);
    m_output += "</w:r>";
}

const std::string& StoryWriter::runFormat(const CharacterFormat& format)
{
    // Looked up by address first, which spares comparing whole formats. The formats have to
    // outlive this writer's work, or a new one at the same address would get the old markup. The
    // pointers into the second map stay valid as it grows, because an unordered_map doesn't move
    // its elements.
    const auto [known, isNew] = m_runFormats.try_emplace(&format);
    if (isNew) {
        const auto [alike, isNewAlike] = m_runFormatsAlike.try_emplace(format);
        if (isNewAlike)
            alike->second = m_formats.write(format);
        known->second = &alike->second;
    }
    return *known->second;
}

const std::string& StoryWriter::paragraphFormat(const ParagraphFormat& paragraph, const CharacterFormat& mark)
{
    const auto [known, isNew] = m_paragraphFormats.try_emplace({&paragraph, &mark});
    if (isNew) {
        // Both formats are in the key, as the mark's markup is nested in the paragraph's.
        const auto [alike, isNewAlike] = m_paragraphFormatsAlike.try_emplace({paragraph, mark});
        if (isNewAlike)
            alike->second = m_formats.write(paragraph, m_formats.write(mark, true));
        known->second = &alike->second;
    }
    return *known->second;
}

// Of what most often tells formats apart; the rest is left to their comparison.
std::size_t StoryWriter::FormatHash::operator()(const CharacterFormat& format) const
{
    const std::hash<std::string> hash;
    // The factors keep equal strings from cancelling out: without them, a style and a kept markup
    // with the same text would always give 0 for their part.
    return hash(format.style) ^ hash(format.kept) * 31 ^ std::hash<std::optional<float>>()(format.size) * 131;
}

std::size_t
StoryWriter::FormatHash::operator()(const std::pair<ParagraphFormat, CharacterFormat>& formats) const
{
    const std::hash<std::string> hash;
    return hash(formats.first.style) ^ hash(formats.first.kept) * 31 ^ (*this)(formats.second) * 131;
}

void StoryWriter::writeRunContent(const Piece& piece)
{
    // The order matters. A note reference that has markup uses it only while its id is unchanged;
    // otherwise it falls through to the branch that builds it with the new id.
    if (piece.field)
        writeFieldCharacter(piece);
    else if (piece.embedded)
        writeObject(*piece.embedded);
    else if (piece.markup && (piece.kind != Kind::NoteReference || !m_noteIds.changes(*piece.note)))
        m_output += *piece.markup;
    else if (piece.kind == Kind::NoteReference)
        m_output += '<' + noteElement(piece.note->type) + "Reference" +
                    XmlAttribute("w:id", m_noteIds.of(*piece.note)) + "/>";
    else if (piece.kind == Kind::NoteNumber)
        m_output += '<' + noteElement(m_story->type()) + "Ref/>";
    else
        writeText(piece.text);
}

void StoryWriter::writeText(std::wstring_view text)
{
    // Text in a field's code needs another element than text that is shown.
    const std::string element = m_openCodes > 0 ? "w:instrText" : "w:t";
    const auto specialFor = [](wchar_t character) {
        return character < L' '
                   ? std::ranges::find(kSpecialCharacters, character, &SpecialCharacter::character)
                   : std::end(kSpecialCharacters);
    };
    // Each round takes one special character or the text up to the next one. If the table has the
    // tab, "a\tb" becomes a text element, the tab's element and another text element. Only
    // characters below the space are looked up, so a table entry above that would never be found.
    // Empty text writes nothing.
    while (!text.empty()) {
        const auto special = std::ranges::find_if(
            text, [&](wchar_t c) { return specialFor(c) != std::end(kSpecialCharacters); });
        if (special == text.begin()) {
            const SpecialCharacter& found = *specialFor(*special);
            m_output += '<' + std::string(found.element) +
                        (found.type.empty() ? "" : XmlAttribute("w:type", found.type)) + "/>";
            text.remove_prefix(1);
            continue;
        }
        m_output += '<' + element + " xml:space=\"preserve\">";
        m_output += MakeEscaped(Common::ToUTF8({text.begin(), special}));
        m_output += "</" + element + '>';
        text = {special, text.end()};
    }
}

void StoryWriter::writeFieldCharacter(const Piece& piece)
{
    // Markup at another level isn't that of a character in a run, so the character is then built
    // anew.
    if (piece.markup && piece.level == Level::InRun) {
        m_output += *piece.markup;
        return;
    }
    const char* type = piece.kind == Kind::FieldBegin ? "begin"
                       : piece.kind == Kind::FieldEnd ? "end"
                                                      : "separate";
    m_output.append("<w:fldChar w:fldCharType=\"")
        .append(type)
        .append(piece.locked ? "\" w:fldLock=\"1\"" : "\"");
    if (piece.data) {
        const QByteArray encoded = QByteArray::fromStdString(*piece.data).toBase64();
        m_output.append("><w:fldData xml:space=\"preserve\">")
            .append(encoded.constData())
            .append("</w:fldData></w:fldChar>");
    } else {
        m_output += "/>";
    }
}

void StoryWriter::writeBookmark(const Piece& piece)
{
    const Bookmark& bookmark = *piece.bookmark;
    if (!bookmark.isPresent())
        return;
    if (piece.markup)
        m_output += *piece.markup;
    else if (piece.kind == Kind::BookmarkStart)
        m_output += "<w:bookmarkStart" + XmlAttribute("w:id", bookmark.id) +
                    XmlAttribute("w:name", bookmark.name) + "/>";
    else
        m_output += "<w:bookmarkEnd" + XmlAttribute("w:id", bookmark.id) + "/>";
}

void StoryWriter::writeObject(const Embedded& object)
{
    if (object.markup.empty())
        return writeNewPicture(object);
    // Markup and frames alternate, beginning with markup: with three parts and two frames, each
    // frame goes between two parts.
    for (std::size_t index = 0; index < object.markup.size(); ++index) {
        m_output += object.markup[index];
        // A frame is a story of its own. A separate writer keeps its open containers, field codes
        // and note count apart from those around it, while the output is shared.
        if (index < object.frames.size())
            StoryWriter(m_package, m_part, m_formats, m_noteIds, m_output).write(*object.frames[index]);
    }
}

void StoryWriter::writeNewPicture(const Embedded& object)
{
    // The type comes from the picture's bytes, and both the suffix and the content type follow
    // from it. fromRawData() doesn't copy, so the bytes must last through the call.
    const QMimeType type = QMimeDatabase().mimeTypeForData(
        QByteArray::fromRawData(object.picture->data(), object.picture->size()));
    const std::string name = "word/media/picture." + type.preferredSuffix().toStdString();
    const std::string id = m_package.add(m_part, "image", name, type.name().toStdString(), object.picture).id;
    const auto units = [](float points) {
        return QString::number(std::llround(points * kDrawingUnitsPerPoint));
    };
    m_output += QString(kPicture)
                    .arg(units(object.width), units(object.height),
                         QString::fromStdString(m_story->document().newId()), QString::fromStdString(id))
                    .toStdString();
}

// Closes and opens containers until `wanted` are the open ones. One without markup is a new note's.
void StoryWriter::enter(Path& open, const Path& wanted)
{
    // Only what differs is closed and opened. From A, B, C to A, D, the shared length is 1: C and
    // B are closed, innermost first, and D is opened.
    const std::size_t shared = std::ranges::mismatch(open, wanted).in1 - open.begin();
    for (; open.size() > shared; open.pop_back())
        m_output +=
            open.back()->closing.empty() ? "</" + noteElement(m_story->type()) + '>' : open.back()->closing;
    for (const Container* container : std::span(wanted).subspan(shared)) {
        open.push_back(container);
        const std::shared_ptr<Note> note =
            container->kind == Container::Kind::Note && (m_story->type() == Word::StoryType::Footnotes ||
                                                         m_story->type() == Word::StoryType::ClosingNotes)
                ? NoteNumbered(*m_story, m_notesWritten)
                : nullptr;
        // A container without an opening must be a note's in a story of notes, since its id is
        // read from `note`. One that was read gets a new opening only if its id changes.
        if (container->opening.empty() || (note && m_noteIds.changes(*note)))
            m_output += '<' + noteElement(m_story->type()) + XmlAttribute("w:id", m_noteIds.of(*note)) + '>';
        else
            m_output += container->opening;
    }
}

} // namespace Writer

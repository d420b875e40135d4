/*
 * Flattens the element tree of one story into a row of pieces: text, marks, field characters,
 * objects and markup kept as it was. readText and readNotes are the ways in; readBlock goes down
 * through tables and other containers to the paragraphs, and readInline and readRunContent through
 * what a paragraph holds. Pieces wait in m_pieces, because a field or bookmark may turn out to
 * have no end and must then become markup; finish settles that and moves them to the story. The
 * context is shared between readers: the main text has to be read before the notes, since its
 * references create the notes that readNotes looks for.
 */
#include "writer/docx/StoryReader.h"

#include "foundation/text/Utf8.h"
#include "writer/docx/SpecialCharacters.h"
#include "writer/model/FieldCode.h"

#include <span>

namespace Writer {

namespace {

using Common::UTF8ToWide;
using Kind = Piece::Kind;
using Level = Piece::Level;

// Elements that are opened up, so that what they hold becomes pieces of its own. One that isn't
// listed is kept whole as markup, or as an object. w:hyperlink and w:fldSimple are here as well
// for the case where isFieldElement refuses them.
constexpr std::pair<std::string_view, Container::Kind> kContainers[] = {
    {"w:tbl", Container::Kind::Table},
    {"w:tr", Container::Kind::Row},
    {"w:tc", Container::Kind::Cell},
    {"w:footnote", Container::Kind::Note},
    {"w:endnote", Container::Kind::Note},
    {"w:comment", Container::Kind::Note},
    {"w:sdt", Container::Kind::ContentControl},
    {"w:sdtContent", Container::Kind::Other},
    {"w:ins", Container::Kind::Insertion},
    {"w:moveTo", Container::Kind::Insertion},
    {"w:customXml", Container::Kind::Other},
    {"w:smartTag", Container::Kind::Other},
    {"w:dir", Container::Kind::Other},
    {"w:bdo", Container::Kind::Other},
    {"w:hyperlink", Container::Kind::Other},
    {"w:fldSimple", Container::Kind::Other},
};
// Compared without the prefix, so that mc:AlternateContent and w:drawing are both found.
constexpr std::string_view kObjects[] = {"drawing", "pict", "object", "AlternateContent", "sym", "ruby"};
// These become Kind::Markup, where other markup becomes Kind::LastingMarkup. keepsFieldsWithin
// passes over them, as their content is never read into pieces.
constexpr std::string_view kDisposable[] = {"w:del", "w:moveFrom", "w:proofErr", "w:lastRenderedPageBreak"};

// Copies the bytes, so that a piece can outlive the tree whose text it was taken from.
SharedBytes share(std::string_view bytes)
{
    return std::make_shared<const std::string>(bytes);
}

bool isAmong(std::string_view name, std::span<const std::string_view> names)
{
    return std::ranges::find(names, name) != names.end();
}

std::optional<Container::Kind> containerKind(const XmlElement& element)
{
    return ValueNamed(kContainers, element.name);
}

// Looks only through containers. A paragraph in a text box inside a drawing doesn't count, and a
// table without any paragraph is kept as markup by readBlock.
bool holdsParagraph(const XmlElement& element)
{
    return element.name == "w:p" ||
           (containerKind(element) && std::ranges::any_of(element.children, holdsParagraph));
}

// The children that follow those which describe the element itself.
std::span<const XmlElement> contentOf(const XmlElement& element)
{
    // Searches from the back, so the content starts after the last describing child: for w:tblPr,
    // w:tblGrid, w:tr, w:tr it is the two rows. When no child describes the element, base() is the
    // beginning and all the children are content.
    const auto last =
        std::find_if(element.children.rbegin(), element.children.rend(), [](const XmlElement& child) {
            return child.name.ends_with("Pr") || child.name == "w:tblPrEx" || child.name == "w:tblGrid" ||
                   child.name == "w:fldData";
        });
    return {last.base(), element.children.end()};
}

// A citation is tested first and so wins over a bibliography. A control without properties is an
// ordinary one.
Container::Kind kindOfContentControl(const XmlElement* properties)
{
    const XmlElement* gallery = properties ? properties->descendant("docPartGallery") : nullptr;
    if (properties && properties->child("w:citation"))
        return Container::Kind::Citation;
    if ((properties && properties->child("w:bibliography")) ||
        (gallery && gallery->attribute("w:val") == "Bibliographies"))
        return Container::Kind::Bibliography;
    return Container::Kind::ContentControl;
}

// The element must be in kContainers, as its kind is taken unchecked; callers make sure of that.
Container describeContainer(const XmlElement& element, const ContainerPtr& parent)
{
    constexpr double kMostColumns = 64;
    Container container{*containerKind(element), parent, element.opening(), element.closing()};
    // Whatever contentOf leaves out goes into the opening word for word, so opening and content
    // together still cover all the children.
    for (const XmlElement& child :
         std::span(element.children).first(element.children.size() - contentOf(element).size()))
        container.opening += child.markup;
    if (container.kind == Container::Kind::ContentControl)
        container.kind = kindOfContentControl(element.child("w:sdtPr"));
    if (const XmlElement* grid = element.child("w:tblGrid")) {
        for (const XmlElement& column : grid->children) {
            // A missing or negative width counts as 0. Widths are in twips, so 1440 gives 72
            // points.
            if (column.name == "w:gridCol")
                container.columnWidths.push_back(std::max(column.number("w:w").value_or(0), 0.0) /
                                                 kTwipsPerPoint);
        }
    }
    const XmlElement* properties = element.child("w:tcPr");
    // Clamped while still a double, because turning one that is out of range into an int is
    // undefined. A span of 0 becomes 1, and one of 200 becomes 64.
    if (const XmlElement* span = properties ? properties->child("w:gridSpan") : nullptr)
        container.columnSpan =
            static_cast<int>(std::clamp(span->number("w:val").value_or(1), 1.0, kMostColumns));
    return container;
}

// Follows the field characters below an element: false when one belongs to a field begun outside it.
bool keepsFieldsWithin(const XmlElement& element, int& depth)
{
    if (element.name == "w:fldChar") {
        const auto type = element.attribute("w:fldCharType");
        // A begin counts before the test and an end after it, so both belong to their own field.
        // For begin, separate, end the depth is 1, 1 and then 0, and all three pass; an end on its
        // own finds depth 0 and fails.
        depth += type == "begin";
        const bool isOwn = depth > 0;
        depth -= type == "end";
        return isOwn;
    }
    // Text boxes are passed over because a reader of their own reads them, with its own open
    // fields.
    return isAmong(element.name, kDisposable) || element.name == "w:txbxContent" ||
           std::ranges::all_of(element.children,
                               [&](const XmlElement& child) { return keepsFieldsWithin(child, depth); });
}

// The depth must also be back at 0, so a field that begins inside and ends outside is refused too.
// Such an element is read as a plain container, since its own begin and end would otherwise
// overlap those of the other field.
bool isFieldElement(const XmlElement& element)
{
    int depth = 0;
    return (element.name == "w:hyperlink" || element.name == "w:fldSimple") &&
           keepsFieldsWithin(element, depth) && depth == 0;
}

void readFieldState(const XmlElement& element, Piece& begin)
{
    const auto locked = element.attribute("w:fldLock");
    begin.locked = locked == "1" || locked == "true" || locked == "on";
    if (const XmlElement* data = element.child("w:fldData"))
        begin.data = share(QByteArray::fromBase64(QByteArray::fromStdString(data->text)).toStdString());
}

// A carriage return would end the paragraph.
std::wstring textOf(std::string_view utf8)
{
    std::wstring text = UTF8ToWide(utf8);
    std::ranges::replace(text, Word::kParagraphMark, L'\n');
    return text;
}

// For pieces that carry their markup already, as field characters and bookmarks do. The text has
// to go, or a field character without a partner would stay in the story. Container and level are
// left alone.
void turnIntoMarkup(Piece& piece)
{
    piece.kind = Kind::LastingMarkup;
    piece.text.clear();
    piece.field = nullptr;
    piece.bookmark = nullptr;
}

// Goes by the local name, so it gathers the text of formulas and drawings as well as that of w:t.
void collectText(const XmlElement& element, std::wstring& text)
{
    if (element.localName() == "t")
        text += UTF8ToWide(element.text);
    for (const XmlElement& child : element.children)
        collectText(child, text);
}

struct FrameContent {
    const XmlElement* element;
    bool isFallback; // A second copy, for programs that can't read the first.
};

// Frames come in the order of the markup, which readObject needs to cut it. It doesn't look inside
// a frame that it has found: boxes nested there are left to the reader of that frame.
void collectFrames(const XmlElement& element, bool isFallback, std::vector<FrameContent>& frames)
{
    for (const XmlElement& child : element.children) {
        if (child.name == "w:txbxContent" && std::ranges::any_of(child.children, holdsParagraph))
            frames.push_back({&child, isFallback});
        else
            collectFrames(child, isFallback || child.localName() == "Fallback", frames);
    }
}

// An extent is in drawing units, 12700 to a point, so 914400 gives 72 points. Embedded objects may
// give twips instead. With neither, the size stays as it was.
void readSize(const XmlElement& element, Embedded& object)
{
    if (const XmlElement* extent = element.descendant("extent")) {
        object.width = extent->number("cx").value_or(0) / kDrawingUnitsPerPoint;
        object.height = extent->number("cy").value_or(0) / kDrawingUnitsPerPoint;
    } else if (element.number("w:dxaOrig")) {
        object.width = *element.number("w:dxaOrig") / kTwipsPerPoint;
        object.height = element.number("w:dyaOrig").value_or(0) / kTwipsPerPoint;
    }
}

} // namespace

void StoryReader::readText(const XmlElement& parent)
{
    // The closing section is set aside so that a paragraph added below comes before it.
    const XmlElement* section = !parent.children.empty() && parent.children.back().name == "w:sectPr"
                                    ? &parent.children.back()
                                    : nullptr;
    for (const XmlElement& child : parent.children) {
        if (&child != section)
            readBlock(child, nullptr);
    }
    // There must be a paragraph to type in at the end, and not in a table.
    const auto lastMark = std::find_if(m_pieces.rbegin(), m_pieces.rend(), std::mem_fn(&Piece::isMark));
    if (m_story.type() == Word::StoryType::MainText &&
        (lastMark == m_pieces.rend() || Innermost(lastMark->container.get(), Container::Kind::Cell))) {
        // The added mark has no source, but still needs an entry in m_sources: finish takes one
        // from there for each mark.
        m_pieces.push_back(
            {.kind = Kind::ParagraphMark, .text = {Word::kParagraphMark}, .paragraph = PlainParagraph()});
        m_sources.emplace_back();
    }
    if (section)
        readBlock(*section, nullptr);
    finish();
}

// Separators, and notes that nothing refers to, come first and stay markup.
void StoryReader::readNotes(const XmlElement& root)
{
    // Sorted by where the main text refers to the notes, whatever their order in the part. A
    // second note with the same reference isn't taken in, and stays markup.
    std::map<int, std::pair<const XmlElement*, std::shared_ptr<Note>>> byReference;
    for (const XmlElement& child : root.children) {
        const auto found =
            m_context.notes.find({m_story.type(), std::string(child.attribute("w:id").value_or(""))});
        const std::shared_ptr<Note> note = found == m_context.notes.end() ? nullptr : found->second;
        if (!note || !child.child("w:p") ||
            !byReference.try_emplace(PositionOf(note->reference), &child, note).second)
            readMarkup(child, nullptr, Level::BetweenParagraphs);
    }
    for (const auto& [position, entry] : byReference) {
        readBlock(*entry.first, nullptr);
        // The last mark is surely one of this note, since only notes with a paragraph of their own
        // are in the map.
        std::find_if(m_pieces.rbegin(), m_pieces.rend(), std::mem_fn(&Piece::isMark))->note = entry.second;
    }
    finish();
}

void StoryReader::readBlock(const XmlElement& element, const ContainerPtr& container)
{
    if (element.name == "w:p") {
        readParagraph(element, container);
    } else if (holdsParagraph(element)) {
        const ContainerPtr inner = std::make_shared<Container>(describeContainer(element, container));
        for (const XmlElement& child : contentOf(element))
            readBlock(child, inner);
        // A field can't run on from one note into the next, so an end in a later note mustn't find
        // a begin in this one.
        if (inner->kind == Container::Kind::Note)
            giveUpOpenFields();
    } else {
        readMarkup(element, container, Level::BetweenParagraphs);
    }
}

void StoryReader::readParagraph(const XmlElement& element, const ContainerPtr& container)
{
    const XmlElement* properties = element.child("w:pPr");
    for (const XmlElement& child : element.children) {
        // Inline pieces start with no container. The one around the paragraph is kept on its mark
        // alone, so a walk up from a piece of text doesn't reach the cell.
        if (&child != properties)
            readInline(child, nullptr);
    }

    Piece mark{.kind = Kind::ParagraphMark,
               .text = {Word::kParagraphMark},
               .container = container,
               .paragraph = PlainParagraph()};
    if (!element.attributes.empty())
        mark.markup = share(element.opening());
    if (properties) {
        // Formats are kept by the exact markup of their properties, so paragraphs written alike
        // share one object and the properties are read once.
        ParagraphFormatPtr& format = m_context.paragraphFormats[properties->markup];
        if (!format)
            format = std::make_shared<ParagraphFormat>(m_context.formats.readParagraph(properties));
        mark.paragraph = format;
        mark.format = characterFormat(properties->child("w:rPr"));
        if (const XmlElement* section = properties->child("w:sectPr");
            section && m_story.type() == Word::StoryType::MainText)
            mark.section = share(section->markup);
    }
    // The mark comes after the text that it ends. Its source must be added along with it, as the
    // two lists are matched by order alone.
    m_pieces.push_back(std::move(mark));
    m_sources.push_back(share(element.markup));
}

void StoryReader::readInline(const XmlElement& element, const ContainerPtr& container)
{
    Facts& facts = m_story.document().facts;
    if (element.name == "w:r") {
        const XmlElement* properties = element.child("w:rPr");
        // Every child of the run gets its own copy, with the same format and container.
        const Piece piece{.format = characterFormat(properties), .container = container};
        for (const XmlElement& child : element.children) {
            if (&child != properties)
                readRunContent(child, piece);
        }
    } else if (isFieldElement(element)) {
        // Has to be tested before containerKind, which knows both of these elements too.
        readFieldElement(element, container);
    } else if (containerKind(element)) {
        const ContainerPtr inner = std::make_shared<Container>(describeContainer(element, container));
        facts.hasTrackedChanges |= inner->kind == Container::Kind::Insertion;
        const std::size_t count = m_pieces.size();
        for (const XmlElement& child : contentOf(element))
            readInline(child, inner);
        // Nothing came of the content, so no piece would refer to the container and it would be
        // lost. The whole element is kept as markup instead.
        if (m_pieces.size() == count)
            readMarkup(element, container, Level::InParagraph);
    } else if (element.localName() == "oMath" || element.localName() == "oMathPara") {
        m_pieces.push_back({.kind = Kind::Object,
                            .level = Level::InParagraph,
                            .text = {Word::kObjectCharacter},
                            .container = container,
                            .embedded = readObject(element)});
    } else {
        facts.hasTrackedChanges |= element.name == "w:del" || element.name == "w:moveFrom";
        facts.isMaster |= element.name == "w:subDoc";
        readMarkup(element, container, Level::InParagraph);
    }
}

void StoryReader::readFieldElement(const XmlElement& element, const ContainerPtr& parent)
{
    const auto field = std::make_shared<Field>();
    // Filled in completely before it is shared with the pieces below.
    Container container = describeContainer(element, parent);
    container.kind = Container::Kind::FieldElement;
    container.field = field;
    container.code = element.name == "w:hyperlink" ? codeOfHyperlink(element)
                                                   : textOf(element.attribute("w:instr").value_or(""));
    const ContainerPtr inner = std::make_shared<Container>(std::move(container));
    // This field isn't put into m_openFields. Its end is added below in any case, so
    // giveUpOpenFields has nothing to undo, and isFieldElement has made sure that fields inside it
    // close inside it.
    const auto add = [&](Kind kind, wchar_t character) -> Piece& {
        return m_pieces.emplace_back(Piece{.kind = kind,
                                           .level = Level::InParagraph,
                                           .text = {character},
                                           .container = inner,
                                           .field = field});
    };

    Piece& begin = add(Kind::FieldBegin, Word::kFieldBegin);
    begin.markup = share(inner->opening);
    readFieldState(element, begin);
    if (!inner->code.empty())
        m_pieces.push_back({.text = inner->code, .container = inner});
    add(Kind::FieldSeparator, Word::kFieldSeparator);
    for (const XmlElement& child : contentOf(element))
        readInline(child, inner);
    add(Kind::FieldEnd, Word::kFieldEnd);
}

// Builds the code that a field would have, from the address first and then the options. A link
// within the document has no relationship, so with an anchor "top" it gets just \l and the quoted
// name.
std::wstring StoryReader::codeOfHyperlink(const XmlElement& element) const
{
    std::wstring code = FieldCode::compose(Word::FieldType::Hyperlink, {});
    if (const Package::Relationship* address = relationship(element.localAttribute("id")))
        code += FieldCode::quoted(textOf(address->target)) + L' ';
    for (const auto& [attribute, option] :
         {std::pair{"w:anchor", L"\\l "}, std::pair{"w:tooltip", L"\\o "}}) {
        if (const auto value = element.attribute(attribute))
            code += option + FieldCode::quoted(textOf(*value)) + L' ';
    }
    return code;
}

// The piece comes with format and container set; each branch adds the rest. Empty text makes no
// piece.
void StoryReader::readRunContent(const XmlElement& element, Piece piece)
{
    if (element.name == "w:t" || element.name == "w:instrText") {
        piece.text = textOf(element.text);
        if (piece.text.empty())
            return;
    } else if (const wchar_t character = SpecialCharacterOf(element)) {
        piece.text = character;
    } else if (element.name == "w:fldChar") {
        return readFieldCharacter(element, std::move(piece));
    } else if (element.name == "w:footnoteReference" || element.name == "w:endnoteReference") {
        return readNoteReference(element, std::move(piece));
    } else if (isAmong(element.localName(), kObjects)) {
        piece.kind = Kind::Object;
        piece.text = Word::kObjectCharacter;
        piece.embedded = readObject(element);
    } else {
        piece.markup = share(element.markup);
        piece.kind = isAmong(element.name, kDisposable) ? Kind::Markup : Kind::LastingMarkup;
        if (element.name == "w:footnoteRef" || element.name == "w:endnoteRef") {
            piece.kind = Kind::NoteNumber;
            // The markup set above is kept, so the piece has both a character in the text and its
            // own element.
            piece.text = Word::kNoteMark;
        } else if (element.name == "w:br") {
            // A break that says more than a character can, such as one of type "column". As an
            // object it still shows as a line break and keeps its markup.
            piece.kind = Kind::Object;
            piece.text = Word::kLineBreak;
        }
    }
    m_pieces.push_back(std::move(piece));
}

void StoryReader::readFieldCharacter(const XmlElement& element, Piece piece)
{
    const auto type = element.attribute("w:fldCharType");
    piece.markup = share(element.markup);
    if (type == "begin") {
        piece.kind = Kind::FieldBegin;
        piece.text = Word::kFieldBegin;
        piece.field = std::make_shared<Field>();
        readFieldState(element, piece);
        // The position is that of this very piece, which is added at the end of the method.
        // Nothing may be added to m_pieces in between, nor taken from its front before finish.
        m_openFields.push_back({m_pieces.size()});
    } else if (type == "separate" && !m_openFields.empty() && !m_openFields.back().separator) {
        // Only the innermost open field is looked at, and only its first separator counts. With a
        // begin at position 4, a separator takes the Field of piece 4, and so does the end, which
        // then closes it.
        piece.kind = Kind::FieldSeparator;
        piece.text = Word::kFieldSeparator;
        piece.field = m_pieces[m_openFields.back().begin].field;
        m_openFields.back().separator = m_pieces.size();
    } else if (type == "end" && !m_openFields.empty()) {
        piece.kind = Kind::FieldEnd;
        piece.text = Word::kFieldEnd;
        piece.field = m_pieces[m_openFields.back().begin].field;
        m_openFields.pop_back();
    } else {
        // A second separator, or a separator or end without a begin.
        turnIntoMarkup(piece);
    }
    m_pieces.push_back(std::move(piece));
}

void StoryReader::readNoteReference(const XmlElement& element, Piece piece)
{
    const auto type =
        element.name == "w:footnoteReference" ? Word::StoryType::Footnotes : Word::StoryType::ClosingNotes;
    const std::string id(element.attribute("w:id").value_or(""));
    piece.markup = share(element.markup);
    piece.kind = Kind::LastingMarkup;
    const auto found = m_context.notes.find({type, id});
    // The notes must be listed in the context beforehand, with no Note yet. The first reference in
    // the main text creates it; a second one to the same id, or one in a text frame, stays markup.
    if (found != m_context.notes.end() && !found->second && m_story.type() == Word::StoryType::MainText) {
        piece.kind = Kind::NoteReference;
        piece.text = Word::kNoteMark;
        piece.note = found->second = std::make_shared<Note>(Note{type, id});
    }
    m_pieces.push_back(std::move(piece));
}

void StoryReader::readMarkup(const XmlElement& element, const ContainerPtr& container, Level level)
{
    Piece piece{.kind = isAmong(element.name, kDisposable) ? Kind::Markup : Kind::LastingMarkup,
                .level = level,
                .container = container,
                .markup = share(element.markup)};
    const std::string id(element.attribute("w:id").value_or(""));
    // A start whose id is already open stays markup, so an end has only one start to match.
    if (element.name == "w:bookmarkStart" && m_openBookmarks.emplace(id, m_pieces.size()).second) {
        piece.kind = Kind::BookmarkStart;
        piece.bookmark =
            std::make_shared<Bookmark>(Bookmark{UTF8ToWide(element.attribute("w:name").value_or("")), id});
    } else if (const auto start = m_openBookmarks.find(id);
               element.name == "w:bookmarkEnd" && start != m_openBookmarks.end()) {
        piece.kind = Kind::BookmarkEnd;
        piece.bookmark = m_pieces[start->second].bookmark;
        // Frees the id for a later bookmark. Those still here in finish have no end.
        m_openBookmarks.erase(start);
    }
    m_pieces.push_back(std::move(piece));
}

std::shared_ptr<const Embedded> StoryReader::readObject(const XmlElement& element)
{
    Embedded object;
    readSize(element, object);
    object.refersToParts = element.markup.find(" r:") != element.markup.npos;

    std::vector<FrameContent> frames;
    collectFrames(element, false, frames);
    std::vector<Story*> originals;
    std::size_t fallbacks = 0;
    // The markup is cut around the contents of the frames, leaving one slice more than there are
    // frames: for two, what is before the first, between them and after the second. This needs
    // content() to point into the markup of the element itself.
    const char* uncut = element.markup.data();
    for (const auto& [content, isFallback] : frames) {
        // This copy has no original left to match. It isn't cut out, so its text stays in the next
        // slice as it is.
        if (isFallback && fallbacks == originals.size())
            continue;
        if (!isFallback) {
            // Pointers to these stories are held while nested readers add more, so addStory
            // mustn't move the ones it has made.
            originals.push_back(&m_story.document().addStory(Word::StoryType::TextFrame, &m_story));
            StoryReader(m_context, *originals.back()).readText(*content);
        }
        // Copies are matched to originals by order: after frames A and B, the first copy gets the
        // story of A and the second that of B. Both places in the markup then share one story.
        object.frames.push_back(isFallback ? originals[fallbacks++] : originals.back());
        object.markup.emplace_back(uncut, content->content().data());
        uncut = content->content().data() + content->content().size();
    }
    object.markup.emplace_back(uncut, element.markup.data() + element.markup.size());
    // An object with frames gets neither picture nor label, as its text is in the stories.
    if (!object.frames.empty())
        return std::make_shared<Embedded>(std::move(object));

    // A picture that is only linked is never fetched.
    for (const auto& [name, attribute] : {std::pair{"blip", "embed"}, std::pair{"imagedata", "id"}}) {
        const XmlElement* image = element.descendant(name);
        const Package::Relationship* part = image ? relationship(image->localAttribute(attribute)) : nullptr;
        // The first picture found is kept, and blip is tried before imagedata.
        if (part && !part->isExternal && !object.picture)
            object.picture = m_context.package.bytes(part->target);
    }
    collectText(element, object.label);
    // A symbol gives its character as hex digits, so "F0B7" becomes the one character 0xF0B7 in
    // place of the label. A missing or unreadable value gives 0 and leaves the text collected
    // above.
    if (const uint symbol =
            QByteArray::fromStdString(std::string(element.localAttribute("char"))).toUShort(nullptr, 16))
        object.label = static_cast<wchar_t>(symbol);
    return std::make_shared<Embedded>(std::move(object));
}

// The pointer leads into the context's own list, so it is good only while that list doesn't
// change. Null for an unknown id.
const Package::Relationship* StoryReader::relationship(std::string_view id) const
{
    const auto found = std::ranges::find(m_context.relationships, id, &Package::Relationship::id);
    return found == m_context.relationships.end() ? nullptr : &*found;
}

CharacterFormatPtr StoryReader::characterFormat(const XmlElement* properties)
{
    // Properties without children say nothing, so they share the plain format and need no entry in
    // the map.
    if (!properties || properties->children.empty())
        return PlainCharacters();
    CharacterFormatPtr& format = m_context.characterFormats[properties->markup];
    if (!format)
        format = std::make_shared<CharacterFormat>(m_context.formats.readCharacters(properties));
    return format;
}

void StoryReader::giveUpOpenFields()
{
    // The list is emptied as it is taken, so a second call does nothing. Only begin and separator
    // need changing, because a field that has met its end is no longer in the list.
    for (const OpenField& field : std::exchange(m_openFields, {})) {
        turnIntoMarkup(m_pieces[field.begin]);
        if (field.separator)
            turnIntoMarkup(m_pieces[*field.separator]);
    }
}

void StoryReader::finish()
{
    // Open fields and bookmarks are known by their positions in m_pieces, so both must be settled
    // before the loop below starts to take pieces from the front.
    giveUpOpenFields();
    for (const auto& [id, start] : m_openBookmarks)
        turnIntoMarkup(m_pieces[start]);
    // Each piece goes as it is placed, so that the story and the pieces read aren't held whole at once.
    for (; !m_pieces.empty(); m_pieces.pop_front()) {
        SharedBytes paragraph;
        // Marks and sources were added in the same order, so the front source belongs to this
        // mark. Other pieces are passed on with no source.
        if (m_pieces.front().isMark()) {
            paragraph = std::move(m_sources.front());
            m_sources.pop_front();
        }
        m_story.append(std::move(m_pieces.front()), std::move(paragraph));
    }
}

} // namespace Writer

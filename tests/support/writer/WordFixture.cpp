/*
 * Builds, opens, changes and closes documents in an in-process word processor, handing callers
 * only object-model pointers. New documents start from a blank file, which is filled through the
 * editing functions or by replacing parts of its package, and then join the processor as untitled
 * ones. Calls that need more than the object model go from such a pointer back to the open
 * document behind it. The helpers at the end read results: a found range, text with field codes, a
 * part's XML.
 */
#include "support/writer/WordFixture.h"

#include "writer/docx/DocxFile.h"
#include "writer/model/Editing.h"
#include "writer/model/Notes.h"
#include "writer/objects/Failures.h"
#include "writer/objects/WordProcessor.h"

using namespace Writer;

namespace {

OpenDocument& own(const Word::DocumentPtr& document)
{
    return OwnObject<OpenDocument>(document);
}

std::string partWith(const std::string& root, std::string_view content)
{
    // The empty part supplies everything around the content, so callers write only the inner
    // markup and may use prefixes they haven't declared.
    const XmlTree empty(EmptyPart(root), {});
    std::string part = empty.textBefore(empty.root()).append(content) + empty.textAfter(empty.root());
    DeclareMissingPrefixes(part);
    return part;
}

} // namespace

WordFixture::WordFixture() : m_processor(CreateInstance<WordProcessor>()) {}

WordFixture::~WordFixture()
{
    // The handler goes first, so that closing documents here can't call back into a test that is
    // ending.
    m_processor->SetDocumentChangeHandler({});
    while (const OpenDocumentPtr document = m_processor->active())
        m_processor->close(*document);
}

Word::ApplicationPtr WordFixture::application() const
{
    return m_processor.get();
}

Word::DocumentPtr WordFixture::add(std::wstring_view text)
{
    std::unique_ptr<DocxFile> file = DocxFile::blank();
    Document& content = file->document();
    Story& story = content.mainText();
    // Each pass takes either the plain text up to the next marker or one marker: "ab[^n]c" goes in
    // as "ab", the note, then "c".
    while (!text.empty()) {
        // Just before the story's last character, its closing paragraph mark. It's worked out anew
        // each pass because the story has grown.
        const Span end = Span::at(story.length() - 1);
        // A marker that isn't found gives npos, so the minimum is then the whole remaining text.
        std::size_t taken = std::min({text.find(L'\f'), text.find(L"[^"), text.size()});
        if (taken > 0) {
            ReplaceText(story, end, text.substr(0, taken));
        } else if (text.front() == L'\f') {
            InsertSectionBreak(story, end.start);
            taken = 1;
        } else {
            // For "[^n]" this takes 4 characters, and 4 - 3 leaves the 1 between "[^" and "]". The
            // first "]" ends the note, so its text can't contain one.
            taken = text.find(L']') + 1;
            const auto note = InsertNote(content, Word::StoryType::Footnotes, end);
            ReplaceText(content.notes(note->type), NoteText(content, *note), text.substr(2, taken - 3));
        }
        text.remove_prefix(taken);
    }
    // Filling the story went through the editing functions; without this, a test's first undo
    // could take back the fixture's own text.
    content.undoStack().clear();
    return m_processor->addUntitled(std::move(file)).get();
}

Word::DocumentPtr WordFixture::addMarkup(std::string_view body, const Parts& parts)
{
    constexpr std::string_view kMain = "word/document.xml";
    Package package = DocxFile::blank()->package();
    package.replace(kMain, partWith("w:document", "<w:body>" + std::string(body) + "</w:body>"));
    for (const auto& [kind, content] : parts) {
        const std::string root = kind == "header" ? "w:hdr" : kind == "footer" ? "w:ftr" : "w:" + kind;
        // A part the blank file already has is replaced under its own name, which keeps its
        // relationship; a second one of that kind would compete with it.
        if (const std::string existing = package.relatedPart(kMain, kind); !existing.empty()) {
            package.replace(existing, partWith(root, content));
        } else {
            package.add(kMain, kind, "word/" + kind + ".xml",
                        "application/vnd.openxmlformats-officedocument.wordprocessingml." + kind + "+xml",
                        std::make_shared<std::string>(partWith(root, content)));
        }
    }
    return m_processor->addUntitled(std::make_unique<DocxFile>(std::move(package))).get();
}

Word::DocumentPtr WordFixture::open(const CPath& file)
{
    return m_processor->open(file).get();
}

Word::DocumentPtr WordFixture::saveAndReopen(const Word::DocumentPtr& document, const CPath& file)
{
    save(document, file);
    close(document);
    return open(file);
}

void WordFixture::save(const Word::DocumentPtr& document, const CPath& file)
{
    own(document).saveAs(file);
}

void WordFixture::close(const Word::DocumentPtr& document)
{
    m_processor->close(own(document));
}

void WordFixture::setReadOnly(const Word::DocumentPtr& document, bool readOnly)
{
    own(document).setReadOnly(readOnly);
}

std::wstring WordFixture::undo(const Word::DocumentPtr& document)
{
    UndoStack& stack = own(document).content().undoStack();
    // Read before the step is undone, as afterwards the stack's top is a different step.
    const std::wstring name = stack.canUndo() ? stack.undoName() : L"";
    stack.undo();
    return name;
}

std::wstring WordFixture::redo(const Word::DocumentPtr& document)
{
    UndoStack& stack = own(document).content().undoStack();
    const std::wstring name = stack.canRedo() ? stack.redoName() : L"";
    stack.redo();
    return name;
}

Word::RangePtr RangeOf(const Word::DocumentPtr& document, std::wstring_view text, Word::StoryType story)
{
    const Word::RangePtr range = document->StoryRanges()->Item(story);
    const Word::FindPtr find = range->Find();
    find->SetText(text);
    // A successful search moves the range itself onto the match, so the range returned below is
    // the found text, not the story.
    if (!find->Execute())
        throw std::runtime_error("The document doesn't show: " + Common::ToUTF8(text));
    return range;
}

std::wstring TextWithCodes(const Word::RangePtr& range)
{
    // Works on a duplicate so that the caller's range keeps its own setting for field codes.
    const Word::RangePtr copy = range->Duplicate();
    copy->SetIncludeFieldCodes(true);
    std::wstring text = copy->Text();
    std::ranges::replace(text, Word::kFieldBegin, L'{');
    std::ranges::replace(text, Word::kFieldSeparator, L'|');
    std::ranges::replace(text, Word::kFieldEnd, L'}');
    return text;
}

std::string SavedPart(const Word::DocumentPtr& document, std::string_view name)
{
    const SharedBytes bytes = own(document).file().package().bytes(name);
    return bytes ? *bytes : "";
}

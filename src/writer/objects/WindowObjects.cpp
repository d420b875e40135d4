/*
 * Gives access to a document's window: its selection, its view options and its handle. The objects
 * keep nothing but the document, so each call works on the current state, and two selection
 * objects for one document see the same selection. Edits at the selection open an undo step,
 * change the story through the model and then select the outcome. View options are changed without
 * an undo step.
 */
#include "writer/objects/WindowObjects.h"

#include "writer/docx/DocxFile.h"
#include "writer/model/Captions.h"
#include "writer/model/Editing.h"
#include "writer/model/Fragment.h"
#include "writer/objects/RangeObject.h"

namespace Writer {

namespace {

class SelectionObject : public CBaseObject<Word::Selection> {
public:
    explicit SelectionObject(OpenDocumentPtr document) : m_document(std::move(document)) {}

    Word::SelectionType Type() override
    {
        return span().empty() ? Word::SelectionType::InsertionPoint : Word::SelectionType::Normal;
    }
    // The range is made from the selection as it is now; moving the range later does not by itself
    // move the selection.
    Word::RangePtr Range() override { return new RangeObject({m_document, story(), span()}); }
    int Start() override { return span().start; }
    int End() override { return span().end; }
    void SetRange(int start, int end) override { m_document->select(story(), {start, end}); }
    void Collapse(Word::CollapseDirection direction) override
    {
        m_document->select(story(), Span::at(direction == Word::CollapseDirection::Start ? Start() : End()));
    }
    Word::FieldsPtr Fields() override { return Range()->Fields(); }
    Word::ParagraphsPtr Paragraphs() override { return Range()->Paragraphs(); }

    void SetText(std::wstring_view text) override
    {
        const UndoStack::Step step = m_document->edit();
        // ReplaceText() answers where the new text is, and that becomes the selection.
        m_document->select(story(), ReplaceText(story(), span(), text));
    }
    void TypeText(std::wstring_view text) override
    {
        // SetText() leaves the new text selected, so the collapse puts the insertion point behind
        // it. Typing "ab" over 5 to 8 selects 5 to 7 and ends at 7.
        SetText(text);
        Collapse(Word::CollapseDirection::End);
    }
    void InsertFile(std::wstring_view path) override
    {
        // Opened before the undo step begins. The variable must live until the paste is done,
        // because `source` refers to a story inside the file's document.
        const std::unique_ptr<DocxFile> file = DocxFile::open(std::wstring(path));
        const Story& source = file->document().mainText();
        const UndoStack::Step step = m_document->edit();
        // Takes the place of the selection, and only the end of the pasted content is kept, so the
        // insertion point follows it.
        m_document->select(story(),
                           Span::at(Fragment(source, {0, source.length()}).paste(story(), span()).end));
    }
    void InsertCrossReference(Word::CaptionLabel label, int caption) override
    {
        const UndoStack::Step step = m_document->edit();
        // Callers count captions from 1 and the model from 0, so caption 1 is passed as 0. The
        // qualified name is needed because this method hides the function.
        const auto field = Writer::InsertCrossReference(story(), span(), label, caption - 1);
        // Null means that no reference was made, and the selection is then left alone.
        if (!field)
            ThrowNoSuchMember();
        // Places the insertion point behind the whole field, not inside its result.
        m_document->select(story(), Span::at(field->whole().end));
    }

private:
    // Stops calls on a closed document before its selection is used to reach a story.
    Story& story() const
    {
        if (!m_document->isOpen())
            ThrowDeleted();
        return m_document->selection().story();
    }
    Span span() const { return m_document->selection().span(); }

    OpenDocumentPtr m_document;
};

class ViewObject : public CBaseObject<Word::View> {
public:
    explicit ViewObject(OpenDocumentPtr document) : m_document(std::move(document)) {}

    Word::ViewType Type() override { return m_document->view().type; }
    void SetType(Word::ViewType type) override { set(&ViewOptions::type, type); }
    bool ShowFieldCodes() override { return m_document->view().showFieldCodes; }
    void SetShowFieldCodes(bool show) override { set(&ViewOptions::showFieldCodes, show); }
    Word::RevisionsView RevisionsView() override { return m_document->view().revisions; }
    void SetRevisionsView(Word::RevisionsView view) override { set(&ViewOptions::revisions, view); }

private:
    // setView() takes the full set of options, so one member is changed in a copy of the current
    // ones and the others go back as they were.
    template <class Value>
    void set(Value ViewOptions::* member, Value value)
    {
        ViewOptions view = m_document->view();
        view.*member = value;
        m_document->setView(view);
    }

    OpenDocumentPtr m_document;
};

class WindowObject : public CBaseObject<Word::Window> {
public:
    explicit WindowObject(OpenDocumentPtr document) : m_document(std::move(document)) {}

    // A new object each time costs nothing in consistency, as the selection itself is kept by the
    // document.
    Word::SelectionPtr Selection() override { return new SelectionObject(m_document); }
    Word::ViewPtr View() override { return new ViewObject(m_document); }
    std::uintptr_t Hwnd() override { return m_document->windowHandle(); }

private:
    OpenDocumentPtr m_document;
};

} // namespace

Word::WindowPtr MakeWindow(OpenDocumentPtr document)
{
    return new WindowObject(std::move(document));
}

} // namespace Writer

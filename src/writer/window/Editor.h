#pragma once

#include "writer/objects/OpenDocument.h"

namespace Writer {

// What the user's keys and Edit commands do to a document's selection. Each is one undo step, except that
// typing in one place adds to the last.
class Editor {
public:
    explicit Editor(OpenDocumentPtr document) : m_document(std::move(document)) {}

    void type(std::wstring_view text);
    void endParagraph();
    // Backspace or Delete: the selection, or else the character next to it. A field there is selected first.
    void erase(std::optional<Span> character, bool backwards);
    void eraseSelection(std::string_view stepName);

    void copy() const;
    static bool canPaste();
    void paste();
    void undo();
    void redo();

    // Whether the caret is in the main text, outside any table or field.
    bool isInOpenText() const;
    void insertFootnote();
    void insertSectionBreak();

private:
    Story& story() const { return m_document->selection().story(); }
    Span selected() const;
    void replace(Span span, std::wstring_view text);
    void asTyping(const std::function<void()>& edit);
    void selectLastEdit();

    OpenDocumentPtr m_document;
    // How the last typing left things.
    std::uint64_t m_typedRevision = 0;
    Span m_typedCaret;
};

} // namespace Writer

#pragma once

#include "wordapi/Constants.h"
#include "wordapi/Object.h"

#include <string_view>

namespace Word {

// One document is always the same object, so its pointer can serve as a key.
class Document : public Orvane::IBase {
public:
    // "Thesis.docx", its folder, and both together. Before it is first saved: "Document1", "", "Document1".
    virtual std::wstring Name() = 0;
    virtual std::wstring Path() = 0;
    virtual std::wstring FullName() = 0;
    virtual bool ReadOnly() = 0;
    virtual Word::ProtectionType ProtectionType() = 0;
    virtual bool IsMasterDocument() = 0;
    // "Normal.dotm" unless the file names another.
    virtual std::wstring AttachedTemplateName() = 0;
    // False while it has unsaved changes. Undo and redo that lead back to what was saved leave it saved.
    virtual bool Saved() = 0;
    // Asks the user for a name if it has none. False when that was declined.
    virtual bool Save() = 0;
    // Changes with every edit of a story or a style, undo and redo included.
    virtual std::uint64_t Revision() = 0;

    virtual void Activate() = 0;
    virtual WindowPtr ActiveWindow() = 0;
    virtual bool TrackRevisions() = 0;
    virtual void SetTrackRevisions(bool on) = 0;
    // Whether the text holds tracked insertions or deletions.
    virtual bool HasRevisions() = 0;

    // The main text, and what it holds.
    virtual RangePtr Content() = 0;
    virtual FieldsPtr Fields() = 0;
    virtual HyperlinksPtr Hyperlinks() = 0;
    virtual SectionsPtr Sections() = 0;
    virtual TablesOfFiguresPtr TablesOfFigures() = 0;

    virtual StoryRangesPtr StoryRanges() = 0;
    virtual NotesPtr Footnotes() = 0;
    virtual NotesPtr ClosingNotes() = 0;
    virtual BookmarksPtr Bookmarks() = 0;
    virtual VariablesPtr Variables() = 0;
    virtual StylesPtr Styles() = 0;
    virtual void CopyStylesFromTemplate(std::wstring_view path) = 0;
};

// What is added becomes the active document.
class Documents : public Collection<Document> {
public:
    using Collection::Item;
    // By Name or FullName.
    virtual DocumentPtr Item(std::wstring_view name) = 0;
    // An unsaved document: empty, or with the content and styles of a template or document file.
    virtual DocumentPtr Add(std::wstring_view templatePath = {}) = 0;
    // An unsaved document with everything that `source` holds now.
    virtual DocumentPtr AddCopy(const DocumentPtr& source) = 0;
};

class StoryRanges : public Orvane::IBase {
public:
    virtual bool Exists(StoryType type) = 0;
    // The whole of the first story of that type; fails when there is none.
    virtual RangePtr Item(StoryType type) = 0;
};

// A named text that is saved with the document. A change within an undo step is undone and redone with the
// step, which changes the document's Revision; one outside any step is undone by none.
class Variable : public Orvane::IBase {
public:
    virtual std::wstring Name() = 0;
    virtual std::wstring Value() = 0;
    virtual void SetValue(std::wstring_view value) = 0;
    virtual void Delete() = 0;
};

// Names are compared exactly.
class Variables : public Collection<Variable> {
public:
    using Collection::Item;
    virtual VariablePtr Item(std::wstring_view name) = 0;
    virtual bool Exists(std::wstring_view name) = 0;
    // With an empty value; fails when it exists.
    virtual VariablePtr Add(std::wstring_view name) = 0;
};

class View : public Orvane::IBase {
public:
    virtual ViewType Type() = 0;
    virtual void SetType(ViewType type) = 0;
    virtual bool ShowFieldCodes() = 0;
    virtual void SetShowFieldCodes(bool show) = 0;
    virtual Word::RevisionsView RevisionsView() = 0;
    virtual void SetRevisionsView(Word::RevisionsView view) = 0;
};

// Every document has one, also when nothing is on the screen.
class Window : public Orvane::IBase {
public:
    virtual SelectionPtr Selection() = 0;
    virtual ViewPtr View() = 0;
    // The native window, by which the word processor's process finds it; 0 while none is on the screen.
    virtual std::uintptr_t Hwnd() = 0;
};

} // namespace Word

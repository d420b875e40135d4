#pragma once

#include "wordapi/Constants.h"
#include "wordapi/Object.h"

#include <string_view>

namespace Word {

// A stretch of one story, which stays with its text while the story is edited. What is inserted at one of
// its ends through another range stays outside it, and a collapsed range stays in front of that. A story
// ends in a paragraph mark that can't be deleted; a range starts in front of it at the latest.
class Range : public Orvane::IBase {
public:
    virtual int Start() = 0;
    virtual int End() = 0;
    // Positions outside the story are moved into it.
    virtual void SetRange(int start, int end) = 0;
    void SetStart(int start) { SetRange(start, start > End() ? start : End()); }
    void SetEnd(int end) { SetRange(end < Start() ? end : Start(), end); }
    virtual RangePtr Duplicate() = 0;
    virtual void Collapse(CollapseDirection direction) = 0;
    // False for ranges of different stories.
    virtual bool InRange(const RangePtr& outer) = 0;
    virtual void Select() = 0;

    virtual Word::StoryType StoryType() = 0;
    // The next story of the same type (text frames, headers); null after the last.
    virtual RangePtr NextStoryRange() = 0;
    virtual void WholeStory() = 0;

    // These answer by how many units they moved, negative for backwards.
    virtual int MoveStart(Unit unit, int count) = 0;
    virtual int MoveEnd(Unit unit, int count) = 0;
    // Widens the range to whole units and answers how many characters it gained.
    virtual int Expand(Unit unit) = 0;
    // Collapses to the start of the unit and answers how many characters the start moved: 0 or less.
    virtual int StartOf(Unit unit) = 0;
    // The unit after the one in which the range ends; null at the end of the story.
    virtual RangePtr Next(Unit unit) = 0;
    // About the range's start.
    virtual bool Information(Word::Information item) = 0;
    // The table cell in which the range starts, its last paragraph mark included.
    virtual RangePtr CellRange() = 0;
    // In a text box, the place of the main text where the box stands, collapsed; null in any other story, and
    // for a box that stands in a note or in a box that does.
    virtual RangePtr Anchor() = 0;

    // Without field characters, and without the codes of the fields that begin in the range, unless they
    // are asked for; then there is one character for each position.
    virtual std::wstring Text() = 0;
    virtual void SetIncludeFieldCodes(bool include) = 0;
    // The range then spans the new text, as it does after SetFormattedText and InsertParagraph.
    virtual void SetText(std::wstring_view text) = 0;
    // Copies text, formats, pictures and whole fields with their data, from any story or document.
    virtual void SetFormattedText(const RangePtr& source) = 0;
    virtual void InsertParagraph() = 0;
    // The range grows to take the text in.
    virtual void InsertBefore(std::wstring_view text) = 0;
    virtual void InsertAfter(std::wstring_view text) = 0;
    // Adds a paragraph "Figure 1" in the caption style, below the one in which the range ends.
    virtual void InsertCaption(CaptionLabel label) = 0;
    // A collapsed range deletes nothing. A field that is only partly covered loses only that text.
    virtual void Delete() = 0;

    virtual FontPtr Font() = 0;
    virtual void SetFont(const FontPtr& font) = 0;
    virtual ParagraphFormatPtr ParagraphFormat() = 0;
    // The character style at the start if there is one, else the paragraph's.
    virtual StylePtr Style() = 0;
    // A paragraph style also takes away the paragraphs' manual formatting.
    virtual void SetStyle(const StylePtr& style) = 0;
    virtual bool NoProofing() = 0;
    virtual void SetNoProofing(bool on) = 0;

    virtual FindPtr Find() = 0;
    // The fields that begin in the range, nested ones too, in the order of their beginnings.
    virtual FieldsPtr Fields() = 0;
    virtual InlineShapesPtr InlineShapes() = 0;
    // These four also list what overlaps or encloses the range. A note is in the section of its reference.
    virtual ParagraphsPtr Paragraphs() = 0;
    virtual SectionsPtr Sections() = 0;
    virtual BookmarksPtr Bookmarks() = 0;
    virtual HyperlinksPtr Hyperlinks() = 0;
};

// Searches forward, passing over field codes: in its range or, when that is collapsed, from there on.
class Find : public Orvane::IBase {
public:
    virtual void SetText(std::wstring_view pattern) = 0;
    // A pattern is then two delimiters around "(*)", the shortest text between them; a backslash takes the
    // next character as it stands.
    virtual void SetMatchWildcards(bool on) = 0;
    // On success the range spans the match.
    virtual bool Execute() = 0;
};

class Selection : public Orvane::IBase {
public:
    virtual SelectionType Type() = 0;
    // A range of its own: changing it doesn't move the selection.
    virtual RangePtr Range() = 0;
    virtual int Start() = 0;
    virtual int End() = 0;
    virtual void SetRange(int start, int end) = 0;
    virtual void Collapse(CollapseDirection direction) = 0;

    std::wstring Text() { return Range()->Text(); }
    virtual FieldsPtr Fields() = 0;
    virtual ParagraphsPtr Paragraphs() = 0;
    bool InRange(const RangePtr& outer) { return Range()->InRange(outer); }
    void Delete() { Range()->Delete(); }

    // The new text is then selected; after the other three the caret stands behind what they inserted.
    virtual void SetText(std::wstring_view text) = 0;
    virtual void TypeText(std::wstring_view text) = 0;
    virtual void InsertFile(std::wstring_view path) = 0;
    // A REF field that shows label and number of the document's caption of that label and place (from 1).
    virtual void InsertCrossReference(CaptionLabel label, int caption) = 0;
};

class Paragraph : public Orvane::IBase {
public:
    // With its mark.
    virtual RangePtr Range() = 0;
    // Null for the story's first.
    virtual ParagraphPtr Previous() = 0;
    virtual ParagraphFormatPtr Format() = 0;
    virtual StylePtr Style() = 0;
    virtual void SetStyle(const StylePtr& style) = 0;
};

class Paragraphs : public Collection<Paragraph> {
public:
    // Takes away their manual formatting.
    virtual void Reset() = 0;
};

class Section : public Orvane::IBase {
public:
    virtual int Index() = 0;
    virtual RangePtr Range() = 0;
};

// A footnote, or a note at the end of the document.
class Note : public Orvane::IBase {
public:
    // Its text, without the number and blank in front and without the last paragraph mark.
    virtual RangePtr Range() = 0;
    // Its mark in the main text. Deleting the mark deletes the note.
    virtual RangePtr Reference() = 0;
};

// In the order of their references.
class Notes : public Collection<Note> {
public:
    // A note whose mark takes the place of a range of the main text, and whose text is empty. Outside the
    // main text, or in a field, it fails.
    virtual NotePtr Add(const RangePtr& range) = 0;
};

// Goes when all of its text is deleted or replaced.
class Bookmark : public Orvane::IBase {
public:
    virtual std::wstring Name() = 0;
    virtual int Start() = 0;
    virtual int End() = 0;
    virtual RangePtr Range() = 0;
    virtual void Delete() = 0;
};

// In the order of their starts. Names that begin with "_" are hidden, but only from Count and Item(index).
class Bookmarks : public Collection<Bookmark> {
public:
    using Collection::Item;
    virtual BookmarkPtr Item(std::wstring_view name) = 0;
    virtual bool Exists(std::wstring_view name) = 0;
    // Replaces one of the same name.
    virtual BookmarkPtr Add(std::wstring_view name, const RangePtr& range) = 0;
    virtual void SetShowHidden(bool show) = 0;
};

} // namespace Word

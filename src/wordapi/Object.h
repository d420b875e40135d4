#pragma once

#include "services/IBase.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The word processor's object model, as an add-in sees it. Main thread only. Collections count from 1,
// positions from 0 and in code points, lengths are in points. Whatever fails throws a Word::Error.
namespace Word {

enum class ErrorCode : std::uint32_t {
    NullPointer = 0x80004003,
    Failed = 0x80004005,
    InvalidArgument = 0x80070057,
    NotEditable = 0x800A11FD,   // The document is read-only or protected.
    ObjectDeleted = 0x800A16C1, // Or its document has been closed.
    NoSuchMember = 0x800A1735,  // Of a collection.
};

class Error : public std::exception {
public:
    // The description is UTF-8, and fit to be shown to the user.
    Error(ErrorCode code, std::string description) : m_code(code), m_description(std::move(description)) {}

    ErrorCode code() const { return m_code; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    ErrorCode m_code;
    std::string m_description;
};

// Owns an object of the model. A call through a null one throws.
template <class T>
class Ptr : public CBasePtr<T> {
public:
    using CBasePtr<T>::CBasePtr;
    Ptr(const CBasePtr<T>& other) : CBasePtr<T>(other) {}

    T* operator->() const
    {
        if (!this->get())
            throw Error(ErrorCode::NullPointer, "An object of the word processor is missing.");
        return this->get();
    }
};

// A collection follows the document as it changes.
template <class T>
class Collection : public Orvane::IBase {
public:
    virtual int Count() = 0;
    virtual Ptr<T> Item(int index) = 0;

    Ptr<T> First() { return Item(1); }
    Ptr<T> Last() { return Item(Count()); }
    // The members as they are now, for a loop that may change the document.
    std::vector<Ptr<T>> Items()
    {
        std::vector<Ptr<T>> items;
        for (int index = 1, count = Count(); index <= count; ++index)
            items.push_back(Item(index));
        return items;
    }
};

class Application;
class Bookmark;
class Bookmarks;
class Document;
class Documents;
class Field;
class Fields;
class Find;
class Font;
class Hyperlink;
class Hyperlinks;
class InlineShape;
class InlineShapes;
class KeyBinding;
class KeyBindings;
class Note;
class Notes;
class Paragraph;
class ParagraphFormat;
class Paragraphs;
class Range;
class Section;
class Selection;
class StoryRanges;
class Style;
class Styles;
class TableOfFigures;
class TablesOfFigures;
class Template;
class Variable;
class Variables;
class View;
class Window;

using ApplicationPtr = Ptr<Application>;
using BookmarkPtr = Ptr<Bookmark>;
using BookmarksPtr = Ptr<Bookmarks>;
using DocumentPtr = Ptr<Document>;
using DocumentsPtr = Ptr<Documents>;
using FieldPtr = Ptr<Field>;
using FieldsPtr = Ptr<Fields>;
using FindPtr = Ptr<Find>;
using FontPtr = Ptr<Font>;
using HyperlinkPtr = Ptr<Hyperlink>;
using HyperlinksPtr = Ptr<Hyperlinks>;
using InlineShapePtr = Ptr<InlineShape>;
using InlineShapesPtr = Ptr<InlineShapes>;
using KeyBindingPtr = Ptr<KeyBinding>;
using KeyBindingsPtr = Ptr<KeyBindings>;
using NotePtr = Ptr<Note>;
using ParagraphPtr = Ptr<Paragraph>;
using ParagraphFormatPtr = Ptr<ParagraphFormat>;
using ParagraphsPtr = Ptr<Paragraphs>;
using RangePtr = Ptr<Range>;
using SectionPtr = Ptr<Section>;
using SelectionPtr = Ptr<Selection>;
using StoryRangesPtr = Ptr<StoryRanges>;
using StylePtr = Ptr<Style>;
using StylesPtr = Ptr<Styles>;
using TableOfFiguresPtr = Ptr<TableOfFigures>;
using TablesOfFiguresPtr = Ptr<TablesOfFigures>;
using TemplatePtr = Ptr<Template>;
using VariablePtr = Ptr<Variable>;
using VariablesPtr = Ptr<Variables>;
using ViewPtr = Ptr<View>;
using WindowPtr = Ptr<Window>;
using NotesPtr = Ptr<Notes>;
using SectionsPtr = Ptr<Collection<Section>>;

} // namespace Word
